/*
 * Drives a real main window through mouse clicks, shortcuts and dialogs, and checks what its edit
 * history and its ways of changing the second leave behind. Every test starts with a fresh window
 * and an empty temporary folder, so steps and files never carry over from one to the next. The
 * central check compares snapshots of the window and its scene buffer taken before a change, after
 * it, after undo and after redo. Dialogs are modal, so the helper that answers one is called
 * before the action that opens it. Scenes come from files the tests write or from direct changes
 * to the window's buffer.
 */
#include "LevelUnit.h"
#include "MainUnit.h"
#include "UiTestSupport.h"
#include "scene/SceneFile.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/dialogs/SecondDialog.h"
#include "ui/support/WindowLook.h"
#include "ui/view/SpotPanel.h"
#include "ui/widgets/NumberBox.h"

#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

using scene::FrameOf;

namespace {

// Copies the bytes, so a state taken earlier stays as it was when the buffer is edited later.
QByteArray BufferBytes(const scene::FrameBuffer &buffer) {
    return QByteArray(reinterpret_cast<const char *>(buffer.Bytes().data()), int(scene::BufferBytes));
}

// A file that can't be opened gives an empty array, the same result as an empty file.
QByteArray ReadFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Undo, Redo and the ways to reach any second, driven as a user drives them.
class EditHistoryTest : public QObject {
    Q_OBJECT

private:
    // Made anew in init(), so the step count and the current second don't depend on which tests
    // ran before.
    std::unique_ptr<TMainForm> form;
    // The directory and the scene files in it are deleted when this object is destroyed.
    std::unique_ptr<QTemporaryDir> folder;

    // Rows run from 1 to 8 and slots from 1 to 30. A row's bit in OutputBits is 1 shifted left by
    // row - 1, so row 1 is 0x01 and row 5 is 0x10.
    SpotPanel *Spot(int row, int slot) const { return uitest::SpotOf(*form, row, slot); }
    // Looks the action up by object name, not by its visible text, because the texts of Undo and
    // Redo change with the history. An unknown name gives null, which the callers don't expect.
    QAction *MenuItem(const char *name) const { return form->findChild<QAction *>(QString::fromLatin1(name)); }
    QString Path(const QString &name) const { return folder->filePath(name); }
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        uitest::ShortcutKey(form.get(), key, modifiers);
    }

    // The window's whole visible state, to compare before and after, with
    // the scene as Save would write it.
    struct State {
        // Holds all seconds, so a change outside the second on screen also makes two states
        // differ.
        QByteArray buffer;
        int second = 0;
        QString display;
        QString fileName;
        QString status;
        QList<QColor> spots;
        bool operator==(const State &) const = default;
    };
    // PopulateBuffer() has to run first: clicks on the shown second may not be in the buffer yet,
    // and the bytes would then lag behind the colours. Colours are listed row by row, so row 2,
    // slot 4 is at index 30 + 3 = 33.
    State Snapshot() const {
        form->PopulateBuffer();
        State state{BufferBytes(form->Buffer), form->CurrentSecond,           form->FrameLabel->text(),
                    form->CurrentFileName,     form->StatusBar1Panel->text(), {}};
        for (int row = 1; row <= 8; ++row)
            for (int slot = 1; slot <= 30; ++slot)
                state.spots.append(Spot(row, slot)->Color());
        return state;
    }

    // The handler is set up before the trigger, since a modal dialog holds up the trigger call
    // until something closes it.
    void SaveAs(const QString &path) {
        uitest::WhenModal<QFileDialog>([path](QFileDialog *dialog) { uitest::TypeIntoFileDialog(dialog, path); });
        MenuItem("SaveAs1")->trigger();
    }
    // Answers only the file dialog. A test that expects the load to fail must also prepare an
    // answer for the message box beforehand.
    void Load(const QString &path) {
        uitest::WhenModal<QFileDialog>([path](QFileDialog *dialog) { uitest::TypeIntoFileDialog(dialog, path); });
        MenuItem("Load1")->trigger();
    }
    // Call it before the click that opens the level dialog. A negative level cancels the dialog;
    // any other value is set on the track bar and accepted.
    void AnswerLevel(int level) {
        uitest::WhenModal<TLevelForm>([level](TLevelForm *dialog) {
            if (level < 0)
                return dialog->reject();
            dialog->LevelTrackBar->setValue(level);
            dialog->accept();
        });
    }
    // The clicks go to the native windows, so positions are in window coordinates: the spot's
    // point is converted, and the item's centre is taken within the menu, which is a window of its
    // own. A failed QVERIFY here leaves only this helper, not the test that called it.
    void ChooseFromPopup(SpotPanel *spot, QAction *item) {
        QTest::mouseClick(form->windowHandle(), Qt::RightButton, Qt::NoModifier, uitest::InWindow(spot, QPoint(3, 20)));
        QVERIFY(form->PopupMenu1->isVisible());
        QTest::mouseClick(form->PopupMenu1->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          form->PopupMenu1->actionGeometry(item).center());
    }

private slots:
    void initTestCase() { KeepSettingsReadOnly(); }
    // Qt Test runs this before every test and every data row. Shortcuts reach only an active
    // window, hence the wait for exposure and the activation before any key is sent.
    void init() {
        folder = std::make_unique<QTemporaryDir>();
        QVERIFY(folder->isValid());
        form = std::make_unique<TMainForm>();
        form->SpotMoveWait = 0;
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QApplication::setActiveWindow(form.get());
    }
    // The window goes first, so the folder still exists for as long as the window does.
    void cleanup() {
        form.reset();
        folder.reset();
    }

    void editMenu() {
        QStringList titles;
        for (QAction *action : form->menuBar()->actions())
            titles << action->text();
        QCOMPARE(titles, (QStringList{"&File", "&Edit", "&Timing", "&Help"}));
        QStringList items;
        // Separators are written as "-", so the comparison covers the grouping of the items as
        // well as their order.
        for (QAction *action : form->findChild<QMenu *>(QStringLiteral("Edit1"))->actions())
            items << (action->isSeparator() ? QStringLiteral("-") : action->text());
        QCOMPARE(items, (QStringList{"&Undo", "&Redo", "-", "Cut Sec&ond", "&Copy Second", "&Paste Second",
                                     "Paste Repea&tedly...", "C&lear Second", "&Insert Second", "&Delete Second",
                                     "&Fade...", "-", "&Go to Second...", "Select &Seconds..."}));
        QCOMPARE(MenuItem("Undo1")->shortcut(), QKeySequence(QStringLiteral("Ctrl+Z")));
        // Order matters here: Ctrl+Y comes first and is therefore the shortcut the menu shows.
        QCOMPARE(MenuItem("Redo1")->shortcuts(), (QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+Y")),
                                                                      QKeySequence(QStringLiteral("Ctrl+Shift+Z"))}));
        const std::pair<const char *, const char *> shortcuts[] = {
            {"CopySecond1", "Ctrl+C"}, {"PasteSecond1", "Ctrl+V"},  {"PasteRepeatedly1", "Ctrl+Shift+V"},
            {"ClearSecond1", "Del"},   {"InsertSecond1", "Ctrl+I"}, {"DeleteSecond1", "Ctrl+Del"},
            {"Fade1", "Ctrl+F"},       {"GoToSecond1", "Ctrl+G"}};
        for (const auto &[item, keys] : shortcuts)
            QCOMPARE(MenuItem(item)->shortcut(), QKeySequence(QString::fromLatin1(keys)));
        // A new window has no history, so neither direction has anything to do.
        QVERIFY(!MenuItem("Undo1")->isEnabled());
        QVERIFY(!MenuItem("Redo1")->isEnabled());
    }

    // Each kind of change is one step with its name; undo gives back the
    // window as it was before it, redo as it was after it.
    void everyChangeIsOneStep_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("undoText");
        // The row name serves three times: it picks the branch in the test, and it is the step
        // name expected after both Undo and Redo.
        for (const char *action :
             {"Click", "Drag", "Level", "Select All", "Deselect All", "End of Scene", "New", "Load"})
            QTest::newRow(action) << action << QStringLiteral("&Undo ") + QLatin1String(action);
    }
    void everyChangeIsOneStep() {
        QFETCH(QString, action);
        QFETCH(QString, undoText);
        // A scene with something in it at second 2, loaded from a file.
        scene::FrameBuffer loaded;
        // 0x21 is 0x01 + 0x20, so rows 1 and 6 are on in slot 5. This gives Deselect All something
        // to clear.
        loaded.Frame(FrameOf(2, 5)).OutputBits = 0x21;
        loaded.Frame(FrameOf(2, 6)).Out4Level = 64;
        loaded.MarkEndOfScene(9, 9);
        scene::WriteSceneFile(Path("a.bin").toStdString(), loaded);
        Load(Path("a.bin"));
        scene::FrameBuffer other;
        other.Frame(FrameOf(1, 1)).OutputBits = 0x80;
        scene::WriteSceneFile(Path("b.bin").toStdString(), other);
        // Undoing New or Load shows second 1; any other step its own second.
        const bool wholeScene = action == QLatin1String("New") || action == QLatin1String("Load");
        // Steps to second 2, where the loaded scene has content. New and Load stay at second 1,
        // because the state after undo must equal the one before, including the second shown.
        if (!wholeScene)
            Key(Qt::Key_PageDown);
        // The load above may already have added steps, so the test checks for a rise of one rather
        // than a fixed count.
        const int stepsBefore = int(form->History.StepCount());

        const State before = Snapshot();
        if (action == QLatin1String("Click")) {
            uitest::Click(Spot(6, 5));
        } else if (action == QLatin1String("Drag")) {
            // All three points are relative to the spot in slot 6, so the release is 55 pixels
            // right of the press. Several mouse events must still add up to one step.
            uitest::Press(Spot(1, 6), QPoint(5, 5));
            uitest::MoveTo(Spot(1, 6), QPoint(9, 9));
            uitest::Release(Spot(1, 6), QPoint(60, 9));
        } else if (action == QLatin1String("Level")) {
            AnswerLevel(100);
            uitest::Click(Spot(3, 7));
        } else if (action == QLatin1String("Select All")) {
            ChooseFromPopup(Spot(7, 2), form->SelectAllItem);
        } else if (action == QLatin1String("Deselect All")) {
            ChooseFromPopup(Spot(1, 2), form->DeselectAllItem);
        } else if (action == QLatin1String("End of Scene")) {
            uitest::Click(form->FindComponent(QStringLiteral("TimeLabel12")));
        } else if (action == QLatin1String("New")) {
            MenuItem("N2")->trigger();
        } else {
            Load(Path("b.bin"));
        }
        const State after = Snapshot();
        // Guards the checks below: if the action had changed nothing, comparing states after undo
        // and redo would prove nothing.
        QVERIFY(after != before);
        QCOMPARE(int(form->History.StepCount()), stepsBefore + 1);
        QCOMPARE(MenuItem("Undo1")->text(), undoText);

        Key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Snapshot(), before);
        QCOMPARE(MenuItem("Redo1")->text(), QStringLiteral("&Redo ") + action);
        Key(Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(Snapshot(), after);
        // Undoes once more so that there is a step for Redo's second shortcut, Ctrl+Shift+Z, to
        // bring back.
        Key(Qt::Key_Z, Qt::ControlModifier);
        Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(Snapshot(), after);
    }

    // Undo shows the second where the step was made, as the buffer holds it.
    void undoShowsTheSecondOfTheStep() {
        // Writes to the buffer directly, which adds no step, then PopulateFrames() shows second 3.
        // The click in row 2 is thus the only step, and undoing it must leave row 1's 0x01 alone.
        form->Buffer.Frame(FrameOf(3, 4)).OutputBits = 0x01;
        form->CurrentSecond = form->SelectionAnchor = 3;
        form->PopulateFrames();
        uitest::Click(Spot(2, 4));
        Key(Qt::Key_PageDown);
        Key(Qt::Key_PageDown);
        QCOMPARE(form->CurrentSecond, 5);
        Key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(form->CurrentSecond, 3);
        QCOMPARE(form->FrameLabel->text(), QStringLiteral("00003"));
        QCOMPARE(Spot(1, 4)->Color(), look::Blue);
        QCOMPARE(Spot(2, 4)->Color(), look::White);
        QCOMPARE(form->Buffer.Frame(FrameOf(3, 4)).OutputBits, 0x01);
    }

    // After undoing a Load or a New, Save writes where it wrote before.
    void undoneLoadSavesToTheFileBeforeIt() {
        scene::FrameBuffer a;
        a.Frame(FrameOf(1, 1)).OutputBits = 0x01;
        scene::WriteSceneFile(Path("a.bin").toStdString(), a);
        scene::FrameBuffer b;
        b.Frame(FrameOf(1, 2)).OutputBits = 0x02;
        scene::WriteSceneFile(Path("b.bin").toStdString(), b);
        // Kept to show at the end that saving after the undo did not touch b.bin.
        const QByteArray fileB = ReadFile(Path("b.bin"));

        Load(Path("a.bin"));
        // This click is never saved before b.bin is loaded, so only the history can bring it back.
        uitest::Click(Spot(5, 5));
        Load(Path("b.bin"));
        MenuItem("N2")->trigger();
        Key(Qt::Key_Z, Qt::ControlModifier); // the New
        QCOMPARE(form->CurrentFileName, Path("b.bin"));
        Key(Qt::Key_Z, Qt::ControlModifier); // the Load of b
        QCOMPARE(form->CurrentFileName, Path("a.bin"));
        QCOMPARE(form->StatusBar1Panel->text(), Path("a.bin"));
        QCOMPARE(Spot(5, 5)->Color(), look::Blue);
        MenuItem("Save1")->trigger();
        // Frames count from 1 and take three bytes each in the file, so slot 5 of second 1 starts
        // at 3 * (5 - 1) = 12. Its first byte holds 0x10, the bit of row 5 that was clicked.
        QVERIFY(ReadFile(Path("a.bin")).at(3 * (FrameOf(1, 5) - 1)) == char(0x10));
        QCOMPARE(ReadFile(Path("b.bin")), fileB);
    }

    // Stepping, saving, going to a second, a failed load and an action that
    // changes nothing are no steps; the history survives saves.
    void whatIsNoStep() {
        // The one real step. Everything that follows must leave the count as it is here.
        uitest::Click(Spot(1, 1));
        const int steps = int(form->History.StepCount());
        AnswerLevel(-1); // cancelled on an empty spot: nothing changes
        uitest::Click(Spot(4, 4));
        Key(Qt::Key_PageDown);
        Key(Qt::Key_PageUp);
        SaveAs(Path("saved.bin"));
        MenuItem("Save1")->trigger();
        // Answers the message about the missing file. It is prepared before Load() because both
        // dialogs appear during that one call.
        uitest::WhenModal<QMessageBox>([](QMessageBox *box) { box->accept(); });
        Load(Path("missing.bin"));
        QCOMPARE(int(form->History.StepCount()), steps);
        // A single undo must empty the history and clear the first click, which shows that none of
        // the actions in between was recorded.
        Key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(MenuItem("Undo1")->text(), QStringLiteral("&Undo"));
        QVERIFY(!MenuItem("Undo1")->isEnabled());
        QCOMPARE(Spot(1, 1)->Color(), look::White);
    }

    void goToSecond_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("finish");
        QTest::addColumn<int>("expected");
        QTest::newRow("typed, Enter") << "700" << int(Qt::Key_Return) << 700;
        QTest::newRow("the last second") << "1455" << int(Qt::Key_Return) << 1455;
        // Not cut to 200: it stays as typed, refused, until Escape.
        QTest::newRow("beyond the last is refused") << "2000" << int(Qt::Key_Return) << 4;
        QTest::newRow("Escape") << "700" << int(Qt::Key_Escape) << 4;
    }
    void goToSecond() {
        QFETCH(QString, typed);
        QFETCH(int, finish);
        QFETCH(int, expected);
        // Three steps from second 1 lead to second 4, which is the value expected wherever the
        // dialog is left without a new second.
        for (int i = 0; i < 3; ++i)
            Key(Qt::Key_PageDown);
        uitest::Click(Spot(8, 30)); // must be stored before the window moves on
        int offered = 0;
        bool allSelected = false;
        // The results go into local variables and are compared outside, since a failed QCOMPARE
        // inside the lambda would return only from the lambda.
        uitest::WhenModal<SecondDialog>([&](SecondDialog *dialog) {
            offered = dialog->SecondBox->value();
            QLineEdit *text = dialog->SecondBox->findChild<QLineEdit *>();
            // With the whole number selected, typing replaces it; otherwise the digits would be
            // added to the 4 already there.
            allSelected = text->selectedText() == text->text();
            QTest::keyClicks(dialog->SecondBox, typed);
            QTest::keyClick(dialog->SecondBox, Qt::Key(finish));
            // Still open means the number was refused. Without this Escape the modal dialog would
            // never close and the test would hang.
            if (dialog->isVisible())
                QTest::keyClick(dialog->SecondBox, Qt::Key_Escape);
        });
        Key(Qt::Key_G, Qt::ControlModifier);
        QCOMPARE(offered, 4);
        QVERIFY(allSelected);
        QCOMPARE(form->CurrentSecond, expected);
        // Pads to five digits with zeros, so 700 reads "00700".
        QCOMPARE(form->FrameLabel->text(), QStringLiteral("%1").arg(expected, 5, 10, QLatin1Char('0')));
        // When the second did not change, nothing had to be stored yet, so the buffer is checked
        // only after a move.
        if (expected != 4)
            QVERIFY(form->Buffer.SwitchOn(FrameOf(4, 30), 8));
    }

    void navigationKeys_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        // 0 means that no end of scene is marked.
        QTest::addColumn<int>("markedSecond");
        QTest::addColumn<int>("expected");
        const int ctrl = Qt::ControlModifier;
        QTest::newRow("Page Down") << 5 << int(Qt::Key_PageDown) << 0 << 0 << 6;
        QTest::newRow("Page Down wraps like Next") << 1455 << int(Qt::Key_PageDown) << 0 << 0 << 1;
        QTest::newRow("Page Up") << 5 << int(Qt::Key_PageUp) << 0 << 0 << 4;
        QTest::newRow("Page Up stops at 1") << 1 << int(Qt::Key_PageUp) << 0 << 0 << 1;
        QTest::newRow("Ctrl+Home") << 700 << int(Qt::Key_Home) << ctrl << 0 << 1;
        QTest::newRow("Ctrl+End to the mark") << 5 << int(Qt::Key_End) << ctrl << 321 << 321;
        QTest::newRow("Ctrl+End without a mark stays") << 5 << int(Qt::Key_End) << ctrl << 0 << 5;
    }
    void navigationKeys() {
        QFETCH(int, start);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, markedSecond);
        QFETCH(int, expected);
        if (markedSecond)
            form->Buffer.MarkEndOfScene(markedSecond, 17);
        // Reaches the start through the dialog, as stepping to 1455 with Page Down would take 1454
        // key presses.
        uitest::WhenModal<SecondDialog>([start](SecondDialog *dialog) {
            dialog->SecondBox->setValue(start);
            dialog->accept();
        });
        Key(Qt::Key_G, Qt::ControlModifier);
        // Leaves a change on the start second, to see whether the key under test stores it before
        // moving away.
        uitest::Click(Spot(2, 2));
        Key(key, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(form->CurrentSecond, expected);
        QCOMPARE(form->FrameLabel->text(), QStringLiteral("%1").arg(expected, 5, 10, QLatin1Char('0')));
        // Rows that stay where they are, such as Page Up at 1, don't leave the second, so they
        // have no stored change to check.
        if (expected != start)
            QVERIFY(form->Buffer.SwitchOn(FrameOf(start, 2), 2));
    }
};

QTEST_MAIN(EditHistoryTest)
#include "EditHistoryTest.moc"
