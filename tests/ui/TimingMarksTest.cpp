// The Timing menu driven by its keys as a user drives it: marks imported
// through the file dialog, shown on the ruler and in the overview, stepped
// between, pulsed at, shifted and cleared.
#include "MainUnit.h"
#include "UiTestSupport.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/dialogs/PulseDialog.h"
#include "ui/dialogs/SecondDialog.h"
#include "ui/support/ApplicationTitle.h"
#include "ui/support/WindowLook.h"
#include "ui/view/OverviewStrip.h"
#include "ui/view/RulerPanel.h"
#include "ui/view/SpotPanel.h"
#include "ui/widgets/ClickableLabel.h"
#include "ui/widgets/NumberBox.h"

#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <sys/stat.h>

using scene::FrameOf;

namespace {

// Second 1 slot 2, second 2 slot 17 (twice, one labelled), second 40
// slot 1, and one before the scene's first second.
const char *const Labels = "1.000000\t1.000000\n"
                           "2.5\t2.5\t\n"
                           "2,5\t3.0\tVerse 1\n"
                           "\\  frequency line\n"
                           "39.966667 39.966667 Chorus, part 2\n"
                           "0.5\n";

} // namespace

// Qt Test runs init and cleanup around each test, so every test gets its own window and folder.
// Many tests import Labels, press the shortcuts and compare what the window then shows or stores.
// A dialog runs its modal loop inside the key press that opens it, so its handler has to be queued
// with WhenModal before the key is sent. What the handler saw is kept in locals and compared once
// the key press returns.
class TimingMarksTest : public QObject {
    Q_OBJECT

private:
    // init makes the folder before the form and cleanup destroys them the other way round, so
    // imported files exist for as long as the window does.
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<QTemporaryDir> folder;

    QAction *MenuItem(const char *name) const { return form->findChild<QAction *>(QString::fromLatin1(name)); }
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        uitest::ShortcutKey(form.get(), key, modifiers);
    }
    // Returns the full path of the new file, or an empty string if it could not be opened or
    // written whole. The text is written byte for byte, zero bytes and line ends included.
    QString Write(const QString &name, const QByteArray &text) {
        QFile file(folder->filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            return QString();
        return file.fileName();
    }
    // Imports a file with Ctrl+T and returns the message shown, if any.
    QString Import(const QString &path) {
        // Queued before the key is sent: Key does not return until the file dialog has closed, so
        // a handler set up after it would come too late.
        uitest::WhenModal<QFileDialog>([path](QFileDialog *dialog) { uitest::TypeIntoFileDialog(dialog, path); });
        QString shown;
        // The zero timer starts the second poll when events next run, which is inside the file
        // dialog's loop. That poll passes over the file dialog, because the cast to QMessageBox
        // fails, and waits for the message.
        QTimer::singleShot(0, [&shown] {
            uitest::WhenModal<QMessageBox>([&shown](QMessageBox *box) {
                shown = box->text();
                box->accept();
            });
        });
        Key(Qt::Key_T, Qt::ControlModifier);
        QTest::qWait(50);
        return shown;
    }
    QString Display() const { return form->FrameLabel->text(); }
    // The marked slots of the second on display as "2" or "2,17", and an empty string when there
    // are none. Slots count from 1, Marked() from 0.
    QString MarkedSlots() const {
        QStringList marked;
        for (int slot = 1; slot <= 30; ++slot)
            if (form->TimePanel->Marked()[std::size_t(slot - 1)])
                marked << QString::number(slot);
        return marked.join(QLatin1Char(','));
    }
    // Looks the label up by name, so a slot without a TimeLabel of that number gives null, which
    // the callers do not expect.
    ClickableLabel *RulerLabel(int slot) const {
        return qobject_cast<ClickableLabel *>(form->FindComponent(QStringLiteral("TimeLabel%1").arg(slot)));
    }
    // Includes spots clicked in the visible second that are not in Buffer yet, so comparisons
    // before and after a command also cover pending edits.
    scene::FrameBuffer Stored() const { return uitest::StoredScene(*form); }

private slots:
    void initTestCase() { KeepSettingsReadOnly(); }
    void init() {
        folder = std::make_unique<QTemporaryDir>();
        QVERIFY(folder->isValid());
        form = std::make_unique<TMainForm>();
        form->SpotMoveWait = 0;
        form->show();
        // Keys are sent to the native window and the panels are grabbed as pictures, so the window
        // has to be on screen before a test begins.
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QApplication::setActiveWindow(form.get());
    }
    void cleanup() {
        form.reset();
        folder.reset();
    }

    void startsWithoutMarksAndTheMenuWaits() {
        QCOMPARE(MenuItem("ImportTimingMarks1")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_T));
        QCOMPARE(MenuItem("NextTimingMark1")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Right));
        QCOMPARE(MenuItem("PreviousTimingMark1")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Left));
        QCOMPARE(MenuItem("PulseAtTimingMarks1")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_B));
        // These items act on existing marks, so they stay disabled until there are some. The
        // item's name is the failure message, which tells which pass of the loop failed.
        for (const char *item : {"NextTimingMark1", "PreviousTimingMark1", "PulseAtTimingMarks1", "ShiftTimingMarks1",
                                 "ClearTimingMarks1"})
            QVERIFY2(!MenuItem(item)->isEnabled(), item);
        QCOMPARE(MarkedSlots(), QString());
        // The shortcut of a disabled action does nothing. If Ctrl+B did open the dialog, this
        // guard would reject it from inside its modal loop, and the test would fail rather than
        // hang.
        uitest::UnexpectedDialogs dialogs;
        Key(Qt::Key_B, Qt::ControlModifier);
        Key(Qt::Key_Right, Qt::ControlModifier);
        // Several ticks of the guard's 5 ms timer, to catch a dialog that opens late.
        QTest::qWait(30);
        QVERIFY(!dialogs.Seen());
        QCOMPARE(Display(), QStringLiteral("00001"));
    }

    void importShowsMarksOnTheRulerAndInTheOverview() {
        const QString shown = Import(Write(QStringLiteral("song.txt"), Labels));
        // Of the six lines, the one starting with a backslash is no mark. The mark at 0.5 s is
        // counted among the five and reported, since scenes begin at second 1.
        QCOMPARE(shown, QStringLiteral("5 timing marks read; 1 lies outside the seconds of a scene and is not used."));
        // The unused mark is kept in the list too, so a later shift could bring it into the scene.
        QCOMPARE(form->TimingMarks.Marks().size(), std::size_t(5));
        // Only the marks of the second on display appear on the ruler: 1.0 s is second 1, slot 2.
        QCOMPARE(MarkedSlots(), QStringLiteral("2"));
        QCOMPARE(RulerLabel(2)->accessibleDescription(), QStringLiteral("Timing mark"));
        QCOMPARE(RulerLabel(3)->accessibleDescription(), QString());
        // Importing is no step of the history.
        QCOMPARE(MenuItem("Undo1")->text(), QStringLiteral("&Undo"));

        // The bar of slot 2, under the black mark line; none under slot 1.
        const QImage ruler = form->TimePanel->grab().toImage();
        // The grabbed picture is in device pixels, while the positions below are in widget
        // coordinates, so each is multiplied by the ratio.
        const qreal ratio = ruler.devicePixelRatio();
        const auto pixel = [&](int x, int y) { return ruler.pixelColor(int(x * ratio), int(y * ratio)); };
        // The bar covers x 26 to 49 and starts at y 19: both ends are green, x 20 and x 50 are
        // not, and neither is the row above it.
        for (int y = 19; y <= 21; ++y) {
            QCOMPARE(pixel(26, y), look::TimingMarkGreen);
            QCOMPARE(pixel(49, y), look::TimingMarkGreen);
            QCOMPARE(pixel(37, y), look::Black); // TimeMark2 drawn over it
            QVERIFY(pixel(20, y) != look::TimingMarkGreen);
            QVERIFY(pixel(50, y) != look::TimingMarkGreen);
        }
        QVERIFY(pixel(30, 18) != look::TimingMarkGreen);

        // In the overview's tick rows 1 to 4, where seconds 2 and 40 begin,
        // seen with the outline elsewhere.
        uitest::WhenModal<SecondDialog>([](SecondDialog *dialog) {
            dialog->SecondBox->setValue(20);
            dialog->accept();
        });
        Key(Qt::Key_G, Qt::ControlModifier);
        const QImage strip = form->OverviewPanel->grab().toImage();
        const scene::OverviewScale &scale = form->OverviewPanel->Overview().Scale();
        // Each mark is one column wide and four rows high: the fifth row and the next column must
        // not be green. The columns come from the strip's own scale, so the check holds whatever
        // width the overview has.
        for (int second : {2, 40}) {
            const int column = scale.ColumnsOfSeconds(second, second).first;
            for (int y = 1; y <= 4; ++y)
                QCOMPARE(strip.pixelColor(int(column * ratio), int(y * ratio)), look::TimingMarkGreen);
            QVERIFY(strip.pixelColor(int(column * ratio), int(5 * ratio)) != look::TimingMarkGreen);
            QVERIFY(strip.pixelColor(int((column + 1) * ratio), int(2 * ratio)) != look::TimingMarkGreen);
        }

        Key(Qt::Key_Home, Qt::ControlModifier);
        Key(Qt::Key_PageDown);
        QCOMPARE(MarkedSlots(), QStringLiteral("17"));
        // Two marks fall on this slot, the first without a label. The description takes the label
        // of the one that has it.
        QCOMPARE(RulerLabel(17)->accessibleDescription(), QStringLiteral("Timing mark: Verse 1"));
        // Slot 2 was described in second 1, so this shows that the description is cleared when the
        // second changes.
        QCOMPARE(RulerLabel(2)->accessibleDescription(), QString());
    }

    void nextAndPreviousMarkStepToMarkedSeconds() {
        Import(Write(QStringLiteral("song.txt"), Labels));
        // The spot is on in the grid but not yet in Buffer. The last check of this test finds it
        // there, so stepping to a mark must store the visible second first.
        uitest::Click(uitest::SpotOf(*form, 6, 4)); // stored as the window moves on
        QStringList visited;
        for (int press = 0; press < 4; ++press) {
            Key(Qt::Key_Right, Qt::ControlModifier);
            visited << Display();
        }
        for (int press = 0; press < 4; ++press) {
            Key(Qt::Key_Left, Qt::ControlModifier);
            visited << Display();
        }
        // Steps go from second to second, not from mark to mark. From second 1 the next is 2, then
        // 40, where further presses stay. Back again it is 2, then 1, and the mark at 0.5 s is
        // never a stop.
        QCOMPARE(visited, (QStringList{"00002", "00040", "00040", "00040", "00002", "00001", "00001", "00001"}));
        QVERIFY(form->Buffer.SwitchOn(FrameOf(1, 4), 6));
    }

    // A pulse typed into its dialog: outputs 1 and 3 take turns on every
    // mark, three frames each, output 3 at level 50.
    void pulseFromTheKeyboardIsOneStep() {
        Import(Write(QStringLiteral("song.txt"), Labels));
        // Slot 18 lies inside the pulse of output 3, slots 17 to 19, so the old level 9 has to
        // give way to 50.
        form->Buffer.Frame(FrameOf(2, 18)).Out3Level = 9;
        // Slot 3 lies inside the first pulse, slots 2 to 4, so the pulse also has to cope with a
        // frame that carries the end of the scene.
        form->Buffer.Frame(FrameOf(1, 3)).OutputBits = scene::EndOfSceneBits;
        uitest::Click(uitest::SpotOf(*form, 8, 30)); // not stored yet
        const scene::FrameBuffer before = Stored();
        QString order;
        uitest::WhenModal<PulseDialog>([&order](PulseDialog *dialog) {
            // A failed check in here leaves only the lambda, not the test. WhenModal then fails
            // the test and rejects the dialog after ten seconds.
            QVERIFY(QTest::qWaitForWindowActive(dialog));
            QWidget *field = dialog->focusWidget();
            // Walks once through the dialog with Tab and notes each field's name before leaving
            // it, which gives the tab order compared below.
            for (int press = 0; press < 8; ++press, field = dialog->focusWidget()) {
                order += field->objectName() + QLatin1Char(' ');
                QTest::keyClick(field, Qt::Key_Tab);
            }
            dialog->OutputsEdit->setFocus();
            QTest::keyClicks(dialog->OutputsEdit, QStringLiteral("1, 3"));
            QTest::keyClick(dialog->OutputsEdit, Qt::Key_Tab);
            QTest::keyClick(dialog->focusWidget(), Qt::Key_Tab); // frames stay 3
            // Typed straight into the field that Tab reached, without selecting first: the digits
            // have to replace the value already there.
            QTest::keyClicks(dialog->focusWidget(), QStringLiteral("50"));
            QTest::keyClick(dialog->focusWidget(), Qt::Key_Return);
        });
        Key(Qt::Key_B, Qt::ControlModifier);
        QCOMPARE(order, QStringLiteral("OutputsEdit FramesBox LevelBox EveryBox FromSecondBox ToSecondBox OkButton "
                                       "CancelButton "));
        // Built from the marks by hand. Second 1 slot 2 takes output 1, second 2 slot 17 output 3,
        // and second 40 slot 1 output 1 again. The two marks on slot 17 share one turn, and the
        // mark before second 1 uses none, or the outputs would fall differently.
        scene::FrameBuffer expected = before;
        for (int frame = FrameOf(1, 2); frame < FrameOf(1, 5); ++frame)
            expected.SetSwitch(frame, 1, true);
        for (int frame = FrameOf(2, 17); frame < FrameOf(2, 20); ++frame)
            expected.SetLevel(frame, 3, 50);
        for (int frame = FrameOf(40, 1); frame < FrameOf(40, 4); ++frame)
            expected.SetSwitch(frame, 1, true);
        // Compares the whole buffer, so a change to any other frame or the loss of the clicked
        // spot fails as well.
        QCOMPARE(uitest::BytesOf(Stored()), uitest::BytesOf(expected));
        QCOMPARE(MenuItem("Undo1")->text(), QStringLiteral("&Undo Pulse at Timing Marks"));
        // The grid itself must show the pulse, not only the buffer behind it.
        QCOMPARE(uitest::SpotOf(*form, 1, 2)->Color(), look::Blue);
        // A single undo has to take back all three pulses and keep the click made before them.
        Key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(uitest::BytesOf(Stored()), uitest::BytesOf(before));
    }

    // A bad field keeps the dialog open on it, selected.
    void pulseRefusesBadFields_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::newRow("an output twice") << "OutputsEdit"
                                         << "1, 1";
        QTest::newRow("output 9") << "OutputsEdit"
                                  << "9";
        QTest::newRow("no output") << "OutputsEdit"
                                   << "";
        QTest::newRow("output 0") << "OutputsEdit"
                                  << "0";
        QTest::newRow("an empty item") << "OutputsEdit"
                                       << "1,,2";
        QTest::newRow("a letter") << "OutputsEdit"
                                  << "a";
        QTest::newRow("an output twice without spaces") << "OutputsEdit"
                                                        << "1,1";
        QTest::newRow("frames 31") << "FramesBox"
                                   << "31";
        QTest::newRow("every 0") << "EveryBox"
                                 << "0";
        // The 1456 is only a first entry: the test types 9 over it and 8 into To, so that the
        // order of the two is what gets refused.
        QTest::newRow("from after to") << "FromSecondBox"
                                       << "1456";
    }
    void pulseRefusesBadFields() {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        Import(Write(QStringLiteral("song.txt"), Labels));
        QString state;
        uitest::WhenModal<PulseDialog>([&](PulseDialog *dialog) {
            QVERIFY(QTest::qWaitForWindowActive(dialog));
            auto *widget = dialog->findChild<QWidget *>(field);
            widget->setFocus();
            // OutputsEdit is a line edit itself. The number boxes are not, so their inner line
            // edit is used to select and read the text.
            auto *text = qobject_cast<QLineEdit *>(widget);
            if (!text)
                text = qobject_cast<NumberBox *>(widget)->lineEdit();
            text->selectAll();
            // Typing an empty string would send no key at all, so Backspace deletes the selected
            // text instead.
            if (typed.isEmpty())
                QTest::keyClick(widget, Qt::Key_Backspace);
            QTest::keyClicks(widget, typed);
            if (field == QLatin1String("FromSecondBox")) {
                // A From in range but after To.
                text->selectAll();
                QTest::keyClicks(widget, QStringLiteral("9"));
                dialog->ToSecondBox->lineEdit()->selectAll();
                QTest::keyClicks(dialog->ToSecondBox, QStringLiteral("8"));
            }
            // Return goes to the field that holds the focus, still the one under test: the keys
            // for To were sent to its box without moving the focus.
            QTest::keyClick(dialog->focusWidget(), Qt::Key_Return);
            // The refusal is told twice, in a visible hint and in the accessible description of
            // the outputs field, so both are recorded.
            const auto hint = [dialog] {
                return QStringLiteral("hint '%1', told '%2'")
                    .arg(dialog->OutputsHint->isVisible() ? dialog->OutputsHint->text() : QString(),
                         dialog->OutputsEdit->accessibleDescription());
            };
            // One string holds everything the dialog shows, so a mismatch prints the whole state.
            // It is built here because the dialog's widgets can only be read while it is open.
            state = QStringLiteral("open %1, focus on %2, all selected %3, %4")
                        .arg(dialog->isVisible())
                        .arg(dialog->focusWidget() ? dialog->focusWidget()->objectName() : QString())
                        .arg(text->selectedText() == text->text())
                        .arg(hint());
            // The next keystroke in the outputs takes the message back.
            QTest::keyClick(dialog->OutputsEdit, Qt::Key_End);
            QTest::keyClicks(dialog->OutputsEdit, QStringLiteral("2"));
            state += QStringLiteral("; then %1").arg(hint());
            // Closes the dialog without a pulse, so that the key press below can return.
            dialog->reject();
        });
        Key(Qt::Key_B, Qt::ControlModifier);
        const QString chase = QStringLiteral("Outputs 1 to 8 in the order of the chase, separated by commas");
        const QString why = QStringLiteral("Outputs are numbers from 1 to 8, each once, separated by commas.");
        // The hint appears only for the outputs. There the description is the usual text followed
        // by the reason, while a refused number box leaves both as they were.
        const QString refused = field == QLatin1String("OutputsEdit")
                                    ? QStringLiteral("hint '%1', told '%2. %1'").arg(why, chase)
                                    : QStringLiteral("hint '', told '%1'").arg(chase);
        QCOMPARE(state, QStringLiteral("open 1, focus on %1, all selected 1, %2; then hint '', told '%3'")
                            .arg(field, refused, chase));
        QCOMPARE(MenuItem("Undo1")->text(), QStringLiteral("&Undo"));
    }

    // Seconds that hold no mark pulse nothing, and the window says so
    // rather than closing the dialog without a word.
    void pulseBetweenSecondsWithoutMarksSaysSo() {
        Import(Write(QStringLiteral("song.txt"), Labels));
        const scene::FrameBuffer before = Stored();
        uitest::WhenModal<PulseDialog>([](PulseDialog *dialog) {
            // Labels has marks in seconds 2 and 40 and none from 5 to 8.
            dialog->FromSecondBox->setValue(5);
            dialog->ToSecondBox->setValue(8);
            dialog->accept();
        });
        QString shown;
        QTimer::singleShot(0, [&shown] {
            uitest::WhenModal<QMessageBox>([&shown](QMessageBox *box) {
                shown = box->text();
                box->accept();
            });
        });
        Key(Qt::Key_B, Qt::ControlModifier);
        QCOMPARE(shown, QStringLiteral("No timing marks between seconds 5 and 8; the scene is unchanged."));
        QCOMPARE(MenuItem("Undo1")->text(), QStringLiteral("&Undo"));
        QCOMPARE(uitest::BytesOf(Stored()), uitest::BytesOf(before));
    }

    void aBadFileIsRefusedAndTheMarksStay() {
        Import(Write(QStringLiteral("song.txt"), Labels));
        // The first line is a good mark, yet the bad second line refuses the whole file: the marks
        // are replaced together or not at all.
        const QString shown = Import(Write(QStringLiteral("marks.txt"), "1.0\nabc\n"));
        QCOMPARE(shown, QStringLiteral("marks.txt, line 2: not a timing mark: 'abc'"));
        QCOMPARE(form->TimingMarks.Marks().size(), std::size_t(5));
        QCOMPARE(MarkedSlots(), QStringLiteral("2"));
        // Blank lines and lines starting with a backslash are no error, but a file with nothing
        // else must not empty the list.
        QCOMPARE(Import(Write(QStringLiteral("empty.txt"), "\n\\ only a frequency line\n")),
                 QStringLiteral("No timing marks in empty.txt."));
        QCOMPARE(form->TimingMarks.Marks().size(), std::size_t(5));
        // A pipe is refused as Load refuses it, instead of holding the window
        // until something writes to it.
        const QString pipe = folder->filePath(QStringLiteral("pipe.txt"));
        // Opening a named pipe to read blocks until another process opens it to write, so it has
        // to be recognised before it is opened that way.
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        QCOMPARE(Import(pipe), QStringLiteral("File access denied."));
        QCOMPARE(form->TimingMarks.Marks().size(), std::size_t(5));
        // UTF-16 is named as such, no message stops at a zero byte, and a
        // scene file chosen by mistake is quoted by its start.
        QCOMPARE(Import(Write(QStringLiteral("wide.txt"), QByteArray("\xFF\xFE"
                                                                     "1\0\n\0",
                                                                     6))),
                 QStringLiteral("wide.txt is UTF-16 text; save it as UTF-8."));
        QCOMPARE(Import(Write(QStringLiteral("zero.txt"), QByteArray("1\0x\tEnd\n", 8))),
                 QStringLiteral("zero.txt, line 1: not a timing mark: '1\\0x\tEnd'"));
        // Without a line end the whole file is a single line. The message quotes its first 80
        // bytes, each zero byte written as \0, and ends in three dots.
        QCOMPARE(
            Import(Write(QStringLiteral("scene.bin"), QByteArray(131072, '\0'))),
            QStringLiteral("scene.bin, line 1: not a timing mark: '%1...'").arg(QStringLiteral("\\0").repeated(80)));
        QCOMPARE(form->TimingMarks.Marks().size(), std::size_t(5));
    }

    // Old Mac editors end lines with a lone CR: each is a line, as with LF.
    void everyKindOfLineEndEndsAMark() {
        // The mark before second 1 brings the word that Import waits for.
        QCOMPARE(Import(Write(QStringLiteral("mac.txt"), "1.0\t1.0\ta\r2.0\t2.0\tb\r3.0\r\n0.5\r")),
                 QStringLiteral("4 timing marks read; 1 lies outside the seconds of a scene and is not used."));
        QCOMPARE(form->TimingMarks.Marks().size(), std::size_t(4));
        // The marks keep the order of the file. Sorted by time, 0.5 s would come first and "a"
        // would be at this index.
        QCOMPARE(form->TimingMarks.Marks()[1].label, std::string("b"));
        QCOMPARE(MarkedSlots(), QStringLiteral("2"));
    }

    // Marks belong to the music: Load, New, Insert and Delete Second keep
    // them where they are; Shift moves them and Clear forgets them, neither
    // a step of the history.
    void marksStayWithTheMusic() {
        Import(Write(QStringLiteral("song.txt"), Labels));
        Key(Qt::Key_I, Qt::ControlModifier);
        QCOMPARE(MarkedSlots(), QStringLiteral("2"));
        MenuItem("N2")->trigger();
        QCOMPARE(MarkedSlots(), QStringLiteral("2"));
        QCOMPARE(form->TimingMarks.Marks().size(), std::size_t(5));

        // The shift is asked for in the same dialog as a second, but here it counts frames and may
        // be negative.
        uitest::WhenModal<SecondDialog>([](SecondDialog *dialog) {
            QCOMPARE(dialog->SecondBox->value(), 0);
            QCOMPARE(dialog->SecondBox->minimum(), -43690);
            QCOMPARE(dialog->SecondBox->maximum(), 43690);
            QTest::keyClicks(dialog->SecondBox, QStringLiteral("-31"));
            QTest::keyClick(dialog->SecondBox, Qt::Key_Return);
        });
        // Commands before this may have left steps in the history, so the caption is kept and
        // compared instead of expecting a plain "&Undo".
        const QString undo = MenuItem("Undo1")->text();
        MenuItem("ShiftTimingMarks1")->trigger();
        // Second 1 slot 2 moved to frame 0; 2.5 s to second 1 slot 16.
        QCOMPARE(MarkedSlots(), QStringLiteral("16"));
        QCOMPARE(MenuItem("Undo1")->text(), undo);
        MenuItem("ClearTimingMarks1")->trigger();
        QCOMPARE(MarkedSlots(), QString());
        QVERIFY(form->TimingMarks.Marks().empty());
        // With the last mark gone the items are disabled again, as before the first import.
        QVERIFY(!MenuItem("ClearTimingMarks1")->isEnabled());
        QVERIFY(!MenuItem("NextTimingMark1")->isEnabled());
        QCOMPARE(MenuItem("Undo1")->text(), undo);
    }
};

// Supplies main with a QApplication and runs the private slots as tests. The moc file is included
// after it because the Q_OBJECT class is declared in this source file, not in a header.
QTEST_MAIN(TimingMarksTest)
#include "TimingMarksTest.moc"
