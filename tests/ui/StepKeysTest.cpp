/*
 * Checks that P and N, plain or with Shift, Alt or both, click the previous and next buttons of a
 * window that has a StepKeys, and that they do not when Ctrl is held or a text box has the focus.
 * Each case builds a new window, sends keys to it and compares two click counters fed by the
 * buttons' clicked signals.
 */
#include "ui/view/StepKeys.h"
#include "UiTestSupport.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

// Two buttons with the accelerator letters P and N, and a text box that
// takes letters itself, in a window whose step keys are handled.
class StepKeysTest : public QObject {
    Q_OBJECT

private:
    // Owns the buttons and the text box as child widgets. The raw pointers below are valid from
    // init until cleanup destroys the window.
    std::unique_ptr<QWidget> window;
    QPushButton *previous = nullptr;
    QPushButton *next = nullptr;
    QLineEdit *text = nullptr;
    int previousClicks = 0;
    int nextClicks = 0;

private slots:
    void init() {
        window = std::make_unique<QWidget>();
        previous = new QPushButton(QStringLiteral("<< &Previous"), window.get());
        next = new QPushButton(QStringLiteral("&Next >>"), window.get());
        next->move(100, 0);
        text = new QLineEdit(window.get());
        text->move(0, 40);
        // One test object serves all cases, so counts from the case before would otherwise carry
        // over.
        previousClicks = nextClicks = 0;
        connect(previous, &QPushButton::clicked, [this] { ++previousClicks; });
        connect(next, &QPushButton::clicked, [this] { ++nextClicks; });
        new StepKeys(window.get(), previous, next);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Setting the focus in a test takes effect only in the active window.
        QApplication::setActiveWindow(window.get());
    }
    void cleanup() { window.reset(); }

    void keys_data() {
        QTest::addColumn<int>("key");
        // Kept as a plain int so that combined flags fit the column; the test turns it back into
        // Qt::KeyboardModifiers.
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("expectedPrevious");
        QTest::addColumn<int>("expectedNext");
        const int alt = Qt::AltModifier;
        const int shift = Qt::ShiftModifier;
        QTest::newRow("N on a button") << int(Qt::Key_N) << 0 << "previous" << 0 << 1;
        QTest::newRow("Shift+P on a button") << int(Qt::Key_P) << shift << "next" << 1 << 0;
        // Exactly one click is expected, so the step keys must not add a second to the one Qt's
        // mnemonic makes.
        QTest::newRow("Alt+N: Qt's own mnemonic") << int(Qt::Key_N) << alt << "previous" << 0 << 1;
        QTest::newRow("Alt+Shift+N on a button") << int(Qt::Key_N) << (alt | shift) << "previous" << 0 << 1;
        QTest::newRow("Alt+Shift+P on a button") << int(Qt::Key_P) << (alt | shift) << "next" << 1 << 0;
        QTest::newRow("N in the text box is typed") << int(Qt::Key_N) << 0 << "text" << 0 << 0;
        QTest::newRow("Shift+N in the text box is typed") << int(Qt::Key_N) << shift << "text" << 0 << 0;
        QTest::newRow("Ctrl+N does not step") << int(Qt::Key_N) << int(Qt::ControlModifier) << "next" << 0 << 0;
        QTest::newRow("another letter") << int(Qt::Key_X) << 0 << "next" << 0 << 0;
    }
    void keys() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, focus);
        QFETCH(int, expectedPrevious);
        QFETCH(int, expectedNext);
        QWidget *focused = focus == QLatin1String("previous") ? static_cast<QWidget *>(previous)
                           : focus == QLatin1String("next")   ? static_cast<QWidget *>(next)
                                                              : text;
        focused->setFocus();
        uitest::Key(window.get(), key, Qt::KeyboardModifiers(modifiers));
        // Both counters are compared, so a key that clicks the wrong button, or both, fails as
        // well.
        QCOMPARE(previousClicks, expectedPrevious);
        QCOMPARE(nextClicks, expectedNext);
    }

    // Qt's animated shortcut click would drop repeats that come within
    // 100 ms of each other.
    void everyRepeatOfAHeldShortcutClicks() {
        // Five presses follow each other with no pause and no release between them, like a held
        // key, and each must count: 5 presses, 5 clicks. The key is released once, at the end.
        for (int repeat = 0; repeat < 5; ++repeat)
            QTest::keyPress(window->windowHandle(), Qt::Key_N, Qt::AltModifier);
        QTest::keyRelease(window->windowHandle(), Qt::Key_N, Qt::AltModifier);
        QCOMPARE(nextClicks, 5);
    }
};

QTEST_MAIN(StepKeysTest)
#include "StepKeysTest.moc"
