/*
 * Gives one top-level window its own double-click pairing and its right-release callback, by
 * filtering the QWindow beneath it. Each press is judged against the last one and compared with
 * Qt's own verdict. Where the two agree the event goes on untouched, and where they differ a
 * replacement is sent through the same window. A second filter, on the widget, moves the first one
 * whenever the QWindow is replaced.
 */
#include "PointerRouting.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>
#include <QWidget>
#include <QWindow>

#include <cstdlib>

PointerRouting::PointerRouting(QWidget *window, RightRelease rightRelease)
    : QObject(window), window_(window), rightRelease_(std::move(rightRelease)) {
    // A widget that is not yet native has no QWindow, so Attach may find none here; the
    // WinIdChange caught by this filter then brings it back.
    window_->installEventFilter(this);
    Attach();
}

void PointerRouting::Attach() {
    QWindow *handle = window_->windowHandle();
    if (handle == attachedTo_)
        return;
    if (attachedTo_)
        attachedTo_->removeEventFilter(this);
    attachedTo_ = handle;
    if (handle)
        handle->installEventFilter(this);
}

bool PointerRouting::eventFilter(QObject *watched, QEvent *event) {
    if (watched == window_) {
        if (event->type() == QEvent::WinIdChange)
            Attach();
        return false;
    }
    if (watched != attachedTo_ || event == ownEvent_)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        return Press(static_cast<QMouseEvent *>(event));
    case QEvent::MouseButtonDblClick:
        return DoubleClick();
    case QEvent::MouseButtonRelease:
        return Release(static_cast<QMouseEvent *>(event));
    default:
        return false;
    }
}

// A third quick press never pairs with the second, because a press that completed a pair is stored
// with secondHalf set. A press on no child control, or on one since destroyed, leaves a null
// control and pairs with nothing.
bool PointerRouting::IsSecondHalf(const QMouseEvent &event, QWidget *control) const {
    const QStyleHints *hints = QGuiApplication::styleHints();
    const QPoint distance = event.globalPosition().toPoint() - lastPress_.globalPosition;
    const int near = hints->mouseDoubleClickDistance();
    return !lastPress_.secondHalf && lastPress_.button == event.button() && lastPress_.control &&
           lastPress_.control == control &&
           event.timestamp() - lastPress_.timestamp < static_cast<quint64>(hints->mouseDoubleClickInterval()) &&
           std::abs(distance.x()) <= near && std::abs(distance.y()) <= near;
}

bool PointerRouting::Press(QMouseEvent *event) {
    QWidget *control = window_->childAt(window_->mapFromGlobal(event->globalPosition().toPoint()));
    // Judged before lastPress_ is overwritten below, since it compares against the previous press.
    const bool secondHalf = IsSecondHalf(*event, control);
    lastPress_ = {control, event->button(), event->timestamp(), event->globalPosition().toPoint(), secondHalf};
    const bool qtPairedIt = event->flags().testFlag(Qt::MouseEventCreatedDoubleClick);
    // Quick presses on A, B, B show both corrections. Qt pairs the first two, so B gets a plain
    // press instead and Qt's double click is dropped; the third is plain to Qt but completes a
    // pair on B, so B gets a double click.
    dropQtsDoubleClick_ = qtPairedIt && !secondHalf;
    if (qtPairedIt == secondHalf)
        return false; // Qt agrees: its press, and its double click if any, go on
    Deliver(secondHalf ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress, *event);
    return true;
}

bool PointerRouting::DoubleClick() {
    const bool drop = dropQtsDoubleClick_;
    dropQtsDoubleClick_ = false;
    return drop;
}

bool PointerRouting::Release(QMouseEvent *event) {
    // A right release while the left button is still held would open the
    // menu in the middle of that press; it opens nothing.
    if (event->button() == Qt::RightButton && event->buttons() == Qt::NoButton)
        rightRelease_(event->globalPosition().toPoint());
    // The callback has already run by now, before the control under the press hears of the
    // release.
    return false;
}

// Sent through the window like Qt's own, so that Qt's capture and routing
// to the control under the pointer apply to it.
void PointerRouting::Deliver(QEvent::Type type, const QMouseEvent &event) {
    QMouseEvent replacement(type, event.position(), event.scenePosition(), event.globalPosition(), event.button(),
                            event.buttons(), event.modifiers(), event.pointingDevice());
    // The constructor takes no timestamp, so it is copied over separately.
    replacement.setTimestamp(event.timestamp());
    // The replacement passes through this same filter; without the mark it would be judged as
    // another press. sendEvent returns only after delivery, so the pointer is needed no longer
    // than the local event lives.
    ownEvent_ = &replacement;
    QCoreApplication::sendEvent(attachedTo_, &replacement);
    ownEvent_ = nullptr;
}
