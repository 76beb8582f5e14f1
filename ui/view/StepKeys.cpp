/*
 * Steps through the seconds from the keyboard, with one event filter on the window and both
 * buttons, and binds the paging keys to callbacks. A key that reaches the window goes to KeyPress;
 * a shortcut event is caught at its button and becomes a plain click.
 */
#include "StepKeys.h"

#include <QAction>
#include <QKeyEvent>
#include <QPushButton>
#include <QShortcutEvent>

StepKeys::StepKeys(QWidget *window, QPushButton *previous, QPushButton *next)
    : QObject(window), window_(window), previous_(previous), next_(next) {
    window_->installEventFilter(this);
    previous_->installEventFilter(this);
    next_->installEventFilter(this);
}

bool StepKeys::eventFilter(QObject *watched, QEvent *event) {
    if (watched == window_)
        return event->type() == QEvent::KeyPress && KeyPress(*static_cast<QKeyEvent *>(event));
    // An ambiguous shortcut goes on to Qt, which only focuses the button.
    if (event->type() == QEvent::Shortcut && !static_cast<QShortcutEvent *>(event)->isAmbiguous()) {
        static_cast<QPushButton *>(watched)->click();
        // Consumed, or the button would add its own animated click and step twice.
        return true;
    }
    return false;
}

bool StepKeys::KeyPress(const QKeyEvent &event) {
    QPushButton *button = event.key() == Qt::Key_P ? previous_ : event.key() == Qt::Key_N ? next_ : nullptr;
    if (!button)
        return false;
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    QWidget *focused = window_->focusWidget();
    const bool buttonFocused = focused == previous_ || focused == next_;
    const bool letterAlone = buttonFocused && (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier);
    // Shift+N needs a focused step button, Alt+Shift+N does not, and Ctrl+N never passes. Plain
    // Alt+N is left out because it arrives as a shortcut event.
    if (!letterAlone && modifiers != (Qt::AltModifier | Qt::ShiftModifier))
        return false;
    button->click();
    return true;
}

void AddNavigationKeys(QWidget *window, const NavigationKeys &keys) {
    const auto add = [window](QKeySequence key, const std::function<void()> &go) {
        auto *action = new QAction(window);
        action->setShortcut(key);
        // The connection copies the callback, so keys need not outlive this call.
        QObject::connect(action, &QAction::triggered, window, go);
        window->addAction(action);
    };
    add(QKeySequence(Qt::Key_PageDown), keys.next);
    add(QKeySequence(Qt::Key_PageUp), keys.previous);
    add(QKeySequence(Qt::CTRL | Qt::Key_Home), keys.first);
    add(QKeySequence(Qt::CTRL | Qt::Key_End), keys.marked);
    add(QKeySequence(Qt::SHIFT | Qt::Key_PageDown), keys.stretchToNext);
    add(QKeySequence(Qt::SHIFT | Qt::Key_PageUp), keys.stretchToPrevious);
    add(QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Home), keys.stretchToFirst);
    add(QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_End), keys.stretchToMarked);
}
