// The Edit menu's commands on seconds, driven by their keys as a user
// drives them, with the clipboard through the window's seam.
#include "MainUnit.h"
#include "UiTestSupport.h"
#include "scene/SecondsText.h"
#include "ui/dialogs/FadeDialog.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/dialogs/SecondDialog.h"
#include "ui/support/ApplicationTitle.h"
#include "ui/support/WindowLook.h"
#include "ui/view/SpotPanel.h"
#include "ui/widgets/NumberBox.h"

#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QtTest>

#include <functional>
#include <memory>

using scene::FrameOf;

namespace {

// Thirty lines of a chase: output 1 on in odd slots, output 8 in even ones,
// output 3 rising with the slot and output 4 at 200, separated by separator.
QString Chase(const QString &separator, const QString &lineEnd, bool header) {
    QStringList lines;
    if (header)
        lines << QStringList{"slot", "out1", "out2", "out3", "out4", "out5", "out6", "out7", "out8"}.join(separator);
    // With commas, slot 7 gives "7,1,0,28,200,0,0,0,0" and slot 30 gives "30,0,0,120,200,0,0,0,1".
    // Output 3 differs in every slot, so a line that lands in the wrong slot is noticed.
    for (int slot = 1; slot <= 30; ++slot)
        lines << QStringList{QString::number(slot),
                             slot % 2 ? "1" : "0",
                             "0",
                             QString::number(slot * 4),
                             "200",
                             "0",
                             "0",
                             "0",
                             slot % 2 ? "0" : "1"}
                     .join(separator);
    // The last line is ended too, so splitting the text at its line ends gives one empty piece
    // after slot 30.
    return lines.join(lineEnd) + lineEnd;
}

} // namespace

// Most tests follow one pattern: put a scene into the window's Buffer, show a second, keep a copy
// of the stored scene, send the command's key, then compare the new stored scene, the colours and
// captions of the spots and the text of the Undo item. That text names the step a command
// recorded, and plain "&Undo" means there is none. Commands that open a dialog need their handler
// set up with WhenModal before the key is sent, since the key does not return while the dialog is
// open.
class EditCommandsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TMainForm> form;
    QString clipboard; // what the window's clipboard holds

    SpotPanel *Spot(int row, int slot) const { return uitest::SpotOf(*form, row, slot); }
    QAction *MenuItem(const char *name) const { return form->findChild<QAction *>(QString::fromLatin1(name)); }
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        uitest::ShortcutKey(form.get(), key, modifiers);
    }
    // Goes to a second as a user does, with Go to Second.
    void Show(int second) {
        uitest::GoToSecond(*form, second);
        // A failed check in a helper returns from the helper alone. The test counts as failed, but
        // the caller's next lines still run.
        QCOMPARE(form->CurrentSecond, second);
    }
    // The scene is returned by value, so a copy taken before a command stays as it was and can be
    // compared with one taken after it.
    scene::FrameBuffer Stored() const { return uitest::StoredScene(*form); }
    void ExpectChaseIn(const scene::FrameBuffer &scene, int second) {
        for (int slot = 1; slot <= 30; ++slot) {
            const scene::FrameRecord &record = scene.Frame(FrameOf(second, slot));
            // The mask 0xF3 keeps the bits of the six switched outputs and drops bits 2 and 3, so
            // a frame that carries the end of scene mark still matches. Odd slots must have just
            // output 1 on (0x01), even ones just output 8 (0x80).
            QCOMPARE(record.OutputBits & 0xF3, slot % 2 ? 0x01 : 0x80);
            // Cast to int because QCOMPARE wants both sides of one type, and so that a failure
            // prints a number.
            QCOMPARE(int(record.Out3Level), slot * 4);
            QCOMPARE(int(record.Out4Level), 200);
        }
    }
    // Runs an Edit command and returns the text of the message box it showed, if any.
    QString MessageOf(const std::function<void()> &command) {
        QString shown;
        // Set up before the command runs, because the message box keeps the command from returning
        // until it is accepted here. Title and text are joined so that one comparison covers both;
        // with no box the result stays empty.
        uitest::WhenModal<QMessageBox>([&shown](QMessageBox *box) {
            shown = box->windowTitle() + QStringLiteral(" | ") + box->text();
            box->accept();
        });
        command();
        QTest::qWait(20);
        return shown;
    }

private slots:
    void initTestCase() { KeepSettingsReadOnly(); }
    void init() {
        form = std::make_unique<TMainForm>();
        form->SpotMoveWait = 0;
        // The window reads and writes the clipboard through these two functions, so tests neither
        // depend on the desktop's clipboard nor change it. They refer to a member of the test
        // object, which outlives every form.
        form->Clipboard = {[this] { return clipboard; }, [this](const QString &text) { clipboard = text; }};
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // Qt gives a window's shortcuts only to the active window, so without this the keys the
        // tests send could miss their commands.
        QApplication::setActiveWindow(form.get());
        // The form is new for each test, but the test object is shared by all of them, so its text
        // has to be emptied by hand.
        clipboard.clear();
    }
    void cleanup() { form.reset(); }

    // Copy takes the spots as they would be stored, edits not yet stored included.
    void copyPutsTheVisibleSecondAsTabSeparatedText() {
        // The three values are the output bits, the level of output 3 and the level of output 4.
        // They are written before Show, so that the spots take them up when second 4 is shown.
        form->Buffer.Frame(FrameOf(4, 1)) = {0x01 | scene::EndOfSceneBits, 90, 0};
        form->Buffer.Frame(FrameOf(4, 30)).Out4Level = 255;
        Show(4);
        uitest::Click(Spot(8, 1));
        Key(Qt::Key_C, Qt::ControlModifier);
        const QStringList lines = clipboard.split(QLatin1Char('\n'));
        // The header, thirty slots and the empty piece after the last line end make 32.
        QCOMPARE(lines.size(), 32);
        QCOMPARE(lines[0], QStringLiteral("slot\tout1\tout2\tout3\tout4\tout5\tout6\tout7\tout8"));
        // The 90 was in the Buffer, and the 1 in the last column is the click on output 8. The
        // mark set on this frame has no column, so copying leaves it out.
        QCOMPARE(lines[1], QStringLiteral("1\t1\t0\t90\t0\t0\t0\t0\t1"));
        QCOMPARE(lines[2], QStringLiteral("2\t0\t0\t0\t0\t0\t0\t0\t0"));
        QCOMPARE(lines[30], QStringLiteral("30\t0\t0\t0\t255\t0\t0\t0\t0"));
        QCOMPARE(lines[31], QString());
        // Copying changes nothing in the scene, so the click is still the step to undo.
        QCOMPARE(MenuItem("Undo1")->text(), QStringLiteral("&Undo Click"));
    }

    // The system clipboard carries the same text to and from other programs.
    void theSystemClipboardCarriesTheText() {
        // Replaces the pair of functions set in init with those that reach the real clipboard.
        form->Clipboard = SystemClipboard();
        QGuiApplication::clipboard()->setText(Chase(QStringLiteral("\t"), QStringLiteral("\r\n"), false));
        Key(Qt::Key_V, Qt::ControlModifier);
        ExpectChaseIn(Stored(), 1);
        // Moves on to second 2, which is empty. The text pasted before had no header, so finding
        // one on the clipboard afterwards shows that the copy got there.
        Key(Qt::Key_PageDown);
        Key(Qt::Key_C, Qt::ControlModifier);
        QVERIFY(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("slot\tout1\t")));
    }

    void pasteReplacesTheOutputsAndKeepsTheMark_data() {
        // The rows cover commas and tabs, both kinds of line end, and text with and without the
        // header line.
        QTest::addColumn<QString>("text");
        QTest::newRow("as copied") << Chase(QStringLiteral(","), QStringLiteral("\n"), true);
        QTest::newRow("from a spreadsheet") << Chase(QStringLiteral("\t"), QStringLiteral("\r\n"), true);
        QTest::newRow("no header") << Chase(QStringLiteral(","), QStringLiteral("\n"), false);
    }
    void pasteReplacesTheOutputsAndKeepsTheMark() {
        QFETCH(QString, text);
        // The mark has no place in the pasted text, so it has to survive the paste. Slot 8 starts
        // with all six switched outputs on and both levels at 1; the paste must replace these with
        // 0x80, 32 and 200, not merge the two.
        form->Buffer.MarkEndOfScene(2, 7);
        form->Buffer.Frame(FrameOf(2, 8)) = {0xF3, 1, 1};
        Show(2);
        const scene::FrameBuffer before = Stored();
        clipboard = text;
        Key(Qt::Key_V, Qt::ControlModifier);
        const scene::FrameBuffer after = Stored();
        ExpectChaseIn(after, 2);
        QVERIFY(after.IsMarked(FrameOf(2, 7)));
        QCOMPARE(Spot(1, 1)->Color(), look::Blue);
        // Slot 30 of the chase holds 30 * 4 = 120 for output 3.
        QCOMPARE(Spot(3, 30)->Caption(), QStringLiteral("120"));
        QCOMPARE(Spot(8, 1)->Color(), look::White);
        QCOMPARE(MenuItem("Undo1")->text(), QStringLiteral("&Undo Paste Second"));
        Key(Qt::Key_Z, Qt::ControlModifier);
        // The whole scene is compared byte for byte, so undo must also bring back the mark and the
        // old contents of slot 8.
        QCOMPARE(uitest::BytesOf(Stored()), uitest::BytesOf(before));
        QCOMPARE(Spot(1, 1)->Color(), look::White);
    }

    void aClipboardWithoutASecondChangesNothing_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("repeatedly");
        const QString chase = Chase(QStringLiteral(","), QStringLiteral("\n"), true);
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("prose") << QStringLiteral("Lights up on the chorus") << false;
        // The last "30," in the text starts the line of slot 30, so cutting there leaves the
        // header and 29 whole lines.
        QTest::newRow("a slot missing") << chase.left(chase.lastIndexOf(QLatin1String("30,"))) << false;
        // 256 is the first value that does not fit in a byte. The replacement works on a copy, as
        // replace changes the string it is called on and the next rows share nothing with this
        // one.
        QTest::newRow("a level above 255")
            << QString(chase).replace(QStringLiteral(",200,"), QStringLiteral(",256,")) << false;
        QTest::newRow("prose, repeatedly") << QStringLiteral("Lights up on the chorus") << true;
    }
    void aClipboardWithoutASecondChangesNothing() {
        QFETCH(QString, text);
        QFETCH(bool, repeatedly);
        uitest::Click(Spot(5, 5)); // an edit of the spots that must survive
        const scene::FrameBuffer before = Stored();
        clipboard = text;
        const QString shown = MessageOf([&] {
            if (repeatedly)
                Key(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
            else
                Key(Qt::Key_V, Qt::ControlModifier);
        });
        QCOMPARE(shown, ApplicationTitle() + QStringLiteral(" | The clipboard holds no second of a scene."));
        // Equal bytes show that a refused text is not pasted in part, even when its first 29 slots
        // are good.
        QCOMPARE(uitest::BytesOf(Stored()), uitest::BytesOf(before));
        QCOMPARE(Spot(5, 5)->Color(), look::Blue);
        QCOMPARE(MenuItem("Undo1")->text(), QStringLiteral("&Undo Click"));
        // Only the click counts as a step; a refused paste must not leave an empty one behind.
        QCOMPARE(form->History.StepCount(), std::size_t(1));
    }

    void pasteRepeatedlyFillsThroughTheChosenSecond_data() {
        QTest::addColumn<int>("visible");
        // 0 means that nothing is typed and the offered number is taken.
        QTest::addColumn<int>("typed");
        QTest::addColumn<bool>("cancel");
        // The last second that must hold the chase, counted from the visible one; 0 when the
        // dialog is cancelled and nothing is filled.
        QTest::addColumn<int>("filledThrough");
        QTest::newRow("three more") << 10 << 13 << false << 13;
        QTest::newRow("to the end") << 1450 << 1455 << false << 1455;
        QTest::newRow("next only, as offered") << 1454 << 0 << false << 1455;
        QTest::newRow("cancelled") << 10 << 13 << true << 0;
        // A number below the range may be the start of one in it; Enter
        // leaves the dialog open on it instead of taking another number.
        QTest::newRow("below the range, Enter, then in it") << 100 << 5 << false << 103;
    }
    void pasteRepeatedlyFillsThroughTheChosenSecond() {
        QFETCH(int, visible);
        QFETCH(int, typed);
        QFETCH(bool, cancel);
        QFETCH(int, filledThrough);
        Show(visible);
        clipboard = Chase(QStringLiteral(","), QStringLiteral("\n"), true);
        // The handler only notes what it sees, and the checks follow once the dialog is closed,
        // because a failed check inside the handler would leave only the handler. The flag asked
        // tells a dialog that never opened from one that offered wrong numbers.
        int lowest = 0, highest = 0, offered = 0;
        bool asked = false;
        bool stayedOpen = true;
        uitest::WhenModal<SecondDialog>([&](SecondDialog *dialog) {
            asked = true;
            lowest = dialog->SecondBox->minimum();
            highest = dialog->SecondBox->maximum();
            offered = dialog->SecondBox->value();
            if (typed)
                QTest::keyClicks(dialog->SecondBox, QString::number(typed));
            // True only for the row that types 5 on second 100, where the range starts at 101.
            if (typed && typed <= visible) {
                QTest::keyClick(dialog->SecondBox, Qt::Key_Return);
                // Besides staying open, the box must have selected the refused number, so that the
                // next digits replace it: 103 and not 5103.
                stayedOpen = dialog->isVisible() &&
                             dialog->SecondBox->findChild<QLineEdit *>()->selectedText() == QString::number(typed);
                QTest::keyClicks(dialog->SecondBox, QString::number(filledThrough));
            }
            QTest::keyClick(dialog->SecondBox, cancel ? Qt::Key_Escape : Qt::Key_Return);
        });
        Key(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(asked);
        QVERIFY2(stayedOpen, "Enter on a number below the range closed the dialog");
        QCOMPARE(lowest, visible + 1);
        QCOMPARE(highest, 1455);
        QCOMPARE(offered, visible + 1);
        const scene::FrameBuffer after = Stored();
        // Looks one second beyond each end of the fill. From 10 through 13 it checks seconds 9 to
        // 14, of which 10 to 13 must be filled, the visible one included. When cancelled on 10 it
        // checks 9 to 11 and expects none. The upper bound stops at 1455, the last second.
        for (int second = visible - 1; second <= std::min(1455, std::max(filledThrough, visible) + 1); ++second) {
            const bool filled = second >= visible && second <= filledThrough;
            // Slot 1 of the chase has output 1 alone on, so 0x01 there tells a filled second from
            // an empty one.
            QCOMPARE(after.Frame(FrameOf(second, 1)).OutputBits == 0x01, filled);
        }
        QCOMPARE(form->CurrentSecond, visible);
        QCOMPARE(MenuItem("Undo1")->text(),
                 cancel ? QStringLiteral("&Undo") : QStringLiteral("&Undo Paste Repeatedly"));
    }

    // A number typed beyond a box's range stays as typed and is refused as
    // one below it is: neither Enter, nor OK, nor moving on with Tab takes a
    // number cut to fit, and the box says its range. Once corrected, the
    // typed number is taken. A step of the arrows starts from the end of the
    // range nearest to the typed number, not from a cut one.
    void aNumberBeyondItsRangeIsRefusedAsTyped_data() {
        QTest::addColumn<int>("key"); // with Ctrl, and Shift for Paste Repeatedly
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("finish"); // "Enter", "OK", "Tab, Enter" or "Up"
        QTest::addColumn<QString>("range");
        QTest::addColumn<int>("corrected"); // typed after the refusal; 0: Enter alone
        QTest::addColumn<int>("taken");
        // The key decides which dialog opens, and so which of the checks at the end of the test
        // applies.
        const int goTo = Qt::Key_G, pasteRepeatedly = Qt::Key_V, fade = Qt::Key_F;
        QTest::newRow("Go to Second 1456, Enter") << goTo << "SecondBox"
                                                  << "1456"
                                                  << "Enter"
                                                  << "1 to 1455" << 145 << 145;
        QTest::newRow("Go to Second 99999, OK") << goTo << "SecondBox"
                                                << "99999"
                                                << "OK"
                                                << "1 to 1455" << 999 << 999;
        QTest::newRow("Go to Second 14.5, Enter") << goTo << "SecondBox"
                                                  << "14.5"
                                                  << "Enter"
                                                  << "1 to 1455" << 14 << 14;
        // With 0 as the correction, the arrow does the correcting: Up from 1500 goes to the
        // nearest end, 1455, and Enter takes that.
        QTest::newRow("Go to Second 1500, Up") << goTo << "SecondBox"
                                               << "1500"
                                               << "Up"
                                               << "1 to 1455" << 0 << 1455;
        // The test stands on second 10, so the range to paste through starts at 11.
        QTest::newRow("Paste Repeatedly 1500, Enter") << pasteRepeatedly << "SecondBox"
                                                      << "1500"
                                                      << "Enter"
                                                      << "11 to 1455" << 15 << 15;
        // Below the range the nearest end is the lower one, so Down from 5 gives 11.
        QTest::newRow("Paste Repeatedly 5, Down") << pasteRepeatedly << "SecondBox"
                                                  << "5"
                                                  << "Down"
                                                  << "11 to 1455" << 0 << 11;
        QTest::newRow("Fade to level 200, Enter") << fade << "ToLevelBox"
                                                  << "200"
                                                  << "Enter"
                                                  << "0 to 127" << 20 << 20;
        QTest::newRow("Fade to level 200, OK") << fade << "ToLevelBox"
                                               << "200"
                                               << "OK"
                                               << "0 to 127" << 20 << 20;
        QTest::newRow("Fade from level 200, Tab, Enter") << fade << "FromLevelBox"
                                                         << "200"
                                                         << "Tab, Enter"
                                                         << "0 to 127" << 20 << 20;
        QTest::newRow("Fade from slot 31, Enter") << fade << "FromSlotBox"
                                                  << "31"
                                                  << "Enter"
                                                  << "1 to 30" << 3 << 3;
        // The minus sign must stay in the box as well, so that the refused text is "-5" and not 5,
        // which would be in range.
        QTest::newRow("Fade from level -5, OK") << fade << "FromLevelBox"
                                                << "-5"
                                                << "OK"
                                                << "0 to 127" << 5 << 5;
    }
    void aNumberBeyondItsRangeIsRefusedAsTyped() {
        QFETCH(int, key);
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, finish);
        QFETCH(QString, range);
        QFETCH(int, corrected);
        QFETCH(int, taken);
        Show(10);
        clipboard = Chase(QStringLiteral(","), QStringLiteral("\n"), true);
        QString state, told;
        // QDialog fits all three dialogs; the box to test is then found by its object name.
        uitest::WhenModal<QDialog>([&](QDialog *dialog) {
            QVERIFY(QTest::qWaitForWindowActive(dialog));
            auto *number = dialog->findChild<NumberBox *>(box);
            QVERIFY(number);
            // The range is told in three places: the tooltip, the description of the box and that
            // of the line edit inside it. All three must say the same.
            told = number->toolTip() + QStringLiteral(" | ") + number->accessibleDescription() + QStringLiteral(" | ") +
                   number->lineEdit()->accessibleDescription();
            number->setFocus();
            // With everything selected, the typed text replaces the number offered instead of
            // being added to it.
            number->selectAll();
            QTest::keyClicks(number, typed);
            if (finish == QLatin1String("OK")) {
                uitest::Click(dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok));
            } else if (finish == QLatin1String("Tab, Enter")) {
                QTest::keyClick(number, Qt::Key_Tab);
                // Enter goes to whatever has the focus after Tab. If Tab had left the box, another
                // widget would get the key and the state noted below would say so.
                QTest::keyClick(dialog->focusWidget(), Qt::Key_Return);
            } else if (finish == QLatin1String("Up") || finish == QLatin1String("Down")) {
                // The first Enter must be refused and leave the dialog open. The arrow then steps
                // to the end of the range, and the second Enter takes that number.
                QTest::keyClick(number, Qt::Key_Return);
                QTest::keyClick(number, finish == QLatin1String("Up") ? Qt::Key_Up : Qt::Key_Down);
                QTest::keyClick(number, Qt::Key_Return);
                state = QStringLiteral("took %1").arg(number->text());
                // Closes a dialog that is still open, so that the key which opened it can return
                // and the test can fail on its comparison instead of hanging.
                if (dialog->isVisible())
                    dialog->reject();
                return;
            } else {
                QTest::keyClick(number, Qt::Key_Return);
            }
            // Noted before the correction is typed, as that changes all of it. For the first row
            // it reads: open 1, focus on SecondBox, text "1456", selected "1456".
            state = QStringLiteral("open %1, focus on %2, text \"%3\", selected \"%4\"")
                        .arg(dialog->isVisible())
                        .arg(dialog->focusWidget() == number ? box : QStringLiteral("another"))
                        .arg(number->text(), number->lineEdit()->selectedText());
            // The refused text is still selected, so these digits replace it.
            QTest::keyClicks(number, QString::number(corrected));
            QTest::keyClick(number, Qt::Key_Return);
        });
        const Qt::KeyboardModifiers shift = key == Qt::Key_V ? Qt::ShiftModifier : Qt::NoModifier;
        Key(key, Qt::ControlModifier | shift);
        QCOMPARE(state, corrected ? QStringLiteral("open 1, focus on %1, text \"%2\", selected \"%2\"").arg(box, typed)
                                  : QStringLiteral("took %1").arg(taken));
        // %1 stands three times, so one range fills all three places.
        QCOMPARE(told, QStringLiteral("%1 | %1 | %1").arg(range));
        const scene::FrameBuffer after = Stored();
        if (key == Qt::Key_G) {
            QCOMPARE(form->CurrentSecond, taken);
        } else if (key == Qt::Key_V) {
            QCOMPARE(after.Frame(FrameOf(taken, 1)).OutputBits, 0x01);
            // The second after the last one filled must be empty. With 1500 corrected to 15,
            // second 15 holds the chase and 16 does not.
            QCOMPARE(after.Frame(FrameOf(taken + 1, 1)).OutputBits, 0x00);
        } else if (box == QLatin1String("ToLevelBox")) {
            // The fade dialog starts with output 3 running from slot 1 to slot 30 of the visible
            // second, so the To level ends up in slot 30.
            QCOMPARE(int(after.Level(FrameOf(10, 30), 3)), taken);
        } else if (box == QLatin1String("FromSlotBox")) {
            // With the fade starting at slot 3, slot 2 must stay at 0, while slot 30 still gets
            // the offered end level of 127.
            QCOMPARE(int(after.Level(FrameOf(10, taken - 1), 3)), 0);
            QCOMPARE(int(after.Level(FrameOf(10, 30), 3)), 127);
        } else {
            // The From level belongs to the first frame of the fade, slot 1.
            QCOMPARE(int(after.Level(FrameOf(10, 1), 3)), taken);
        }
    }

    void pasteRepeatedlyRestsOnTheLastSecond() {
        clipboard = Chase(QStringLiteral(","), QStringLiteral("\n"), true);
        QVERIFY(MenuItem("PasteRepeatedly1")->isEnabled());
        // No second follows 1455, so there is nothing to paste through and the command has to be
        // disabled.
        Show(1455);
        QVERIFY(!MenuItem("PasteRepeatedly1")->isEnabled());
        {
            // Lives in a block of its own, so that it watches only while the key is tried. The
            // wait gives a dialog time to appear before Seen is asked.
            uitest::UnexpectedDialogs dialogs;
            Key(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
            QTest::qWait(30);
            QVERIFY(!dialogs.Seen());
        }
        Key(Qt::Key_PageDown); // wraps round to second 1
        QVERIFY(MenuItem("PasteRepeatedly1")->isEnabled());
    }

    // Cut, Clear, Insert and Delete act on the second as the spots show it.
    void clearInsertAndDeleteTakeTheSpotsFirst_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("step");
        QTest::newRow("cut") << int(Qt::Key_X) << int(Qt::ControlModifier) << "Cut Second";
        QTest::newRow("clear") << int(Qt::Key_Delete) << int(Qt::NoModifier) << "Clear Second";
        QTest::newRow("insert") << int(Qt::Key_I) << int(Qt::ControlModifier) << "Insert Second";
        QTest::newRow("delete") << int(Qt::Key_Delete) << int(Qt::ControlModifier) << "Delete Second";
    }
    void clearInsertAndDeleteTakeTheSpotsFirst() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, step);
        // Each value shows where its frame ends up. Second 5 has output 6, a level and the mark in
        // slot 2, second 6 has output 7 in slot 3, and the last frame of the scene has output 2.
        form->Buffer.Frame(FrameOf(5, 2)) = {0x20 | scene::EndOfSceneBits, 0, 77};
        form->Buffer.Frame(FrameOf(6, 3)).OutputBits = 0x40;
        form->Buffer.Frame(FrameOf(1455, 30)).OutputBits = 0x02;
        form->Buffer.Frame(29).OutputBits = 0x10; // outside any second
        Show(5);
        uitest::Click(Spot(1, 9)); // not stored yet
        // This click must be part of what each command works on, of the copy kept in before, and
        // of what undo brings back.
        const scene::FrameBuffer before = Stored();
        Key(key, Qt::KeyboardModifiers(modifiers));
        const scene::FrameBuffer after = Stored();
        QCOMPARE(form->CurrentSecond, 5);
        QCOMPARE(after.Frame(29).OutputBits, 0x10);
        if (step == QLatin1String("Cut Second"))
            QCOMPARE(clipboard, QString::fromStdString(scene::SecondsAsText(before, 5, 5)));
        if (step == QLatin1String("Clear Second") || step == QLatin1String("Cut Second")) {
            // Exactly the mark remains: output 6, which shared the frame with it, is off. Clearing
            // also moves nothing, so second 6 keeps its output 7.
            QCOMPARE(after.Frame(FrameOf(5, 2)).OutputBits, scene::EndOfSceneBits);
            QCOMPARE(after.Frame(FrameOf(5, 2)).Out4Level, 0);
            QCOMPARE(after.Frame(FrameOf(5, 9)).OutputBits, 0);
            QCOMPARE(after.Frame(FrameOf(6, 3)).OutputBits, 0x40);
        } else if (step == QLatin1String("Insert Second")) {
            for (int slot = 1; slot <= 30; ++slot)
                QCOMPARE(after.Frame(FrameOf(5, slot)).OutputBits, 0);
            // The old second 5 is now second 6, and the click not yet stored has moved along with
            // it.
            QCOMPARE(after.Frame(FrameOf(6, 9)).OutputBits, 0x01);
            QVERIFY(after.IsMarked(FrameOf(6, 2)));
            QCOMPARE(after.Frame(FrameOf(7, 3)).OutputBits, 0x40);
            // Output 2 in the last frame had nowhere to go: inserting pushes the old second 1455
            // out of the scene.
            QCOMPARE(after.Frame(FrameOf(1455, 30)).OutputBits, 0);
        } else {
            // The only mark was in the deleted second and goes with it; 0 means that no second is
            // marked.
            QCOMPARE(after.FirstMarkedSecond(), 0);
            QCOMPARE(after.Frame(FrameOf(5, 3)).OutputBits, 0x40);
            // Later seconds each move one down, so the last frame's output is now in second 1454
            // and second 1455 is left empty.
            QCOMPARE(after.Frame(FrameOf(1454, 30)).OutputBits, 0x02);
            QCOMPARE(after.Frame(FrameOf(1455, 30)).OutputBits, 0);
        }
        // The grid shows the result at once.
        for (int slot = 1; slot <= 30; ++slot)
            QCOMPARE(Spot(7, slot)->Color() == look::Blue, bool(after.Frame(FrameOf(5, slot)).OutputBits & 0x40));
        QCOMPARE(MenuItem("Undo1")->text(), QStringLiteral("&Undo ") + step);
        Key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(uitest::BytesOf(Stored()), uitest::BytesOf(before));
        // Undo must bring back the click on the grid too, not only in the stored scene.
        QCOMPARE(Spot(1, 9)->Color(), look::Blue);
        Key(Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(uitest::BytesOf(Stored()), uitest::BytesOf(after));
    }

    void fadeDialogStartsOnTheVisibleSecondAndTabsInReadingOrder() {
        Show(12);
        QStringList offered;
        QStringList tabOrder;
        uitest::WhenModal<FadeDialog>([&](FadeDialog *dialog) {
            // The focus is the dialog's once it is the active window.
            QVERIFY(QTest::qWaitForWindowActive(dialog));
            offered << dialog->OutputBox->currentText();
            // Value and range are put into one string, such as "12 (1-1455)", so that a single
            // list comparison checks all six boxes.
            for (QSpinBox *box : {dialog->FromSecondBox, dialog->FromSlotBox, dialog->FromLevelBox, dialog->ToSecondBox,
                                  dialog->ToSlotBox, dialog->ToLevelBox})
                offered << QStringLiteral("%1 (%2-%3)").arg(box->value()).arg(box->minimum()).arg(box->maximum());
            // The name is noted before Tab is pressed, so the nine rounds record the starting
            // widget and the eight after it.
            for (int press = 0; press < 9; ++press) {
                tabOrder << dialog->focusWidget()->objectName();
                QTest::keyClick(dialog->focusWidget(), Qt::Key_Tab);
            }
            dialog->reject();
        });
        Key(Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(offered,
                 (QStringList{"3", "12 (1-1455)", "1 (1-30)", "0 (0-127)", "12 (1-1455)", "30 (1-30)", "127 (0-127)"}));
        QCOMPARE(tabOrder, (QStringList{"OutputBox", "FromSecondBox", "FromSlotBox", "FromLevelBox", "ToSecondBox",
                                        "ToSlotBox", "ToLevelBox", "OkButton", "CancelButton"}));
        // The dialog was rejected, so there must be no step to undo.
        QCOMPARE(MenuItem("Undo1")->text(), QStringLiteral("&Undo"));
    }

    // An emptied box holds no level: Enter leaves the dialog open on it,
    // and so does OK after the box was left empty.
    void fadeWaitsForEveryBoxToHoldANumber_data() {
        QTest::addColumn<bool>("byMouse");
        QTest::newRow("Enter") << false;
        QTest::newRow("a click on OK") << true;
    }
    void fadeWaitsForEveryBoxToHoldANumber() {
        QFETCH(bool, byMouse);
        QString state;
        uitest::WhenModal<FadeDialog>([&](FadeDialog *dialog) {
            QVERIFY(QTest::qWaitForWindowActive(dialog));
            dialog->ToLevelBox->setFocus();
            dialog->ToLevelBox->selectAll();
            // Removes the selected number and leaves the box empty, which is not the same as 0.
            QTest::keyClick(dialog->ToLevelBox, Qt::Key_Backspace);
            if (byMouse)
                uitest::Click(dialog->OkButton);
            else
                QTest::keyClick(dialog->ToLevelBox, Qt::Key_Return);
            // Noted while the box is still empty. Typing 0 and pressing Enter afterwards closes
            // the dialog, without which the key that opened it would not return.
            state = QStringLiteral("visible %1, focus on %2, text \"%3\"")
                        .arg(dialog->isVisible())
                        .arg(dialog->focusWidget() ? dialog->focusWidget()->objectName() : QString())
                        .arg(dialog->ToLevelBox->text());
            QTest::keyClicks(dialog->ToLevelBox, QStringLiteral("0"));
            QTest::keyClick(dialog->ToLevelBox, Qt::Key_Return);
        });
        // WhenModal only sets up the handler, so the scene can still be prepared here before
        // Ctrl+F opens the dialog.
        form->Buffer.Frame(FrameOf(2, 30)).Out3Level = 99;
        Show(2);
        Key(Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(state, QStringLiteral("visible 1, focus on ToLevelBox, text \"\""));
        // The level was 99 and the dialog offers 127, so 0 can only come from the number typed
        // after the refusal.
        QCOMPARE(int(Stored().Level(FrameOf(2, 30), 3)), 0);
        QCOMPARE(MenuItem("Undo1")->text(), QStringLiteral("&Undo Fade"));
    }

    // Typed into the dialog as a user types: the values are read when OK is pressed.
    void fadeSetsTheLevelsOnTheLine() {
        Show(3);
        uitest::Click(Spot(2, 2)); // not stored yet
        // A level of output 3 in the middle of the line, to show that a fade of output 4 leaves
        // the other outputs alone.
        form->Buffer.Frame(FrameOf(4, 1)).Out3Level = 9;
        uitest::WhenModal<FadeDialog>([](FadeDialog *dialog) {
            // The list starts with output 3, so index 1 is output 4.
            dialog->OutputBox->setCurrentIndex(1);
            // The ends are typed with the later one first, from 4:02 at 100 to 3:29 at 0. The fade
            // must still put each level at its own end.
            const std::pair<QSpinBox *, int> typed[] = {{dialog->FromSecondBox, 4},  {dialog->FromSlotBox, 2},
                                                        {dialog->FromLevelBox, 100}, {dialog->ToSecondBox, 3},
                                                        {dialog->ToSlotBox, 29},     {dialog->ToLevelBox, 0}};
            for (const auto &[box, value] : typed) {
                box->selectAll();
                QTest::keyClicks(box, QString::number(value));
            }
            uitest::Click(dialog->OkButton);
        });
        Key(Qt::Key_F, Qt::ControlModifier);
        const scene::FrameBuffer after = Stored();
        // From 3:29 at 0 to 4:02 at 100, four frames: 0, 33.3, 66.7, 100.
        const int expected[] = {0, 33, 67, 100};
        // Frames of successive seconds adjoin, so adding 0 to 3 to the frame of 3:29 gives 3:29,
        // 3:30, 4:01 and 4:02.
        for (int step = 0; step < 4; ++step)
            QCOMPARE(int(after.Level(FrameOf(3, 29) + step, 4)), expected[step]);
        QCOMPARE(int(after.Level(FrameOf(3, 28), 4)), 0);
        QCOMPARE(int(after.Level(FrameOf(4, 1), 3)), 9);
        // The click on output 2 was not stored when the dialog opened, and the fade must not lose
        // it.
        QCOMPARE(after.Frame(FrameOf(3, 2)).OutputBits, 0x02);
        // Second 3 is still the visible one, so its slot 30 shows the second level on the line.
        QCOMPARE(Spot(4, 30)->Caption(), QStringLiteral("33"));
        QCOMPARE(Spot(4, 30)->Color(), look::Yellow);
        QCOMPARE(MenuItem("Undo1")->text(), QStringLiteral("&Undo Fade"));
    }
};

// Runs the slots in the order they are declared, with init and cleanup around each data row.
QTEST_MAIN(EditCommandsTest)
#include "EditCommandsTest.moc"
