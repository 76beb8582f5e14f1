// A selection of seconds: how the keys, the overview and Select Seconds make
// it, how every move without Shift ends it, what the Edit commands do with
// it, and how undo and redo bring it back.
#include "MainUnit.h"
#include "UiTestSupport.h"
#include "scene/SecondsText.h"
#include "ui/dialogs/FadeDialog.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/dialogs/PulseDialog.h"
#include "ui/dialogs/SecondDialog.h"
#include "ui/dialogs/SelectSecondsDialog.h"
#include "ui/support/ApplicationTitle.h"
#include "ui/support/WindowLook.h"
#include "ui/view/OverviewStrip.h"
#include "ui/widgets/NumberBox.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include <memory>
#include <random>

using scene::FrameOf;

namespace {

// Every frame of the seconds holds something different, with the end of
// the scene marked in second 20.
scene::FrameBuffer Patterned() {
    scene::FrameBuffer scene;
    // The fixed seed gives the same frames on every run, and braces evaluate the three draws from
    // left to right, so a failure can be repeated exactly.
    std::mt19937 random(5);
    // The mask 0xF3 clears bits 2 and 3 of each output byte. The end-of-scene mark goes in after
    // the loop, so the random bytes cannot overwrite it.
    for (int second = 1; second <= scene::LastSecond; ++second)
        for (int slot = 1; slot <= 30; ++slot)
            scene.Frame(FrameOf(second, slot)) = {static_cast<std::uint8_t>(random() & 0xF3),
                                                  static_cast<std::uint8_t>(random()),
                                                  static_cast<std::uint8_t>(random())};
    scene.MarkEndOfScene(20, 7);
    return scene;
}

// The outputs of a frame, without its end-of-scene bits.
struct Outputs {
    // The defaulted comparison is true only if the bits and both levels agree.
    int bits, out3, out4;
    friend bool operator==(const Outputs &, const Outputs &) = default;
};
Outputs OutputsOf(const scene::FrameBuffer &scene, int second, int slot) {
    const scene::FrameRecord &record = scene.Frame(FrameOf(second, slot));
    // The mark is masked out so that two seconds count as equal when their outputs agree,
    // whichever of them holds the end of the scene.
    return {record.OutputBits & ~scene::EndOfSceneBits, record.Out3Level, record.Out4Level};
}
// Compares all 30 slots of two seconds. They may have different numbers and come from different
// scenes, which is how a pasted second is held against its source.
bool SameOutputs(const scene::FrameBuffer &a, int secondOfA, const scene::FrameBuffer &b, int secondOfB) {
    for (int slot = 1; slot <= 30; ++slot)
        if (!(OutputsOf(a, secondOfA, slot) == OutputsOf(b, secondOfB, slot)))
            return false;
    return true;
}

} // namespace

// Drives a real main form through shortcuts, mouse events and modal dialogs. Most tests hand Run a
// string of steps and compare Shown with the second and span expected. Qt Test calls init and
// cleanup around each test function and each data row, so every row starts with a new form, while
// this object and its clipboard string live on between them.
class SelectionTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TMainForm> form;
    // The form's Clipboard callbacks read and write this string instead of the system clipboard,
    // so a test can preset what Paste finds and inspect what Copy or Cut left.
    QString clipboard;

    // Looks an action up by its object name. A name that matches nothing gives a null pointer, and
    // the callers use the result without a check, so renaming an action in the form means renaming
    // it here.
    QAction *MenuItem(const char *name) const { return form->findChild<QAction *>(QString::fromLatin1(name)); }
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        uitest::ShortcutKey(form.get(), key, modifiers);
    }
    void GoTo(int second) {
        // A failed comparison in a helper like this one marks the test as failed but returns only
        // from the helper; the calling test carries on.
        uitest::GoToSecond(*form, second);
        QCOMPARE(form->CurrentSecond, second);
    }
    // Select Seconds as a user answers it: both numbers typed, then Enter.
    void SelectSeconds(int first, int last) {
        // The handler is set up before the shortcut is sent, because it has to be waiting when the
        // modal dialog opens. Return in the last box then accepts the dialog.
        uitest::WhenModal<SelectSecondsDialog>([first, last](SelectSecondsDialog *dialog) {
            // Offscreen, a loaded machine may not activate the dialog, and
            // Tab then leaves the next box's number unselected.
            QApplication::setActiveWindow(dialog);
            QTest::keyClicks(dialog->FirstSecondBox, QString::number(first));
            QTest::keyClick(dialog->FirstSecondBox, Qt::Key_Tab);
            QTest::keyClicks(dialog->LastSecondBox, QString::number(last));
            QTest::keyClick(dialog->LastSecondBox, Qt::Key_Return);
        });
        Key(Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    }
    // The middle of a second's columns in the overview.
    QPoint InOverview(int second) const {
        // Averages the first column of this second and of the next: if they were 70 and 80, x
        // would be 75. The scale is read at each call, so a point worked out earlier may lie on
        // another second once the strip's span has changed.
        const scene::OverviewScale &scale = form->OverviewPanel->Overview().Scale();
        return {(scale.FirstColumnOf(second) + scale.FirstColumnOf(second + 1)) / 2, form->OverviewPanel->height() / 2};
    }
    void OverviewClick(int second, Qt::KeyboardModifiers modifiers) {
        // The click goes to the window in window coordinates, so it takes Qt's normal route to the
        // strip instead of being handed to the widget directly.
        QTest::mouseClick(form->windowHandle(), Qt::LeftButton, modifiers,
                          uitest::InWindow(form->OverviewPanel, InOverview(second)));
    }
    // Presses on the first second, moves through the one halfway and releases on the last; 5 to 11
    // passes over 8. QTest::mouseMove takes no modifiers, so Shift comes with the press and the
    // release only. Each point is worked out anew, in case the strip has been rescaled since the
    // step before.
    void OverviewDrag(int from, int to, Qt::KeyboardModifiers modifiers) {
        QWindow *window = form->windowHandle();
        QTest::mousePress(window, Qt::LeftButton, modifiers, uitest::InWindow(form->OverviewPanel, InOverview(from)));
        QTest::mouseMove(window, uitest::InWindow(form->OverviewPanel, InOverview((from + to) / 2)));
        QTest::mouseMove(window, uitest::InWindow(form->OverviewPanel, InOverview(to)));
        QTest::mouseRelease(window, Qt::LeftButton, modifiers, uitest::InWindow(form->OverviewPanel, InOverview(to)));
    }
    scene::FrameBuffer Stored() const { return uitest::StoredScene(*form); }
    // Gives the visible second and the selected span in one string: "4 in 1-4" after stretching
    // from 1 to 4, "4 in 4-4" when second 4 alone is selected. One comparison then covers both.
    QString Shown() const {
        const scene::SecondSpan selected = form->Selection();
        return QStringLiteral("%1 in %2-%3").arg(form->CurrentSecond).arg(selected.first).arg(selected.last);
    }
    // Runs steps written as words: "go:5" Go to Second, "sel:5-12" Select
    // Seconds, "S>" and "S<" Shift+Page Down and Up, ">" and "<" the page
    // keys, "SHome" and "SEnd" Shift+Ctrl+Home and End, "Home" and "End"
    // Ctrl+Home and End, "next" the Next button, "click:8" and "shift:8" a
    // click in the overview, "drag:3-9" and "shiftdrag:3-9" a drag there.
    void Run(const QString &steps) {
        // Empty parts are skipped, so an empty string runs no step at all; the "at start" row
        // relies on this.
        for (const QString &step : steps.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            // A step without a colon has an empty argument, and toInt then gives 0 for both
            // numbers. "go:5" gives 5 and 0, "sel:5-12" gives 5 and 12. A branch must use only the
            // numbers its kind of step carries.
            const QString argument = step.section(QLatin1Char(':'), 1);
            const int a = argument.section(QLatin1Char('-'), 0, 0).toInt();
            const int b = argument.section(QLatin1Char('-'), 1, 1).toInt();
            // The prefixes are compared with their colon, which keeps "shiftdrag:3-9" from being
            // taken for a "shift:" step. An unknown word ends Run with a failure, so a typing
            // error in a row cannot pass as a step that did nothing.
            if (step.startsWith(QStringLiteral("go:")))
                GoTo(a);
            else if (step.startsWith(QStringLiteral("sel:")))
                SelectSeconds(a, b);
            else if (step == QStringLiteral("S>"))
                Key(Qt::Key_PageDown, Qt::ShiftModifier);
            else if (step == QStringLiteral("S<"))
                Key(Qt::Key_PageUp, Qt::ShiftModifier);
            else if (step == QStringLiteral(">"))
                Key(Qt::Key_PageDown);
            else if (step == QStringLiteral("<"))
                Key(Qt::Key_PageUp);
            else if (step == QStringLiteral("SHome"))
                Key(Qt::Key_Home, Qt::ShiftModifier | Qt::ControlModifier);
            else if (step == QStringLiteral("SEnd"))
                Key(Qt::Key_End, Qt::ShiftModifier | Qt::ControlModifier);
            else if (step == QStringLiteral("Home"))
                Key(Qt::Key_Home, Qt::ControlModifier);
            else if (step == QStringLiteral("End"))
                Key(Qt::Key_End, Qt::ControlModifier);
            else if (step == QStringLiteral("next"))
                uitest::Click(form->NextButton);
            else if (step.startsWith(QStringLiteral("click:")))
                OverviewClick(a, Qt::NoModifier);
            else if (step.startsWith(QStringLiteral("shift:")))
                OverviewClick(a, Qt::ShiftModifier);
            else if (step.startsWith(QStringLiteral("drag:")))
                OverviewDrag(a, b, Qt::NoModifier);
            else if (step.startsWith(QStringLiteral("shiftdrag:")))
                OverviewDrag(a, b, Qt::ShiftModifier);
            else
                QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
    }

private slots:
    void initTestCase() { KeepSettingsReadOnly(); }
    void init() {
        form = std::make_unique<TMainForm>();
        // Both callbacks capture this object and not a copy of the text, so a value a test assigns
        // to clipboard later is what the form reads.
        form->Clipboard = {[this] { return clipboard; }, [this](const QString &text) { clipboard = text; }};
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // Qt matches a window's shortcuts only while that window is active, and nearly every step
        // here is a shortcut.
        QApplication::setActiveWindow(form.get());
        // The string outlives the form, so text left by the previous test or row has to be
        // removed.
        clipboard.clear();
    }
    void cleanup() { form.reset(); }

    void theKeysTheOverviewAndTheDialogMakeASelection_data() {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("shown");
        QTest::newRow("at start") << ""
                                  << "1 in 1-1";
        QTest::newRow("Shift+Page Down thrice") << "S> S> S>"
                                                << "4 in 1-4";
        // The anchor is 10. The visible second goes 11, 10, 9, 8, so the span shrinks to the
        // anchor alone and then grows on its other side.
        QTest::newRow("back past the anchor") << "go:10 S> S< S< S<"
                                              << "8 in 8-10";
        // The first step reaches 1455, and the second has nowhere to go and changes nothing.
        QTest::newRow("no wrap at the last second") << "go:1454 S> S>"
                                                    << "1455 in 1454-1455";
        QTest::newRow("no wrap at the first") << "S< S<"
                                              << "1 in 1-1";
        QTest::newRow("Shift+Ctrl+Home") << "go:9 SHome"
                                         << "1 in 1-9";
        QTest::newRow("Shift+Ctrl+End to the mark") << "go:5 SEnd"
                                                    << "20 in 5-20";
        // Shift+Ctrl+End goes to the marked second 20, even backwards from 30, and not to the last
        // second of the buffer. The anchor 30 becomes the end of the span.
        QTest::newRow("Shift+Ctrl+End back to the mark") << "go:30 SEnd"
                                                         << "20 in 20-30";
        QTest::newRow("Select Seconds shows the first") << "sel:5-12"
                                                        << "5 in 5-12";
        // Select Seconds leaves the first second visible, so the fixed end is 12. Two steps
        // forward move the visible start from 5 to 7.
        QTest::newRow("then Shift+Page Down shrinks its start") << "sel:5-12 S> S>"
                                                                << "7 in 7-12";
        QTest::newRow("then Shift+Page Up grows it") << "sel:5-12 S<"
                                                     << "4 in 4-12";
        QTest::newRow("one second chosen") << "go:3 sel:8-8"
                                           << "8 in 8-8";
        QTest::newRow("Shift+click in the overview") << "go:3 shift:8"
                                                     << "8 in 3-8";
        // Second 10 is visible, but the anchor is still 9, so a Shift+click on 4 gives 4-9 and
        // drops second 10.
        QTest::newRow("Shift+click before the anchor") << "go:9 S> shift:4"
                                                       << "4 in 4-9";
        // The span runs from the anchor 3 to the second of the release. The second where the drag
        // was pressed, 5, does not become a new anchor.
        QTest::newRow("Shift+drag in the overview") << "go:3 shiftdrag:5-11"
                                                    << "11 in 3-11";
        // Every move without Shift leaves the second it shows alone selected.
        QTest::newRow("Page Down") << "S> S> >"
                                   << "4 in 4-4";
        QTest::newRow("Page Up") << "go:5 S> <"
                                 << "5 in 5-5";
        QTest::newRow("Next") << "S> S> next"
                              << "4 in 4-4";
        QTest::newRow("Go to Second") << "S> go:2"
                                      << "2 in 2-2";
        QTest::newRow("Ctrl+Home") << "S> S> Home"
                                   << "1 in 1-1";
        QTest::newRow("Ctrl+End") << "S> End"
                                  << "20 in 20-20";
        QTest::newRow("a click in the overview") << "S> S> click:9"
                                                 << "9 in 9-9";
        // Second 3 is already on show, so the click moves nowhere, yet it must still end the
        // selection 1-3.
        QTest::newRow("a click on the visible second") << "S> S> click:3"
                                                       << "3 in 3-3";
        // A drag without Shift selects no range: it ends on second 6, with that second alone
        // selected.
        QTest::newRow("a drag in the overview") << "sel:5-12 drag:2-6"
                                                << "6 in 6-6";
    }
    void theKeysTheOverviewAndTheDialogMakeASelection() {
        QFETCH(QString, steps);
        QFETCH(QString, shown);
        // Gives Ctrl+End and Shift+Ctrl+End the second 20 that the rows expect.
        form->Buffer.MarkEndOfScene(20, 7);
        form->Buffer.Frame(FrameOf(40, 1)).OutputBits = 0x01; // the overview spans a minute
        // The frames were written straight into Buffer. A move away and back lets the form catch
        // up with them and ends on second 1, alone selected, where every row starts.
        Key(Qt::Key_PageDown);
        Key(Qt::Key_PageUp);
        Run(steps);
        QCOMPARE(Shown(), shown);
        // The label on the form must follow the visible second whichever way it was reached.
        QCOMPARE(form->FrameLabel->text().toInt(), form->CurrentSecond);
    }

    // Shift+Page Down stores the visible second, as Next does.
    void stretchingStoresTheVisibleSecond() {
        // The click changes the second on show. The check looks in Buffer only after Shift+Page
        // Down has left that second, so it fails if stretching a selection moves on without
        // storing.
        uitest::Click(uitest::SpotOf(*form, 1, 5));
        Key(Qt::Key_PageDown, Qt::ShiftModifier);
        QVERIFY(form->Buffer.SwitchOn(FrameOf(1, 5), 1));
    }

    void selectSecondsRefusesALastBeforeTheFirst() {
        // Starts as false, so the check after the shortcut also fails if the handler never ran.
        bool stayedOpen = false;
        uitest::WhenModal<SelectSecondsDialog>([&](SelectSecondsDialog *dialog) {
            QApplication::setActiveWindow(dialog);
            QCOMPARE(dialog->FirstSecondBox->value(), 1);
            QCOMPARE(dialog->LastSecondBox->maximum(), 1455);
            QTest::keyClicks(dialog->FirstSecondBox, QStringLiteral("9"));
            QTest::keyClick(dialog->FirstSecondBox, Qt::Key_Tab);
            // "04" is read as 4, so Return is pressed with 9 as the first second and 4 as the
            // last.
            QTest::keyClicks(dialog->LastSecondBox, QStringLiteral("04"));
            QTest::keyClick(dialog->LastSecondBox, Qt::Key_Return);
            // A refused Return must leave the dialog open and put the focus back on the first
            // number, ready to be corrected.
            stayedOpen = dialog->isVisible() && dialog->FirstSecondBox->lineEdit()->hasFocus();
            // Both numbers lie in the range the labels give, so the dialog says why.
            QVERIFY(dialog->OrderHint->isVisible());
            QCOMPARE(dialog->OrderHint->text(), QStringLiteral("The first second must not come after the last."));
            QCOMPARE(dialog->FirstSecondBox->lineEdit()->accessibleDescription(),
                     QStringLiteral("1 to 1455. The first second must not come after the last."));
            // A change of the first number is enough to take the hint away. One step down from 9
            // would still come after 4, so the order need not be right yet.
            QTest::keyClick(dialog->FirstSecondBox, Qt::Key_Down);
            QVERIFY(!dialog->OrderHint->isVisible());
            QCOMPARE(dialog->FirstSecondBox->lineEdit()->accessibleDescription(), QStringLiteral("1 to 1455"));
            dialog->reject();
        });
        Key(Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY2(stayedOpen, "a first second after the last closed the dialog");
        // The refused pair and the rejected dialog leave the selection as it was.
        QCOMPARE(Shown(), QStringLiteral("1 in 1-1"));
        // The dialog starts on the selection.
        Run(QStringLiteral("go:6 S> S>"));
        uitest::WhenModal<SelectSecondsDialog>([](SelectSecondsDialog *dialog) {
            QCOMPARE(dialog->FirstSecondBox->value(), 6);
            QCOMPARE(dialog->LastSecondBox->value(), 8);
            dialog->reject();
        });
        Key(Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
        // Rejecting keeps second 8 visible. Accepting would have shown the first second of the
        // span.
        QCOMPARE(Shown(), QStringLiteral("8 in 6-8"));
    }

    void theEditItemsNameTheSeconds() {
        // Joins the texts in the order of the names listed here; the expected strings below follow
        // the same order. The & marks each item's access key, which has to stay on the same letter
        // when the text changes.
        const auto texts = [this] {
            QStringList list;
            for (const char *name :
                 {"CutSecond1", "CopySecond1", "PasteSecond1", "ClearSecond1", "InsertSecond1", "DeleteSecond1"})
                list << MenuItem(name)->text();
            return list.join(QStringLiteral(" | "));
        };
        QCOMPARE(texts(),
                 QStringLiteral("Cut Sec&ond | &Copy Second | &Paste Second | C&lear Second | &Insert Second | "
                                "&Delete Second"));
        QCOMPARE(MenuItem("CutSecond1")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_X));
        SelectSeconds(5, 12);
        // Five of the items name the range, while Insert gives its length: 12 - 5 + 1 = 8 seconds.
        QCOMPARE(texts(), QStringLiteral("Cut Sec&onds 5-12 | &Copy Seconds 5-12 | &Paste Seconds 5-12 | "
                                         "C&lear Seconds 5-12 | &Insert 8 Seconds | &Delete Seconds 5-12"));
        QCOMPARE(MenuItem("SelectSeconds1")->text(), QStringLiteral("Select &Seconds..."));
        QCOMPARE(MenuItem("SelectSeconds1")->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G));
        // A move without Shift ends the selection, and the texts must return to the singular with
        // it.
        Key(Qt::Key_PageDown);
        QCOMPARE(texts(),
                 QStringLiteral("Cut Sec&ond | &Copy Second | &Paste Second | C&lear Second | &Insert Second | "
                                "&Delete Second"));
        // Paste Repeatedly fills after the first selected second.
        SelectSeconds(1455, 1455);
        // With 1455 as the first selected second, no second is left after it to fill.
        QVERIFY(!MenuItem("PasteRepeatedly1")->isEnabled());
        // The selection becomes 1454-1455. Its first second now has one after it, so the command
        // is available again.
        Key(Qt::Key_PageUp, Qt::ShiftModifier);
        QVERIFY(MenuItem("PasteRepeatedly1")->isEnabled());
    }

    // Each command through its key on seconds 5 to 12, selected another way
    // each time; undo brings back the scene, the selection and the second
    // shown before it, and redo those after it. The commands on further
    // selections, edges included, are EditSessionTest's.
    void theCommandsActOnTheSelection_data() {
        QTest::addColumn<QString>("select");
        QTest::addColumn<QString>("command");
        // An empty value means that the command leaves the visible second and the selection as
        // they were.
        QTest::addColumn<QString>("shownAfter");
        QTest::addColumn<QString>("step");
        // Seven steps from 5 reach 12, so second 12 is visible here, while the row that uses the
        // dialog shows 5. Undo has to bring back that difference too.
        QTest::addRow("cut, keys") << "go:5 S> S> S> S> S> S> S>"
                                   << "cut"
                                   << ""
                                   << "Cut Seconds 5-12";
        QTest::addRow("clear, overview") << "go:5 shift:12"
                                         << "clear"
                                         << ""
                                         << "Clear Seconds 5-12";
        QTest::addRow("insert, dialog") << "sel:5-12"
                                        << "insert"
                                        << "5 in 5-12"
                                        << "Insert 8 Seconds";
        // Selected from 12 down to 5. After the deletion second 5 alone is selected, since the
        // eight seconds that made up the span are gone.
        QTest::addRow("delete backwards") << "go:12 S< S< S< S< S< S< S<"
                                          << "delete"
                                          << "5 in 5-5"
                                          << "Delete Seconds 5-12";
    }
    void theCommandsActOnTheSelection() {
        QFETCH(QString, select);
        QFETCH(QString, command);
        QFETCH(QString, shownAfter);
        QFETCH(QString, step);
        form->Buffer = Patterned();
        // Buffer has just been replaced under the form, and this puts the form on second 1 before
        // the row's own steps start.
        Key(Qt::Key_Home, Qt::ControlModifier);
        Run(select);
        const QString shownBefore = Shown();
        // Whichever way a row selects, it must arrive at 5-12, because the expected scenes below
        // are built for exactly these seconds.
        QCOMPARE(form->Selection(), (scene::SecondSpan{5, 12}));
        // Taken after the selecting steps, so anything those moves stored is already part of the
        // state that undo must restore.
        const scene::FrameBuffer before = Stored();
        // The expected scene comes from applying the scene function to a copy, so the test checks
        // that the form passes it the right seconds.
        scene::FrameBuffer expected = before;
        clipboard.clear();
        if (command == QStringLiteral("cut")) {
            scene::ClearSeconds(expected, 5, 12);
            Key(Qt::Key_X, Qt::ControlModifier);
            // What Copy puts there, taken before the clear.
            QCOMPARE(clipboard, QString::fromStdString(scene::SecondsAsText(before, 5, 12)));
        } else if (command == QStringLiteral("clear")) {
            scene::ClearSeconds(expected, 5, 12);
            Key(Qt::Key_Delete);
        } else if (command == QStringLiteral("insert")) {
            // InsertSeconds and DeleteSeconds take a first second and a count, 5 and 8, whereas
            // ClearSeconds and SecondsAsText take the first and the last second, 5 and 12.
            scene::InsertSeconds(expected, 5, 8);
            Key(Qt::Key_I, Qt::ControlModifier);
        } else {
            scene::DeleteSeconds(expected, 5, 8);
            Key(Qt::Key_Delete, Qt::ControlModifier);
        }
        if (shownAfter.isEmpty())
            shownAfter = shownBefore;
        // The whole scene is compared, so a change outside the selected seconds fails as well.
        QCOMPARE(uitest::BytesOf(Stored()), uitest::BytesOf(expected));
        QCOMPARE(Shown(), shownAfter);
        QCOMPARE(MenuItem("Undo1")->text(), QStringLiteral("&Undo ") + step);

        Key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(uitest::BytesOf(Stored()), uitest::BytesOf(before));
        // After the cut row, for example, undo must show "12 in 5-12" again, not merely the same
        // span.
        QCOMPARE(Shown(), shownBefore);
        Key(Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(uitest::BytesOf(Stored()), uitest::BytesOf(expected));
        QCOMPARE(Shown(), shownAfter);
    }

    // Copy and Paste of a block, whatever the length of the selection pasted
    // onto; the selection becomes the seconds pasted.
    void copyAndPasteABlockOfSeconds() {
        form->Buffer = Patterned();
        Key(Qt::Key_Home, Qt::ControlModifier);
        Run(QStringLiteral("go:2 S> S>"));
        Key(Qt::Key_C, Qt::ControlModifier);
        const QStringList lines = clipboard.split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 1 + 90 + 1);
        QCOMPARE(lines.first(), QStringLiteral("second\tslot\tout1\tout2\tout3\tout4\tout5\tout6\tout7\tout8"));
        QVERIFY(lines[1].startsWith(QStringLiteral("2\t1\t")));
        QVERIFY(lines[90].startsWith(QStringLiteral("4\t30\t")));
        QCOMPARE(lines.last(), QString());
        const scene::FrameBuffer before = Stored();

        // Selects six seconds, 30 to 35, for a block of three, so the lengths differ on purpose.
        Run(QStringLiteral("go:30 S> S> S> S> S>"));
        Key(Qt::Key_V, Qt::ControlModifier);
        const scene::FrameBuffer after = Stored();
        for (int second = 0; second < 3; ++second)
            QVERIFY2(SameOutputs(after, 30 + second, before, 2 + second), qPrintable(QString::number(second)));
        // Second 33 was selected too but lies beyond the block, and must keep what it had.
        QVERIFY(SameOutputs(after, 33, before, 33));
        QCOMPARE(Shown(), QStringLiteral("30 in 30-32"));
        // The step names the seconds written, not those that were selected.
        QCOMPARE(MenuItem("Undo1")->text(), QStringLiteral("&Undo Paste Seconds 30-32"));
        Key(Qt::Key_Z, Qt::ControlModifier);
        // Undo restores the six seconds selected before the paste, with 35 visible, and not the
        // three that were pasted.
        QCOMPARE(Shown(), QStringLiteral("35 in 30-35"));
        QCOMPARE(uitest::BytesOf(Stored()), uitest::BytesOf(before));
    }

    void aBlockThatDoesNotFitChangesNothing() {
        clipboard = QString::fromStdString(scene::SecondsAsText(Patterned(), 1, 4));
        // Only 1453, 1454 and 1455 remain from here, one second too few for the block of four.
        GoTo(1453);
        const scene::FrameBuffer before = Stored();
        QString shown;
        uitest::WhenModal<QMessageBox>([&shown](QMessageBox *box) {
            shown = box->windowTitle() + QStringLiteral(" | ") + box->text();
            box->accept();
        });
        Key(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(shown,
                 ApplicationTitle() + QStringLiteral(" | The clipboard's 4 seconds do not fit from second 1453."));
        QCOMPARE(uitest::BytesOf(Stored()), uitest::BytesOf(before));
        // The item names no step, so the refused paste has left nothing to undo.
        QCOMPARE(MenuItem("Undo1")->text(), QStringLiteral("&Undo"));
        QCOMPARE(Shown(), QStringLiteral("1453 in 1453-1453"));
        // From one second earlier it fits exactly.
        Key(Qt::Key_PageUp);
        Key(Qt::Key_V, Qt::ControlModifier);
        // 1452 + 4 - 1 = 1455, so the block ends exactly on the last second.
        QCOMPARE(Shown(), QStringLiteral("1452 in 1452-1455"));
    }

    // Paste Repeatedly lays the block end to end from the first selected
    // second, the last copy cut where the range ends.
    void pasteRepeatedlyRepeatsTheBlock() {
        const scene::FrameBuffer source = Patterned();
        // The block is seconds 2 to 4, three seconds long, to be laid over the eight seconds 10 to
        // 17.
        clipboard = QString::fromStdString(scene::SecondsAsText(source, 2, 4));
        // The dialog offers to fill through the last selected second.
        Run(QStringLiteral("sel:10-17"));
        int lowest = 0, offered = 0;
        uitest::WhenModal<SecondDialog>([&](SecondDialog *dialog) {
            lowest = dialog->SecondBox->minimum();
            offered = dialog->SecondBox->value();
            QTest::keyClick(dialog->SecondBox, Qt::Key_Return);
        });
        Key(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
        // The lowest second on offer is the one after the first selected second, 10.
        QCOMPARE(lowest, 11);
        QCOMPARE(offered, 17);
        const scene::FrameBuffer after = Stored();
        // The remainder picks the source second: 10, 11 and 12 take 2, 3 and 4, 13 starts again at
        // 2, and the third copy stops at 17 with source second 3. Its last second, 4, is cut off.
        for (int second = 10; second <= 17; ++second)
            QVERIFY2(SameOutputs(after, second, source, 2 + (second - 10) % 3), qPrintable(QString::number(second)));
        // Second 18 must still equal that of an empty scene, which shows that the cut copy did not
        // run past the range.
        QVERIFY(SameOutputs(after, 18, scene::FrameBuffer(), 18));
        QCOMPARE(Shown(), QStringLiteral("10 in 10-17"));
        QCOMPARE(MenuItem("Undo1")->text(), QStringLiteral("&Undo Paste Repeatedly"));
    }

    void fadeAndPulseStartOnTheSelection() {
        Run(QStringLiteral("sel:5-12"));
        // The zeros differ from every expected value, so the comparison fails if the dialog never
        // opened.
        int fadeFrom = 0, fadeTo = 0, toSlot = 0;
        uitest::WhenModal<FadeDialog>([&](FadeDialog *dialog) {
            fadeFrom = dialog->FromSecondBox->value();
            fadeTo = dialog->ToSecondBox->value();
            toSlot = dialog->ToSlotBox->value();
            dialog->reject();
        });
        Key(Qt::Key_F, Qt::ControlModifier);
        // The fade ends on slot 30, the last one of second 12, so it covers that second whole.
        QCOMPARE((QList<int>{fadeFrom, fadeTo, toSlot}), (QList<int>{5, 12, 30}));

        form->UseTimingMarks({{"1.000000", FrameOf(1, 1), ""}});
        // Opens the pulse dialog, notes its two seconds and rejects it. Key returns only after the
        // handler has run, so the list is filled by the time it is returned.
        const auto pulseSeconds = [this] {
            QList<int> seconds;
            uitest::WhenModal<PulseDialog>([&seconds](PulseDialog *dialog) {
                seconds = {dialog->FromSecondBox->value(), dialog->ToSecondBox->value()};
                dialog->reject();
            });
            Key(Qt::Key_B, Qt::ControlModifier);
            return seconds;
        };
        QCOMPARE(pulseSeconds(), (QList<int>{5, 12}));
        Key(Qt::Key_PageDown);
        // With one second selected the pulse dialog offers the whole range, 1 to 1455, and not
        // just the visible second.
        QCOMPARE(pulseSeconds(), (QList<int>{1, 1455}));
    }

    // The next and previous timing mark end a selection as every move does.
    void timingMarkKeysEndTheSelection() {
        // The marks are handed over with the later one first, so the keys must go by the marks'
        // times and not by their order in the list.
        form->UseTimingMarks({{"9.000000", FrameOf(9, 1), ""}, {"2.000000", FrameOf(2, 1), ""}});
        Run(QStringLiteral("go:4 S> S>"));
        Key(Qt::Key_Right, Qt::ControlModifier);
        QCOMPARE(Shown(), QStringLiteral("9 in 9-9"));
        // From 9 this selects 7-9 with 7 visible. The previous mark before 7 is second 2.
        Run(QStringLiteral("S< S<"));
        Key(Qt::Key_Left, Qt::ControlModifier);
        QCOMPARE(Shown(), QStringLiteral("2 in 2-2"));
    }

    // The selected seconds' white turns light grey in the overview; every
    // other colour, and a selection of one second, leave it as it was.
    void theOverviewShadesTheSelectedSeconds() {
        form->Buffer.Frame(FrameOf(7, 1)).OutputBits = 0x01;
        form->Buffer.Frame(FrameOf(40, 1)).OutputBits = 0x01;
        Key(Qt::Key_PageDown);
        Key(Qt::Key_PageUp);
        // Taken with second 1 alone selected, as the picture without shading that both later grabs
        // are compared with.
        const QImage plain = form->OverviewPanel->grab().toImage();
        Run(QStringLiteral("go:5 S> S> S> S> S>"));
        const QImage shaded = form->OverviewPanel->grab().toImage();
        const scene::OverviewScale &scale = form->OverviewPanel->Overview().Scale();
        // The end column is exclusive, as the loop below shows.
        const scene::ColumnRange selected = scale.ColumnsOfSeconds(5, 10);
        const QRgb grey = look::SelectedWhite.rgb();
        // Counts the white pixels found; without it the loop would also pass if the strip had no
        // white there to shade.
        int greyed = 0;
        // Inside the outline of the visible second and its edges.
        for (int x = selected.first; x < selected.end; ++x)
            for (int y = 1; y < plain.height() - 1; ++y) {
                // The masks drop the alpha byte, so only red, green and blue are compared.
                const QRgb before = plain.pixel(x, y) & 0xFFFFFF, after = shaded.pixel(x, y) & 0xFFFFFF;
                // Second 10 is the visible one, and its outline changes pixels for another reason
                // than the selection. Its columns and the one just before them are left out.
                if (x >= scale.ColumnsOfSeconds(10, 10).first - 1)
                    continue;
                if (before == (look::White.rgb() & 0xFFFFFF)) {
                    QCOMPARE(after, grey & 0xFFFFFF);
                    ++greyed;
                } else {
                    QCOMPARE(after, before);
                }
            }
        QVERIFY(greyed > 0);
        // The first column of second 7 keeps output 1's blue.
        const int blueColumn = scale.ColumnOfFrame(FrameOf(7, 1));
        QVERIFY(shaded.pixelColor(blueColumn, shaded.height() / 2).blue() > 0);
        // Stretches to second 2 and back, so the selection is one second again, though it was
        // reached with Shift. The strip must then match the first picture pixel for pixel.
        Run(QStringLiteral("Home S> S<"));
        QCOMPARE(Shown(), QStringLiteral("1 in 1-1"));
        QCOMPARE(form->OverviewPanel->grab().toImage(), plain);
    }

    // A click or a Shift+click that changes the span ends on the second that
    // was under the pointer when it was pressed, not on the one under it
    // once the strip was drawn to the new span.
    void aClickThatRescalesTheOverviewKeepsItsSecond_data() {
        QTest::addColumn<QString>("select");
        QTest::addColumn<int>("pointed");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<QString>("shown");
        // Second 65 makes the strip span 120 seconds, and second 49 alone needs only 60. On an
        // even scale the pixel pressed for 49 would lie near second 25 after that change, so
        // looking the second up again would give a wrong one.
        QTest::newRow("a click ends a selection past the minute") << "go:55 sel:55-65" << 49 << false << "49 in 49-49";
        // The selection 59-61 spans 120 seconds, and 30-59 fits into 60.
        QTest::newRow("a Shift+click shrinks it below the minute") << "go:59 S> S>" << 30 << true << "30 in 30-59";
        // Second 57 lies in the first minute, but the selection still ends at 100, so the span
        // after the release is 120.
        QTest::newRow("a Shift+click from a later minute") << "go:100" << 57 << true << "57 in 57-100";
    }
    void aClickThatRescalesTheOverviewKeepsItsSecond() {
        QFETCH(QString, select);
        QFETCH(int, pointed);
        QFETCH(bool, shift);
        QFETCH(QString, shown);
        Run(select);
        // Worked out once, before the press. Asking InOverview again later would follow the new
        // scale and hide the very fault this test looks for.
        const QPoint at = uitest::InWindow(form->OverviewPanel, InOverview(pointed));
        QWindow *window = form->windowHandle();
        const Qt::KeyboardModifiers modifiers = shift ? Qt::ShiftModifier : Qt::NoModifier;
        QTest::mousePress(window, Qt::LeftButton, modifiers, at);
        // Moves one pixel down with the button held. The column stays the same, so this move must
        // not turn the click into a choice of another second.
        QTest::mouseMove(window, at + QPoint(0, 1));
        QTest::mouseRelease(window, Qt::LeftButton, modifiers, at);
        QCOMPARE(Shown(), shown);
        // Once released, the span is the selection's again.
        QCOMPARE(form->OverviewPanel->Overview().Scale().span, scene::OverviewSpan(form->Selection().last));
    }

    // The span reaches the last selected second, rounded up to a minute, and
    // then the visible second alone.
    void theOverviewSpansTheSelection() {
        QCOMPARE(form->OverviewPanel->Overview().Scale().span, 60);
        SelectSeconds(100, 130);
        // 130 rounded up to whole minutes is 180.
        QCOMPARE(form->OverviewPanel->Overview().Scale().span, 180);
        // Select Seconds left 100 visible, so this goes to 101 alone, which needs 120.
        Key(Qt::Key_PageDown);
        QCOMPARE(form->OverviewPanel->Overview().Scale().span, 120);
        Key(Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(form->OverviewPanel->Overview().Scale().span, 60);
    }
};

// Supplies main with a QApplication, which the widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(SelectionTest)
#include "SelectionTest.moc"
