/*
 * Makes a QLabel work like a button: a left press and release inside it, or Space, Return or
 * Enter, emits Clicked with the label itself. While it has the focus, a ring is painted over it.
 */
#include "ClickableLabel.h"

#include "FocusRing.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

void ClickableLabel::mousePressEvent(QMouseEvent *event) { pressed_ = event->button() == Qt::LeftButton; }

void ClickableLabel::mouseReleaseEvent(QMouseEvent *event) {
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    if (click)
        emit Clicked(this);
}

void ClickableLabel::keyPressEvent(QKeyEvent *event) {
    const int key = event->key();
    // Enter on the number pad carries KeypadModifier, which must not count as a held key.
    const bool alone = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (alone && (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter))
        emit Clicked(this);
    else
        QLabel::keyPressEvent(event);
}

void ClickableLabel::paintEvent(QPaintEvent *event) {
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    QPainter painter(this);
    DrawFocusRing(painter, rect());
}

// The ring depends on hasFocus in paintEvent, so a focus change needs a repaint.
void ClickableLabel::focusInEvent(QFocusEvent *) { update(); }

void ClickableLabel::focusOutEvent(QFocusEvent *) { update(); }
