#pragma once

#include "MainUnit.h"
#include "ui/dialogs/SecondDialog.h"
#include "ui/support/WindowLook.h"
#include "ui/view/SpotPanel.h"
#include "ui/widgets/NumberBox.h"

#include <QApplication>
#include <QByteArray>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <memory>

// Drives widgets the way a user's mouse and keyboard do: through the
// top-level window, so that Qt's own grabbing and click routing apply.
namespace uitest {

// The spot of a row and slot, found by its name as the window's own code does.
inline SpotPanel *SpotOf(const TMainForm &form, int row, int slot) {
    return qobject_cast<SpotPanel *>(form.FindComponent(QStringLiteral("Out%1TimeSpot%2").arg(row).arg(slot)));
}

// The scene as Save would write it: the buffer with the visible second as
// its spots hold it, read without storing them, so that a command that
// forgets to store them first shows.
inline scene::FrameBuffer StoredScene(const TMainForm &form) { return form.Session.StoredScene(); }

inline QByteArray BytesOf(const scene::FrameBuffer &buffer) {
    return QByteArray(reinterpret_cast<const char *>(buffer.Bytes().data()), int(scene::BufferBytes));
}

inline QPoint InWindow(QWidget *widget, QPoint local) { return widget->mapTo(widget->window(), local); }

inline QPoint CentreOf(QWidget *widget) { return widget->rect().center(); }

inline void Click(QWidget *widget, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseClick(widget->window()->windowHandle(), button, Qt::NoModifier, InWindow(widget, CentreOf(widget)));
}

inline void DoubleClick(QWidget *widget) {
    QTest::mouseDClick(widget->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                       InWindow(widget, CentreOf(widget)));
}

// Left clicks in the window 20 ms apart, well within the double-click
// time, as a quick hand gives them; QTest's own clicks are spaced to avoid
// exactly that.
inline void QuickClicks(QWindow *window, const QList<QPoint> &points) {
    for (const QPoint at : points) {
        const QPointF global = window->mapToGlobal(at);
        QTest::lastMouseTimestamp += 20;
        qt_handleMouseEvent(window, at, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress,
                            Qt::NoModifier, QTest::lastMouseTimestamp);
        qt_handleMouseEvent(window, at, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease,
                            Qt::NoModifier, QTest::lastMouseTimestamp);
    }
    QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval;
    QCoreApplication::processEvents();
}

inline void Press(QWidget *widget, QPoint local) {
    QTest::mousePress(widget->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier, InWindow(widget, local));
}

inline void MoveTo(QWidget *widget, QPoint local) {
    QTest::mouseMove(widget->window()->windowHandle(), InWindow(widget, local));
}

inline void Release(QWidget *widget, QPoint local) {
    QTest::mouseRelease(widget->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier, InWindow(widget, local));
}

inline void Key(QWidget *window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(window->windowHandle(), static_cast<Qt::Key>(key), modifiers);
}

// A key for the window's own shortcuts. Offscreen, a window is not made
// active again when a dialog closes, as a desktop would make it; its
// shortcuts only work while it is.
inline void ShortcutKey(QWidget *window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QApplication::setActiveWindow(window);
    Key(window, key, modifiers);
}

// The names of the visible labels and buttons whose caption does not fit
// inside them in their own font.
inline QStringList CaptionsThatDoNotFit(QWidget *window) {
    QStringList overflowing;
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        QString text;
        if (auto *label = qobject_cast<QLabel *>(widget))
            text = label->text();
        else if (auto *button = qobject_cast<QPushButton *>(widget))
            text = button->text().remove(QLatin1Char('&')) + QStringLiteral("  ");
        if (text.isEmpty() || !widget->isVisible())
            continue;
        const QSize needed = widget->fontMetrics().size(Qt::TextSingleLine, text);
        if (needed.width() > widget->width() || widget->fontMetrics().ascent() > widget->height())
            overflowing.append(widget->objectName());
    }
    return overflowing;
}

// Runs action on the next modal dialog of type Dialog once it is shown,
// from inside its modal loop. Gives up after a few seconds so that a dialog
// that never opens, or stays open, fails the test instead of hanging it.
template <typename Dialog, typename Action> void WhenModal(Action action) {
    auto *poll = new QTimer(qApp);
    // Held by the poll's connection, so that a dialog that never came (a
    // test may end before the poll gives up) leaves nothing behind.
    const auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, clock, action] {
        auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        // Keys typed before the dialog's window has the focus would go to the
        // window below it; a loaded machine can delay that focus long enough.
        const bool ready = dialog && dialog->isVisible() && dialog->windowHandle() == QGuiApplication::focusWindow();
        if (!ready && clock->elapsed() < 5000)
            return;
        poll->stop();
        poll->deleteLater();
        if (!ready)
            return;
        action(dialog);
        // An action that fails half-way leaves its dialog open, and its
        // modal loop would then hold the test until the runner kills it.
        QTimer::singleShot(10000, dialog, [dialog] {
            if (!dialog->isVisible())
                return;
            QTest::qFail("the dialog was left open", __FILE__, __LINE__);
            dialog->reject();
        });
    });
    poll->start();
}

// Goes to a second as a user does, with Go to Second.
inline void GoToSecond(TMainForm &form, int second) {
    WhenModal<SecondDialog>([second](SecondDialog *dialog) {
        dialog->SecondBox->setValue(second);
        dialog->accept();
    });
    ShortcutKey(&form, Qt::Key_G, Qt::ControlModifier);
}

// Types a name into an open file dialog and presses Enter, as a person would:
// after the dialog has listed its folder, whose late arrival could otherwise
// select the previously chosen file over the typed name.
inline void TypeIntoFileDialog(QFileDialog *dialog, const QString &typed) {
    QTest::qWait(20);
    auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    name->setText(typed);
    QTest::keyClick(name, Qt::Key_Return);
}

// While it lives, rejects any modal dialog that opens and remembers that one did.
class UnexpectedDialogs final {
public:
    UnexpectedDialogs() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                seen_ = true;
                dialog->reject();
            }
        });
        timer_.start();
    }
    bool Seen() const { return seen_; }

private:
    QTimer timer_;
    bool seen_ = false;
};

} // namespace uitest
