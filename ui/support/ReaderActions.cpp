/*
 * Posts a reader's action to the control's event loop and tests for a blocking modal dialog twice,
 * when asked and when run. An action whose control is destroyed meanwhile is dropped.
 */
#include "ReaderActions.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace {

// Controls inside the modal dialog itself are not blocked.
bool BlockedByModal(const QWidget *control) {
    const QWidget *modal = QApplication::activeModalWidget();
    return modal && modal != control->window();
}

} // namespace

void QueueReaderAction(QWidget *control, std::function<void()> action) {
    if (BlockedByModal(control))
        return;
    QMetaObject::invokeMethod(
        control,
        [guard = QPointer<QWidget>(control), action = std::move(action)] {
            if (guard && !BlockedByModal(guard))
                action();
        },
        Qt::QueuedConnection);
}
