#include "EventLoopWait.h"

#include <QCoreApplication>
#include <QTimer>

#include <chrono>

namespace {

// A millisecond counter that wraps at 2^32; differences are taken modulo 2^32.
quint32 TickCount() {
    using namespace std::chrono;
    return static_cast<quint32>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace

void WaitInEventLoop(int milliseconds) {
    const quint32 start = TickCount();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // Sleeps in the event loop until the next event or the deadline, so a
    // long wait keeps the window responsive without using the processor.
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    for (quint32 elapsed = TickCount() - start; milliseconds > 0 && elapsed < quint32(milliseconds);
         elapsed = TickCount() - start) {
        deadline.start(static_cast<int>(quint32(milliseconds) - elapsed));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}
