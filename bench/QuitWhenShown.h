#pragma once

// How a start-up run ends. By default it quits from a zero timer set just
// after show(), as it always has: offscreen the window is then laid out and
// shown, but under an X server it is only mapped, before the server's first
// expose, and no control has been painted. With START_UNTIL_PAINTED set it
// quits once the window has been painted for the first time instead, which
// scripts/bench shows for reference (see docs/performance.md).
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace startup {

class QuitWhenShown final : public QObject {
public:
    explicit QuitWhenShown(QWidget &window) : QObject(&window) {
        if (qEnvironmentVariableIsEmpty("START_UNTIL_PAINTED")) {
            QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
            return;
        }
        window.installEventFilter(this);
        // A window that is never painted fails the run instead of hanging it.
        QTimer::singleShot(20'000, this, [] {
            std::fputs("the window was not painted within 20 s\n", stderr);
            QCoreApplication::exit(1);
        });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        // The window paints its children in the same pass, after itself, and
        // flushes the pass to the screen before the event loop runs again.
        if (event->type() == QEvent::Paint && !painted_) {
            painted_ = true;
            QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool painted_ = false;
};

} // namespace startup
