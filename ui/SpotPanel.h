#pragma once

#include "BevelPanel.h"

// One grid cell: its colour is its state; on the level rows its tag holds
// the level. The current spot has the focus while the grid has it, and
// shows it with a ring inside its bevel. Reports clicks and moves with the mouse semantics the grid
// relies on (see mouseDoubleClickEvent and mouseReleaseEvent); the right
// button is handled by the main window, as it does not capture.
class SpotPanel final : public BevelPanel {
    Q_OBJECT
public:
    // The spot of output row at slot of the visible second.
    SpotPanel(QWidget *parent, int row, int slot);

    int Row() const { return row_; }
    int Slot() const { return slot_; }

    int Tag() const { return tag_; }
    void SetTag(int tag);
    QString Hint() const { return hint_; }
    void SetHint(const QString &hint) { hint_ = hint; }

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
    const int row_;
    const int slot_;
    const bool levelSpot_;
    int tag_ = 0;
    // Shown as the tool tip; kept here rather than in the widget's tool tip
    // because a step sets it on sixty spots at once.
    QString hint_;
    bool leftPressed_ = false;
};
