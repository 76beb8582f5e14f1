#include "SpotPanel.h"

#include <QMouseEvent>

SpotPanel::SpotPanel(QWidget *parent) : BevelPanel(parent, Bevel::Raised) {
    setFocusPolicy(Qt::NoFocus);
    // Right-button events come to the spot itself; the pop-up opens on release.
    setContextMenuPolicy(Qt::PreventContextMenu);
}

void SpotPanel::SetHint(const QString &hint) {
    if (hint != toolTip())
        setToolTip(hint);
}

// Qt grabs the mouse for the pressed widget until every button is released,
// so moves while the left button is held come here wherever the pointer is.
void SpotPanel::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton)
        leftPressed_ = true;
}

// The second press of a double click is no press, and its release is no
// click: a double click acts as a single click.
void SpotPanel::mouseDoubleClickEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton)
        leftPressed_ = false;
}

void SpotPanel::mouseMoveEvent(QMouseEvent *event) {
    emit MouseMoved(this, event->buttons(), event->position().toPoint());
}

void SpotPanel::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::RightButton) {
        emit PopupRequested(event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton || !leftPressed_)
        return;
    leftPressed_ = false;
    if (rect().contains(event->position().toPoint()))
        emit Clicked(this);
}
