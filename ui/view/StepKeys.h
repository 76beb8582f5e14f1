#pragma once

#include <QObject>

#include <functional>

class QKeyEvent;
class QPushButton;
class QWidget;

// The keys of the two step buttons beyond Qt's own handling: a button's
// accelerator letter presses it with or without Shift (alone while either
// button has the focus, with Alt always), and every repeat of a held Alt
// shortcut presses it once.
//
// It relies on these Qt behaviours, each covered by StepKeysTest:
// - A key that the focused button does not use travels up to the window,
//   where a filter on the window sees it.
// - Qt matches a mnemonic (Alt+letter) only without Shift.
// - A button's own shortcut comes to it as a QEvent::Shortcut, which Qt
//   turns into an animated click that drops presses within 100 ms of the
//   last.
class StepKeys final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY(StepKeys)
public:
    // previous and next are the buttons of the letters P and N in window.
    StepKeys(QWidget *window, QPushButton *previous, QPushButton *next);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool KeyPress(const QKeyEvent &event);

    QWidget *window_;
    QPushButton *previous_;
    QPushButton *next_;
};

// Where the navigation keys beside the menus go: Page Down and Page Up as
// the step buttons, Ctrl+Home and Ctrl+End to the first second and to the
// marked one, and the same keys with Shift, which stretch the selection of
// seconds. Window shortcuts, so that they work whichever button has the
// focus.
struct NavigationKeys {
    std::function<void()> next;
    std::function<void()> previous;
    std::function<void()> first;
    std::function<void()> marked;
    std::function<void()> stretchToNext;
    std::function<void()> stretchToPrevious;
    std::function<void()> stretchToFirst;
    std::function<void()> stretchToMarked;
};
void AddNavigationKeys(QWidget *window, const NavigationKeys &keys);
