#pragma once

#include <QScrollArea>

class BevelPanel;

// A coloured panel that scrolls its controls: smaller than they need, it
// shows scroll bars; larger, its colour fills the rest. It never takes the
// focus or a key, so that the window's keys stay the window's.
class ScrollBox final : public QScrollArea {
    Q_OBJECT
    Q_DISABLE_COPY(ScrollBox)
public:
    ScrollBox(QWidget *parent, const QColor &color);

    // The panel that holds the controls and scrolls.
    BevelPanel *Contents() const { return contents_; }
    QColor Color() const;

    // The size the controls need; below it, scroll bars show.
    void SetNeededSize(QSize size);
    // Scrolls a control of the contents into view; one wider or taller than
    // the view shows from its top left.
    void ShowControl(const QWidget *control);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    BevelPanel *contents_;
};
