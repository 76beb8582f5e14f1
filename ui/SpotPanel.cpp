#include "SpotPanel.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>

SpotPanel::SpotPanel(QWidget *parent) : BevelPanel(parent, Bevel::Raised) {
    setFocusPolicy(Qt::NoFocus);
    // The pop-up opens on release of the right button, not on Qt's context
    // menu event.
    setContextMenuPolicy(Qt::PreventContextMenu);
}

bool SpotPanel::event(QEvent *event) {
    if (event->type() != QEvent::ToolTip)
        return BevelPanel::event(event);
    if (hint_.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
    } else {
        QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), hint_, this);
    }
    return true;
}

// Qt grabs the mouse for the pressed widget until every button is released,
// so moves while the left button is held come here wherever the pointer is.
void SpotPanel::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton)
        leftPressed_ = true;
}

// The second press of a double click on this spot is no press, and its
// release is no click: a double click acts as a single click. The main window
// lets through only double clicks whose two presses hit the same control.
void SpotPanel::mouseDoubleClickEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton)
        leftPressed_ = false;
}

void SpotPanel::mouseMoveEvent(QMouseEvent *event) { emit MouseMoved(this, event->buttons()); }

void SpotPanel::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || !leftPressed_)
        return;
    leftPressed_ = false;
    if (rect().contains(event->position().toPoint()))
        emit Clicked(this);
}
