#pragma once

#include "ui/widgets/BevelPanel.h"

namespace scene {
class EditSession;
}

// One grid cell, showing the session's spot of the visible second: its
// colour is its state; on the level rows its tag holds the level. The
// current spot has the focus while the grid has it, and shows it with a
// ring inside its bevel. Reports clicks and moves with the mouse semantics
// the grid relies on (see mouseDoubleClickEvent and mouseReleaseEvent); the
// right button is handled by the main window, as it does not capture.
class SpotPanel final : public BevelPanel {
    Q_OBJECT
public:
    // The spot of output row at slot of the visible second.
    SpotPanel(QWidget *parent, scene::EditSession &session, int row, int slot);

    int Row() const { return row_; }
    int Slot() const { return slot_; }

    // Shows the session's state of the spot without repainting; true when
    // its look changed, for callers that repaint many spots' row once.
    bool Refresh();

    // A colour, a tag or a hint set from outside, as a test or a script
    // sets a spot, reaches the session as the state it shows: on a switch
    // row blue is on; on a level row yellow is lit with the tag as level,
    // blue is dragged over, and a hint says whether the level is named.
    void SetColor(const QColor &color);
    int Tag() const { return tag_; }
    void SetTag(int tag);
    QString Hint() const { return hint_; }
    void SetHint(const QString &hint);

    // On output 3 or 4, where the spot holds a level.
    bool IsLevelSpot() const { return levelSpot_; }

    // What a screen reader says of the spot: its output, slot and state,
    // for example "Output 3, slot 07: level 45".
    QString AccessibleName() const;

signals:
    void Clicked(SpotPanel *spot);
    void MouseMoved(SpotPanel *spot, Qt::MouseButtons buttons);

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void StateChanged() override;
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    // Changes the session's spot and shows it.
    template <typename Change> void ChangeSpot(Change change);

    scene::EditSession &session_;
    const int row_;
    const int slot_;
    const bool levelSpot_;
    int tag_ = 0;
    // Shown as the tool tip; kept here rather than in the widget's tool tip
    // because a step sets it on sixty spots at once. Like the tag, a copy of
    // what the session holds.
    QString hint_;
    bool leftPressed_ = false;
};
