#pragma once

#include <QEvent>
#include <QObject>
#include <QPoint>
#include <QPointer>

#include <functional>

class QMouseEvent;
class QWidget;
class QWindow;

// Routes the mouse buttons of one top-level window by the grid's rules
// rather than Qt's: a double click is two presses of one button on one
// control, and the right button opens a menu where it is released.
//
// It relies on these Qt behaviours, each covered by PointerRoutingTest:
// - Every mouse event reaches the window's QWindow before Qt picks the
//   control for it, so a filter there sees and can replace each one.
// - Qt pairs two quick presses by time and distance alone, whatever control
//   each hit. It flags the pair's second press with
//   Qt::MouseEventCreatedDoubleClick and hands the controls the
//   MouseButtonDblClick that follows it instead; the press after a pair is a
//   plain press again.
// - Qt hands a release to the control that took the press.
// - A QWindow can be replaced while its widget lives (the widget then gets
//   QEvent::WinIdChange); the routing moves to the new one.
class PointerRouting final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY(PointerRouting)
public:
    using RightRelease = std::function<void(QPoint globalPosition)>;
    // Routes the pointer of window, a top-level widget, from now on; calls
    // rightRelease where the right button comes up while no other is down.
    PointerRouting(QWidget *window, RightRelease rightRelease);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Attach();
    bool Press(QMouseEvent *event);
    bool DoubleClick();
    bool Release(QMouseEvent *event);
    bool IsSecondHalf(const QMouseEvent &event, QWidget *control) const;
    void Deliver(QEvent::Type type, const QMouseEvent &event);

    QWidget *window_;
    QPointer<QWindow> attachedTo_;
    RightRelease rightRelease_;

    // The last press, to tell whether the next one completes a double click.
    struct LastPress {
        QPointer<QWidget> control;
        Qt::MouseButton button = Qt::NoButton;
        quint64 timestamp = 0;
        QPoint globalPosition;
        bool secondHalf = false;
    };
    LastPress lastPress_;
    const QEvent *ownEvent_ = nullptr; // passes the filter untouched
    bool dropQtsDoubleClick_ = false;
};
