// Drives the real window with a seeded, random sequence of user actions
// (spot clicks, drags and pop-ups, undo, redo, going to any second,
// selecting seconds, the Edit commands on them, timing marks among them,
// the file dialogs, and the keys of the grid and between the regions) and
// checks after each one that the window shows what an independent reference
// model of the editor, with a history, a selection and a focus of its own,
// says it must show, and that its session holds what the model holds. The
// session's own model test runs the bulk of the edits without a window;
// this one keeps what only the window does: keys, the pointer, dialogs
// answered, and what it shows. Replay a failure with MODEL_TEST_SEED;
// MODEL_TEST_ACTIONS sets the length of the session.
#include "LevelUnit.h"
#include "MainUnit.h"
#include "UiTestSupport.h"
#include "model/EditorModel.h"
#include "model/SessionAgainstModel.h"
#include "scene/SceneSummary.h"
#include "ui/dialogs/FadeDialog.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/dialogs/PulseDialog.h"
#include "ui/dialogs/SecondDialog.h"
#include "ui/dialogs/SelectSecondsDialog.h"
#include "ui/support/WindowLook.h"
#include "ui/view/OverviewStrip.h"
#include "ui/view/RulerPanel.h"
#include "ui/view/SpotPanel.h"
#include "ui/widgets/NumberBox.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace editormodel;

// Where the keyboard is: the region with the focus, in F6 order; among the
// buttons, the one that has or last had it, where F6 comes back to; in the
// grid, the current spot, kept while the focus is elsewhere.
struct Keyboard {
    // The numeric values matter: NextRegion counts through them, and its modulus is the number of
    // regions, so a region added or moved here changes what F6 is expected to do.
    enum class Region { Buttons, Grid, Ruler, Overview };
    Region region = Region::Buttons;
    // Says which of the two buttons gets the focus when the region is Buttons; it keeps its value
    // while the focus is in another region.
    bool onNextButton = false;
    // Rows and slots count from 1 throughout the test, so a fresh window is expected to have its
    // top left spot current.
    int currentRow = 1;
    int currentSlot = 1;

    // Adding 4 keeps the sum from going negative, since % keeps the sign in C++: from Buttons (0)
    // a step of -1 gives (0 - 1 + 4) % 4 = 3, the overview.
    void NextRegion(int step) { region = Region((int(region) + step + 4) % 4); }
    // Moves the region as well as the button, because a click on a button, or Tab back to
    // Previous, takes the focus from wherever it was.
    void FocusButton(bool next) {
        region = Region::Buttons;
        onNextButton = next;
    }
    void MakeCurrent(int row, int slot) {
        currentRow = row;
        currentSlot = slot;
    }
    // An arrow in the grid moves the current spot by one, stopping at the edges.
    void MoveCurrent(int down, int across) {
        // The clamp makes a move against an edge leave the spot as it was, and GridKey relies on
        // that to tell a blocked Shift+arrow from one that moved.
        MakeCurrent(std::clamp(currentRow + down, 1, Rows), std::clamp(currentSlot + across, 1, Slots));
    }
};

// The Edit items' texts for the model's selection, as the menu shows them.
QString SelectionName(const Model &model) { return QString::fromStdString(model.SelectionName()); }
// T is Paste Repeatedly's access key.
QString CutItem(const Model &model) {
    QString item = QStringLiteral("Cut ") + SelectionName(model);
    // The four characters of "Cut " and three of the name come before index 7, so the ampersand
    // marks the name's fourth letter: "Cut Second" would become "Cut Sec&ond".
    return item.insert(7, QLatin1Char('&'));
}
QString CopyItem(const Model &model) { return QStringLiteral("&Copy ") + SelectionName(model); }
QString PasteItem(const Model &model) { return QStringLiteral("&Paste ") + SelectionName(model); }
QString ClearItem(const Model &model) { return QStringLiteral("C&lear ") + SelectionName(model); }
QString DeleteItem(const Model &model) { return QStringLiteral("&Delete ") + SelectionName(model); }
QString InsertItem(const Model &model) {
    // The number appears only for several seconds: one selected gives "&Insert Second", three give
    // "&Insert 3 Seconds".
    return model.Selection().Count() == 1 ? QStringLiteral("&Insert Second")
                                          : QStringLiteral("&Insert %1 Seconds").arg(model.Selection().Count());
}
QString UndoText(const Model &model) {
    // model.done counts the history steps now in effect. At 0 there is nothing to undo, and the
    // item shows its bare name; Compare expects it disabled then.
    return model.done ? QStringLiteral("&Undo ") + QString::fromStdString(model.UndoName()) : QStringLiteral("&Undo");
}
QString RedoText(const Model &model) {
    // Steps from index done onwards have been undone and can be redone. Once done equals the
    // history's size, none are left and the bare name is shown.
    return model.done < model.history.size() ? QStringLiteral("&Redo ") + QString::fromStdString(model.RedoName())
                                             : QStringLiteral("&Redo");
}

// Turns the painted colour into the model's own kind. LookOf never yields Other, so a spot painted
// in an unforeseen colour fails the comparison instead of passing for a known one.
Colour ColourOf(const QColor &colour) {
    if (colour == look::White)
        return Colour::White;
    if (colour == look::Blue)
        return Colour::Blue;
    if (colour == look::Yellow)
        return Colour::Yellow;
    return Colour::Other;
}

// What a spot shows; a switch spot has no level.
Spot ShownBy(const SpotPanel &spot) {
    // The tag is replaced by 0 on a switch spot, so whatever a panel's tag holds there cannot make
    // it differ from the model.
    return {ColourOf(spot.Color()), spot.IsLevelSpot() ? spot.Tag() : 0, spot.Caption().toStdString(),
            spot.Hint().toStdString()};
}

// What a spot must show of its working state: blue when on, else white, on
// a switch row; on a level row yellow when lit, blue when dragged over,
// else white, its level as its caption while it is yellow or blue, and as
// its hint once named.
Spot LookOf(int row, const scene::WorkingSpot &spot) {
    // A switch row has no level, caption or hint to compare, so only its colour can differ.
    if (!IsLevelRow(row))
        return {spot.on ? Colour::Blue : Colour::White, 0, {}, {}};
    const std::string level = std::to_string(spot.level);
    // Level 0 never becomes a caption, though it still becomes a hint. A lit spot of level 64
    // whose hint shows the level gives yellow, tag 64, caption "64" and hint "64"; switched off
    // and not dragged over, it is white with an empty caption and the same tag and hint.
    const bool captioned = (spot.on || spot.draggedOver) && spot.hintShowsLevel && spot.level != 0;
    // The order of the tests decides: a spot that is both lit and dragged over must be yellow.
    return {spot.on            ? Colour::Yellow
            : spot.draggedOver ? Colour::Blue
                               : Colour::White,
            spot.level, captioned ? level : std::string(), spot.hintShowsLevel ? level : std::string()};
}

QString Described(const Spot &spot) {
    // Indexed by the numeric value of Colour, so the names have to stay in the order of that enum.
    static const char *const colours[] = {"white", "blue", "yellow", "another colour"};
    // Caption and hint go in by one arg call, which replaces both places at once; in two calls, a
    // caption containing a percent sign and a digit could be taken for a place to fill.
    return QStringLiteral("%1, tag %2, caption \"%3\", hint \"%4\"")
        .arg(QLatin1String(colours[int(spot.colour)]))
        .arg(spot.tag)
        .arg(QString::fromStdString(spot.caption), QString::fromStdString(spot.hint));
}

// A file that cannot be opened gives the same empty result as an empty file; callers that care
// check for the file first or compare the bytes with an image.
Bytes ReadFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return Bytes(bytes.begin(), bytes.end());
}

} // namespace

// Each action method draws its choices from the random engine, drives the form, and makes the
// matching change to the model and the keyboard; Compare then looks for a difference. A failing
// QVERIFY2 returns only from the function it stands in, so the main loop has to ask
// QTest::currentTestFailed() after every action.
class ModelTest : public QObject {
    Q_OBJECT

private:
    // Built anew in init and destroyed in cleanup, along with the folder; the model and the
    // keyboard are reset at the same time so that both sides start level.
    std::unique_ptr<TMainForm> form;
    // Holds the files the session writes: scene1.bin to scene3.bin, other.bin and labels.txt.
    // QTemporaryDir deletes them when it is destroyed.
    std::unique_ptr<QTemporaryDir> folder;
    Model model;
    Keyboard keyboard;
    // The actions, their parameters and the contents of the random files are drawn from this one
    // engine. A draw added, dropped or moved therefore shifts the ones after it, and a seed noted
    // earlier no longer replays the same session.
    std::mt19937 random;
    unsigned seed = 0;
    QString context; // the action under way, for failure messages
    int comparedSpots = 0;
    int savesCompared = 0;
    std::unique_ptr<QTimer> stuckDialogs;
    // Compared by address only and never dereferenced, since the dialog may be gone by the next
    // tick.
    QWidget *lastModal = nullptr;
    int stuckTicks = 0;
    // Filled by the timer in init when it has to close a dialog itself; the main loop fails as
    // soon as it finds text here.
    QString stuckDialog;
    QString clipboard;                   // what the window's clipboard holds
    // Has to change together with the clipboard text, as it does in init, CopySeconds and
    // PutTextOnClipboard, because the paste methods decide from it whether a message or an edit is
    // due.
    std::optional<CopiedSeconds> copied; // the seconds it holds, if any
    int edits = 0;                       // Edit commands done
    int editsOfSeveralSeconds = 0;       // of them on more than one second

    // Callers count on both ends being possible: Uniform(0, 3) picks among four arrows, and
    // Uniform(1, Slots) reaches the last slot.
    int Uniform(int low, int high) { return editormodel::Uniform(random, low, high); }
    SpotPanel *SpotAt(int row, int slot) const { return uitest::SpotOf(*form, row, slot); }
    QString Where() const { return QStringLiteral("seed %1, %2").arg(seed).arg(context); }

    // Answers the next brightness dialog and tells the model what it chose.
    void AnswerLevelDialog(int row, int slot, bool *answered) {
        // Both numbers are drawn before the dialog opens, and the level even when the choice does
        // not use it, so the engine advances equally whichever answer is given.
        const int choice = Uniform(0, 3);
        const int level = Uniform(0, 127);
        // Has to be called before the click that opens the dialog, because that click does not
        // return until the dialog is closed. The flag belongs to the caller, which checks it right
        // after the click.
        uitest::WhenModal<TLevelForm>([this, row, slot, choice, level, answered](TLevelForm *dialog) {
            *answered = true;
            const int opened = model.OpeningLevel(row, slot);
            // qFail notes the failure and carries on, where QVERIFY2 would return from the handler
            // and leave the dialog open with the click still waiting on it.
            if (dialog->LevelTrackBar->value() != opened)
                QTest::qFail(qPrintable(Where() + QStringLiteral(": slider opened at %1, not %2")
                                                      .arg(dialog->LevelTrackBar->value())
                                                      .arg(opened)),
                             __FILE__, __LINE__);
            switch (choice) {
            case 0:
                dialog->LevelTrackBar->setValue(level);
                uitest::Click(dialog->Button1);
                model.LevelChosen(row, slot, level);
                break;
            case 1:
                // Accepting without touching the slider still chooses a level, the one the dialog
                // opened on; that is not the same as cancelling.
                uitest::Click(dialog->Button1);
                model.LevelChosen(row, slot, opened);
                break;
            case 2:
                // Button2 and Escape both mean that no level was chosen, which the model is told
                // with an empty optional.
                uitest::Click(dialog->Button2);
                model.LevelChosen(row, slot, std::nullopt);
                break;
            default:
                uitest::Key(dialog, Qt::Key_Escape);
                model.LevelChosen(row, slot, std::nullopt);
            }
        });
    }

    // A click on a spot, as the model sees it, whether it came from the mouse
    // or the keyboard: level rows open the dialog, and the spot is current.
    void ActOnSpot(int row, int slot, const std::function<void()> &click) {
        // Record needs the frames as they were before the action, so the copy is taken before the
        // model is touched, and before the dialog's handler can touch it.
        const Bytes before = model.frames;
        bool answered = false;
        if (IsLevelRow(row))
            AnswerLevelDialog(row, slot, &answered);
        else
            model.Toggle(row, slot);
        // On a level row the model changes during this call, inside the dialog's handler; on a
        // switch row it has been toggled already. Window and model are compared only after the
        // whole action, so the difference does not show.
        click();
        // A mouse click also brings the keyboard to the grid, so an arrow key pressed later is
        // expected to start from the clicked spot.
        keyboard.MakeCurrent(row, slot);
        QVERIFY2(answered || !IsLevelRow(row), qPrintable(Where() + ": no brightness dialog"));
        // The step's name has to match the window's, because it becomes part of the Undo and Redo
        // texts that Compare checks.
        model.Record(IsLevelRow(row) ? "Level" : "Click", before, model.second);
    }

    // ActOnSpot toggles the model once whichever way the spot is clicked, so a double click on a
    // switch spot is expected to flip it a single time.
    void ClickSpot(int row, int slot, bool twice) {
        ActOnSpot(row, slot, [this, row, slot, twice] {
            if (twice)
                uitest::DoubleClick(SpotAt(row, slot));
            else
                uitest::Click(SpotAt(row, slot));
        });
    }

    // A drag makes up to two history steps: "Drag" when the pointer first moves with the button
    // down, then "Click" or "Level" if the button is released over the pressed spot.
    void Drag(int row, int slot) {
        SpotPanel *spot = SpotAt(row, slot);
        uitest::Press(spot, QPoint(4, 4));
        // Taken between the press and the first move, so the step begins from the frames that the
        // move is about to change.
        const Bytes beforeDrag = model.frames;
        uitest::MoveTo(spot, QPoint(12, 12));
        model.DraggedOver(row, slot);
        model.Record("Drag", beforeDrag, model.second);
        // Up to four other spots are passed over, and the model is told nothing of them: only the
        // spot where the button went down may change.
        for (int passes = Uniform(0, 4); passes > 0; --passes)
            uitest::MoveTo(SpotAt(Uniform(1, Rows), Uniform(1, Slots)), QPoint(10, 10));
        if (Uniform(0, 1) == 0) {
            // Back over the pressed spot: the release is a click.
            const Bytes beforeClick = model.frames;
            bool answered = false;
            // The answer has to be waiting before the release, since it is the release that opens
            // the brightness dialog.
            if (IsLevelRow(row))
                AnswerLevelDialog(row, slot, &answered);
            else
                model.Toggle(row, slot);
            // The passes may have left the pointer over another spot, so it is brought back before
            // the button is let go.
            uitest::MoveTo(spot, QPoint(20, 20));
            uitest::Release(spot, QPoint(20, 20));
            keyboard.MakeCurrent(row, slot);
            QVERIFY2(answered || !IsLevelRow(row), qPrintable(Where() + ": no brightness dialog"));
            model.Record(IsLevelRow(row) ? "Level" : "Click", beforeClick, model.second);
        } else {
            // Released over a row's panel instead of the spot, the press is no click: the model
            // gets no further step, and the current spot and focus stay where they were. OutPanel
            // counts from 0, unlike the rows.
            uitest::Release(form->OutPanel[Uniform(0, Rows - 1)], QPoint(Uniform(0, 749), 25));
        }
    }

    void Popup(int row, int slot, bool select) {
        // The keyboard is not touched in this method, so a right click is expected to leave the
        // focus and the current spot alone.
        QTest::mouseClick(form->windowHandle(), Qt::RightButton, Qt::NoModifier,
                          uitest::InWindow(SpotAt(row, slot), QPoint(12, 12)));
        QVERIFY2(form->PopupMenu1->isVisible(), qPrintable(Where() + ": no pop-up menu"));
        QAction *item = select ? form->SelectAllItem : form->DeselectAllItem;
        const Bytes before = model.frames;
        // The pop-up is a window of its own, so the click goes to its handle, at a place taken
        // from the item's rectangle in the menu.
        QTest::mouseClick(form->PopupMenu1->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          form->PopupMenu1->actionGeometry(item).center());
        model.SetRow(row, select);
        // The menu item's own text names the step, so the Undo text is expected to repeat what the
        // user picked.
        model.Record(item->text().toStdString(), before, model.second);
    }

    // A key through the window, its name added to the action's description
    // so that a failure tells the keys that led to it.
    void PressKey(const char *name, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        context += QLatin1Char(' ') + QLatin1String(name);
        Key(key, modifiers);
    }

    void RegionKey(int step) {
        if (step > 0)
            PressKey("F6", Qt::Key_F6);
        else
            PressKey("S-F6", Qt::Key_F6, Qt::ShiftModifier);
        // The key and the model's region move together here, so callers can loop on
        // keyboard.region without asking the window.
        keyboard.NextRegion(step);
    }

    // F6 or Shift+F6 until the grid has the focus, from wherever it is.
    void EnterTheGrid() {
        const int step = Uniform(0, 2) == 0 ? -1 : 1;
        // Three presses are enough from anywhere, as there are four regions. Going forward from
        // the ruler, for instance, passes the overview and the buttons before it reaches the grid.
        while (keyboard.region != Keyboard::Region::Grid)
            RegionKey(step);
    }

    // Tab or Shift+Tab back to Previous, or F6 or Shift+F6 on to another
    // region, where the focus stays while other actions come. Outside the
    // grid Ctrl+E marks nothing.
    void LeaveTheGrid() {
        const int choice = Uniform(0, 3);
        // With the focus already on the buttons the Tab keys are left out and F6 is used, whatever
        // the choice was.
        if (choice < 2 && keyboard.region != Keyboard::Region::Buttons) {
            if (choice == 0)
                PressKey("Tab", Qt::Key_Tab);
            else
                PressKey("S-Tab", Qt::Key_Tab, Qt::ShiftModifier);
            // Forwards or backwards, Tab is expected to land on Previous, even if Next was the
            // last button to have the focus.
            keyboard.FocusButton(false);
        } else {
            const int step = Uniform(0, 1) == 0 ? -1 : 1;
            // One to three presses in one direction never come full circle through four regions,
            // so the focus always ends in another region than it started from.
            for (int presses = Uniform(1, 3); presses > 0; --presses)
                RegionKey(step);
        }
        // The presses above can end in the grid when they began elsewhere. There Ctrl+E would mark
        // the end of the scene, so it is pressed only outside.
        if (keyboard.region != Keyboard::Region::Grid && Uniform(0, 2) == 0)
            PressKey("C-E", Qt::Key_E, Qt::ControlModifier);
    }

    // One key of the grid, the grid entered first if it lacks the focus.
    void GridKey() {
        // The spot is noted before any key is pressed, so a failure message tells where the keys
        // started from.
        context += QStringLiteral(", current spot %1,%2:").arg(keyboard.currentRow).arg(keyboard.currentSlot);
        EnterTheGrid();
        // The places match the cases of the switch below: of 30 parts, 12 go to plain arrows, 2 to
        // Home or End, 5 to Space or Enter, 7 to Shift+arrows, 1 to Ctrl+E and 3 to the pop-up.
        static const std::vector<int> weights{12, 2, 5, 7, 1, 3};
        std::discrete_distribution<int> pick(weights.begin(), weights.end());
        struct Arrow {
            const char *name;
            const char *shifted;
            int key;
            int down;
            int across;
        };
        static const std::array<Arrow, 4> arrows{
            Arrow{"Left", "S-Left", Qt::Key_Left, 0, -1}, Arrow{"Right", "S-Right", Qt::Key_Right, 0, 1},
            Arrow{"Up", "S-Up", Qt::Key_Up, -1, 0}, Arrow{"Down", "S-Down", Qt::Key_Down, 1, 0}};
        // Drawn for every kind of key, though only the plain and the shifted arrows use it.
        const Arrow &arrow = arrows[std::size_t(Uniform(0, 3))];
        switch (pick(random)) {
        case 0:
            PressKey(arrow.name, arrow.key);
            keyboard.MoveCurrent(arrow.down, arrow.across);
            break;
        case 1:
            if (Uniform(0, 1) == 0) {
                PressKey("Home", Qt::Key_Home);
                // Home and End stay within the row: from row 3, slot 7, Home leads to row 3, slot
                // 1.
                keyboard.MakeCurrent(keyboard.currentRow, 1);
            } else {
                PressKey("End", Qt::Key_End);
                keyboard.MakeCurrent(keyboard.currentRow, Slots);
            }
            break;
        case 2:
            // ActOnSpot first prepares the model or the dialog's answer and only then runs this
            // function, so the keys are held to the same results as a mouse click.
            ActOnSpot(keyboard.currentRow, keyboard.currentSlot, [this] {
                switch (Uniform(0, 2)) {
                case 0:
                    PressKey("Space", Qt::Key_Space);
                    break;
                case 1:
                    PressKey("Enter", Qt::Key_Return);
                    break;
                default:
                    // Qt marks keys of the numeric pad with this modifier, so the event looks like
                    // one from a real keypad.
                    PressKey("KeypadEnter", Qt::Key_Enter, Qt::KeypadModifier);
                }
            });
            break;
        // The spot moved onto is switched on, not the one left: from row 2, slot 5, Shift+Right
        // makes row 2, slot 6 current and lights it.
        case 3: {
            const Bytes before = model.frames;
            const int row = keyboard.currentRow;
            const int slot = keyboard.currentSlot;
            PressKey(arrow.shifted, arrow.key, Qt::ShiftModifier);
            keyboard.MoveCurrent(arrow.down, arrow.across);
            // Against an edge nothing is moved onto, and nothing changes.
            if (row == keyboard.currentRow && slot == keyboard.currentSlot)
                break;
            model.SwitchOn(keyboard.currentRow, keyboard.currentSlot);
            model.Record("Switch On", before, model.second);
            break;
        }
        case 4: {
            // The mark goes to the slot of the current spot, whatever its row; a click on the
            // ruler's label of that slot does the same to the model.
            const Bytes before = model.frames;
            PressKey("C-E", Qt::Key_E, Qt::ControlModifier);
            model.MarkEnd(keyboard.currentSlot);
            model.Record("End of Scene", before, model.second);
            break;
        }
        default:
            KeyedPopup(Uniform(0, 1) == 0);
        }
    }

    // The row's pop-up by the Menu key or Shift+F10, at the current spot's
    // centre, its item chosen with the mouse or the keyboard.
    void KeyedPopup(bool select) {
        if (Uniform(0, 1) == 0)
            PressKey("Menu", Qt::Key_Menu);
        else
            PressKey("S-F10", Qt::Key_F10, Qt::ShiftModifier);
        QMenu *menu = form->PopupMenu1;
        QVERIFY2(menu->isVisible(), qPrintable(Where() + ": no pop-up menu"));
        // Qt keeps a pop-up on the screen, which the window, centred on a
        // small offscreen one, overhangs.
        SpotPanel *current = SpotAt(keyboard.currentRow, keyboard.currentSlot);
        // The menu's top left corner is expected at the middle of the current spot, in screen
        // coordinates.
        const QPoint centre = current->mapToGlobal(current->rect().center());
        const QRect screen = menu->screen()->geometry();
        // QRect::right() is the last pixel inside, hence the + 1: on a screen with pixels 0 to
        // 799, a menu 120 wide can start at 799 - 120 + 1 = 680 at most and then covers 680 to
        // 799. std::clamp needs its lower bound not above the upper, so the menu must fit on the
        // screen.
        const QPoint expected(std::clamp(centre.x(), screen.left(), screen.right() - menu->width() + 1),
                              std::clamp(centre.y(), screen.top(), screen.bottom() - menu->height() + 1));
        // A difference of two pixels, both axes added together, is let pass as rounding.
        QVERIFY2((menu->pos() - expected).manhattanLength() <= 2,
                 qPrintable(Where() + QStringLiteral(": the pop-up is at %1,%2, the current spot's centre at %3,%4")
                                          .arg(menu->pos().x())
                                          .arg(menu->pos().y())
                                          .arg(centre.x())
                                          .arg(centre.y())));
        QAction *item = select ? form->SelectAllItem : form->DeselectAllItem;
        const Bytes before = model.frames;
        if (Uniform(0, 1) == 0) {
            QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                              menu->actionGeometry(item).center());
        } else {
            // The menu opens with no item chosen, so one Down reaches Select All and two reach
            // Deselect All; an item put before them would break this count.
            for (int downs = select ? 1 : 2; downs > 0; --downs)
                QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Return);
        }
        QVERIFY2(!menu->isVisible(), qPrintable(Where() + ": the pop-up stayed open"));
        // The whole row of the current spot changes, while the spot itself and the focus stay as
        // they were.
        model.SetRow(keyboard.currentRow, select);
        model.Record(item->text().toStdString(), before, model.second);
    }

    // The widget the model says has the focus. The ruler's keys are not
    // pressed here, so its current label stays the first.
    QWidget *ExpectedFocus() const {
        // Compare holds the result against the form's focus widget, so it has to be the very
        // widget that takes the focus, not a panel around it.
        switch (keyboard.region) {
        case Keyboard::Region::Grid:
            return SpotAt(keyboard.currentRow, keyboard.currentSlot);
        case Keyboard::Region::Ruler:
            return form->FindComponent(QStringLiteral("TimeLabel1"));
        case Keyboard::Region::Overview:
            return form->OverviewPanel;
        default:
            return keyboard.onNextButton ? form->NextButton : form->PrevButton;
        }
    }

    // Types a path into the file dialog that the command opens.
    void RunWithFileDialog(const char *command, const QString &typed) {
        // An empty path stands for cancelling the dialog. The handler is set up first, because
        // trigger() returns only after the dialog is closed.
        bool answered = false;
        uitest::WhenModal<QFileDialog>([&answered, typed](QFileDialog *dialog) {
            answered = true;
            if (typed.isEmpty()) {
                dialog->reject();
                return;
            }
            uitest::TypeIntoFileDialog(dialog, typed);
        });
        form->findChild<QAction *>(QString::fromLatin1(command))->trigger();
        QVERIFY2(answered, qPrintable(Where() + ": no file dialog"));
    }

    void CheckSavedFile(const QString &path) {
        // The bytes are read back from the disk, so this checks what was really written and not
        // what the window believes it wrote.
        QVERIFY2(ReadFile(path) == model.SavedImage(), qPrintable(Where() + ": saved file differs from the model"));
        ++savesCompared;
    }

    void Save() {
        // Comes before the image is compared, because the check is made against the model after
        // its Store.
        model.Store();
        // Without a file name Save has to ask for one, like Save As; with one it must write at
        // once and show no dialog.
        if (model.fileName.empty()) {
            const QString path = folder->filePath(QStringLiteral("scene%1.bin").arg(Uniform(1, 3)));
            RunWithFileDialog("Save1", path);
            model.fileName = model.status = path.toStdString();
            model.SavedAs();
        } else {
            form->findChild<QAction *>(QStringLiteral("Save1"))->trigger();
            // The status is set again because another action may have left a different text there.
            model.status = model.fileName;
        }
        CheckSavedFile(QString::fromStdString(model.fileName));
    }

    void SaveAs() {
        // Ahead of the branch for cancelling: the model stores even when the dialog is then
        // dismissed, while file name and status stay unchanged.
        model.Store();
        if (Uniform(0, 3) == 0) {
            RunWithFileDialog("SaveAs1", QString());
            return;
        }
        // With only three names to choose from, the session soon overwrites its own files, and
        // Load often finds one that exists.
        const QString path = folder->filePath(QStringLiteral("scene%1.bin").arg(Uniform(1, 3)));
        RunWithFileDialog("SaveAs1", path);
        model.fileName = model.status = path.toStdString();
        model.SavedAs();
        CheckSavedFile(path);
    }

    void Load() {
        QString path;
        // One load in three takes a file of random bytes rather than a saved scene. The file
        // object closes at the end of its block, so the bytes are on the disk before the window
        // reads them.
        if (Uniform(0, 2) == 0) {
            const Bytes bytes = RandomFileBytes(random);
            path = folder->filePath(QStringLiteral("other.bin"));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(reinterpret_cast<const char *>(bytes.data()), qint64(bytes.size()));
        } else {
            path = folder->filePath(QStringLiteral("scene%1.bin").arg(Uniform(1, 3)));
        }
        // The scene files come into being only as the session saves them, so early loads often
        // name one that is not there yet.
        if (!QFile::exists(path)) {
            // Loading a name that does not exist changes nothing.
            QString text;
            // The message appears while the Load command is still running, so its answer has to be
            // waiting before the command starts.
            uitest::WhenModal<QMessageBox>([&text](QMessageBox *box) {
                text = box->text();
                uitest::Click(box->button(QMessageBox::Ok));
            });
            RunWithFileDialog("Load1", path);
            QVERIFY2(text == QStringLiteral("File not found."),
                     qPrintable(Where() + ": load of a missing file said \"" + text + "\" for " + path + " status " +
                                form->StatusBar1Panel->text()));
            return;
        }
        // The three copies are taken before the window loads: the bytes for the model to load, and
        // the old frames and file for the history step.
        const Bytes file = ReadFile(path);
        const Bytes before = model.frames;
        const Model::File fileBefore = model.CurrentFile();
        RunWithFileDialog("Load1", path);
        model.Loaded(file, path.toStdString());
        // Recorded for second 1 rather than the current one, and with the file as it was before,
        // so undoing a load can also bring back the file.
        model.Record("Load", before, 1, fileBefore);
    }

    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        uitest::ShortcutKey(form.get(), key, modifiers);
    }

    void UndoOrRedo() {
        const bool undo = Uniform(0, 1) == 0;
        // The menu item and the keys must behave alike; Redo has two shortcuts, Ctrl+Y and
        // Ctrl+Shift+Z, while both key choices for Undo are Ctrl+Z.
        switch (Uniform(0, 2)) {
        case 0:
            form->findChild<QAction *>(QString::fromLatin1(undo ? "Undo1" : "Redo1"))->trigger();
            break;
        case 1:
            Key(undo ? Qt::Key_Z : Qt::Key_Y, Qt::ControlModifier);
            break;
        default:
            Key(Qt::Key_Z, undo ? Qt::ControlModifier : Qt::ControlModifier | Qt::ShiftModifier);
        }
        // Called even with nothing to undo or redo. The window's item is disabled then, so neither
        // side may change.
        if (undo)
            model.Undo();
        else
            model.Redo();
    }

    void GoToSecond() {
        const bool cancel = Uniform(0, 4) == 0;
        // Often near the end, where pastes stop fitting.
        const int target = Uniform(0, 3) == 0 ? Uniform(LastSecond - 30, LastSecond) : Uniform(1, LastSecond);
        bool answered = false;
        uitest::WhenModal<SecondDialog>([&](SecondDialog *dialog) {
            answered = true;
            // The digits are typed without clearing the box, so the number it opens on has to be
            // selected already and give way to them.
            QTest::keyClicks(dialog->SecondBox, QString::number(target));
            QTest::keyClick(dialog->SecondBox, cancel ? Qt::Key_Escape : Qt::Key_Return);
        });
        Key(Qt::Key_G, Qt::ControlModifier);
        QVERIFY2(answered, qPrintable(Where() + ": no Go to Second dialog"));
        // After Escape the model is not told anything, so a window that moved all the same would
        // fail in Compare.
        if (!cancel)
            model.GoTo(target);
    }

    // An Edit command by its key or its menu item.
    void Command(const char *item, int key, Qt::KeyboardModifiers modifiers) {
        // Drawn afresh at each call, so over a session the menu item and the shortcut of a command
        // are both held to the same model change.
        if (Uniform(0, 1) == 0)
            form->findChild<QAction *>(QString::fromLatin1(item))->trigger();
        else
            Key(key, modifiers);
    }

    // Copy, or Cut, which copies and clears.
    void CopySeconds(bool cut) {
        // Copied out before the command runs, since the edit may move the model's selection and
        // the later steps need the seconds it acted on.
        const Seconds selected = model.Selection();
        model.Store();
        // A marker that no copy produces. Without it, a command that wrote nothing could pass
        // because an earlier copy had left the same text.
        clipboard = QStringLiteral("(not copied)");
        if (cut)
            Command("CutSecond1", Qt::Key_X, Qt::ControlModifier);
        else
            Command("CopySecond1", Qt::Key_C, Qt::ControlModifier);
        NoteEdit(selected);
        const QString expected = QString::fromStdString(model.SecondsText(selected));
        QVERIFY2(clipboard == expected, qPrintable(Where() + ": the clipboard holds\n" + clipboard.left(2000) +
                                                   "\nnot\n" + expected.left(2000)));
        // Taken before the clearing below; after it, the model's seconds would be empty and a
        // later paste would be checked against the wrong content.
        copied = model.Copied(selected);
        // Only a cut makes a history step; a plain copy leaves the history alone.
        if (cut)
            model.EditSeconds(model.CutStep(), [&] { model.ClearSeconds(selected); });
    }

    // Another program puts text on the clipboard.
    void PutTextOnClipboard() {
        // The text may or may not describe seconds; the copied value is set to match, and is empty
        // when the text holds none. The window is not told, and reads the text at its next paste.
        ClipboardText offered = RandomClipboardText(random);
        clipboard = QString::fromStdString(offered.text);
        copied = std::move(offered.seconds);
    }

    // A paste of a clipboard without a second: a message, and nothing else.
    void ExpectNoSecondMessage(const std::function<void()> &command) {
        // If no message box appears the text stays empty and the check below fails, so a paste
        // that silently does nothing is caught as well.
        const QString text = MessageOf(command);
        model.Store();
        QVERIFY2(text == QStringLiteral("The clipboard holds no second of a scene."),
                 qPrintable(Where() + ": a paste without a second said \"" + text + "\""));
    }

    // A message box's text, the box answered with OK.
    QString MessageOf(const std::function<void()> &command) {
        QString text;
        // Waits for the box before running the command, because the command returns only once the
        // box has been closed.
        uitest::WhenModal<QMessageBox>([&text](QMessageBox *box) {
            text = box->text();
            uitest::Click(box->button(QMessageBox::Ok));
        });
        command();
        return text;
    }

    void PasteSeconds() {
        const auto paste = [this] { Command("PasteSecond1", Qt::Key_V, Qt::ControlModifier); };
        if (!copied)
            return ExpectNoSecondMessage(paste);
        const Seconds selected = model.Selection();
        const int span = copied->Span();
        // The last second pasted would be first + span - 1. Five copied seconds just fit from
        // LastSecond - 4; from LastSecond - 3 they would end one past the last, and the whole
        // paste is refused.
        if (selected.first + span - 1 > LastSecond) {
            const QString text = MessageOf(paste);
            // A refused paste still stores in the model, but it makes no history step and leaves
            // the selection alone.
            model.Store();
            const QString expected =
                QStringLiteral("The clipboard's %1 seconds do not fit from second %2.").arg(span).arg(selected.first);
            QVERIFY2(text == expected, qPrintable(Where() + ": a paste that does not fit said \"" + text + "\""));
            return;
        }
        paste();
        NoteEdit(selected);
        // Afterwards the pasted seconds are expected to be selected, whatever was selected before,
        // with the last one named first: three seconds pasted from second 10 give {12, 10}.
        model.EditSeconds(
            model.PasteStep(span), [&] { model.PasteCopied(selected.first, *copied); },
            Model::Selected{selected.first + span - 1, selected.first});
    }

    void PasteRepeatedly() {
        const auto paste = [this] { Command("PasteRepeatedly1", Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier); };
        const Seconds selected = model.Selection();
        // From the last second there is nothing after it to fill, so the item must be off. The
        // command is tried all the same, and the model is left alone to show that nothing may
        // happen.
        if (selected.first == LastSecond) {
            QVERIFY2(!form->PasteRepeatedly1->isEnabled(),
                     qPrintable(Where() + ": Paste Repeatedly enabled from the last second"));
            paste();
            return;
        }
        if (!copied)
            return ExpectNoSecondMessage(paste);
        const bool cancel = Uniform(0, 4) == 0;
        const int from = selected.first;
        // Half the draws stay close: with a span of 2 the fill ends at most 3 * 2 + 2 = 8 seconds
        // after the first, which often cuts the last copy short. The rest end anywhere later; from
        // + 1 is in range because the last second was dealt with above.
        const int last = Uniform(0, 1) ? std::min(LastSecond, from + Uniform(1, 3 * copied->Span() + 2))
                                       : Uniform(from + 1, LastSecond);
        bool answered = false;
        int lowest = 0, offered = 0;
        uitest::WhenModal<SecondDialog>([&](SecondDialog *dialog) {
            answered = true;
            // Both values are read before the typing changes them, and checked once the dialog has
            // closed.
            lowest = dialog->SecondBox->minimum();
            offered = dialog->SecondBox->value();
            QTest::keyClicks(dialog->SecondBox, QString::number(last));
            QTest::keyClick(dialog->SecondBox, cancel ? Qt::Key_Escape : Qt::Key_Return);
        });
        paste();
        QVERIFY2(answered, qPrintable(Where() + ": no Paste Repeatedly dialog"));
        QVERIFY2(lowest == from + 1,
                 qPrintable(Where() + QStringLiteral(": Paste Repeatedly fills from %1").arg(lowest)));
        // The dialog offers the end of the selection, but at least the next second: with 10 to 15
        // selected it offers 15, with only 10 selected it offers 11.
        QVERIFY2(offered == std::max(from + 1, selected.last),
                 qPrintable(Where() + QStringLiteral(": Paste Repeatedly offers to fill through %1").arg(offered)));
        // Before the test for cancelling, since the model stores as soon as the command runs.
        model.Store();
        if (cancel)
            return;
        NoteEdit(selected);
        model.EditSeconds(
            "Paste Repeatedly", [&] { model.PasteCopiedRepeatedly(from, last, *copied); }, Model::Selected{last, from});
    }

    // Clear, Insert or Delete of the selected seconds.
    void ChangeSelectedSeconds() {
        // One copy serves the edit and the new selection, so the three commands act on the seconds
        // that were selected when the key was pressed.
        const Seconds selected = model.Selection();
        NoteEdit(selected);
        switch (Uniform(0, 2)) {
        case 0:
            Command("ClearSecond1", Qt::Key_Delete, Qt::NoModifier);
            // ClearStep() is worked out before EditSeconds starts, so the step's name describes
            // the selection as it was before the edit.
            model.EditSeconds(model.ClearStep(), [&] { model.ClearSeconds(selected); });
            break;
        case 1:
            Command("InsertSecond1", Qt::Key_I, Qt::ControlModifier);
            // The same seconds stay selected after an insert and now cover the new ones.
            model.EditSeconds(
                model.InsertStep(), [&] { model.InsertSeconds(selected); },
                Model::Selected{selected.last, selected.first});
            break;
        default:
            Command("DeleteSecond1", Qt::Key_Delete, Qt::ControlModifier);
            // After a delete only the first of the seconds stays selected: deleting 10 to 15
            // leaves second 10.
            model.EditSeconds(
                model.DeleteStep(), [&] { model.DeleteSeconds(selected); },
                Model::Selected{selected.first, selected.first});
        }
    }

    // Serves the summary at the end of the run, which tells how many Edit commands acted on more
    // than one second; no check depends on it.
    void NoteEdit(Seconds selected) {
        ++edits;
        if (selected.Count() > 1)
            ++editsOfSeveralSeconds;
    }

    // A fade typed into its dialog, or with the seconds and slots it starts
    // on: the whole selected seconds.
    void Fade() {
        const bool cancel = Uniform(0, 5) == 0;
        const bool fromTheSelection = Uniform(0, 2) == 0;
        const Seconds selected = model.Selection();
        const int output = Uniform(3, 4);
        // Keeps both ends within two seconds of the current one, so that a fade often touches the
        // second on show. Nothing puts the two in order, so a fade may be typed with its end
        // before its start.
        const auto nearby = [this] { return std::clamp(model.second + Uniform(-2, 2), 1, LastSecond); };
        // In the order of the dialog's boxes: second, slot and level of the start, then the same
        // for the end. A braced list is evaluated from left to right, so the draws come in a fixed
        // order.
        int ends[6] = {nearby(), Uniform(1, Slots), Uniform(0, 127), nearby(), Uniform(1, Slots), Uniform(0, 127)};
        // The seconds and slots take the values the dialog should already show, and are then not
        // typed; the fade succeeds only if the dialog really started on them.
        if (fromTheSelection) {
            ends[0] = selected.first;
            ends[1] = 1;
            ends[3] = selected.last;
            ends[4] = Slots;
        }
        bool answered = false;
        std::array<int, 6> opened{};
        uitest::WhenModal<FadeDialog>([&](FadeDialog *dialog) {
            answered = true;
            // The box lists output 3 first and output 4 second, hence the index.
            dialog->OutputBox->setCurrentIndex(output - 3);
            QSpinBox *boxes[6] = {dialog->FromSecondBox, dialog->FromSlotBox, dialog->FromLevelBox,
                                  dialog->ToSecondBox,   dialog->ToSlotBox,   dialog->ToLevelBox};
            for (int field = 0; field < 6; ++field) {
                // Noted before the typing, for the check that the dialog opened on the selection.
                opened[std::size_t(field)] = boxes[field]->value();
                // Fields 2 and 5 are the levels, which are typed in either case; the others keep
                // what the dialog put there.
                if (fromTheSelection && field != 2 && field != 5)
                    continue;
                boxes[field]->selectAll();
                QTest::keyClicks(boxes[field], QString::number(ends[field]));
            }
            QTest::keyClick(boxes[5], cancel ? Qt::Key_Escape : Qt::Key_Return);
        });
        Command("Fade1", Qt::Key_F, Qt::ControlModifier);
        QVERIFY2(answered, qPrintable(Where() + ": no Fade dialog"));
        // With seconds 10 to 12 selected, the dialog has to open on second 10, slot 1, level 0,
        // and second 12, the last slot, level 127.
        const std::array<int, 6> selection{selected.first, 1, 0, selected.last, Slots, 127};
        QVERIFY2(
            opened == selection,
            qPrintable(Where() + QStringLiteral(": the Fade dialog opened on second %1 slot %2 to second %3 slot %4")
                                     .arg(opened[0])
                                     .arg(opened[1])
                                     .arg(opened[3])
                                     .arg(opened[4])));
        model.Store();
        if (cancel)
            return;
        NoteEdit(selected);
        // Both ends are turned into frame numbers, so a fade can start and end in the middle of a
        // second.
        model.EditSeconds("Fade", [&] {
            model.Fade(output, Model::FrameOf(ends[0], ends[1]), ends[2], Model::FrameOf(ends[3], ends[4]), ends[5]);
        });
    }

    // A label file, imported through its file dialog.
    void ImportTimingMarks() {
        const LabelFile labels = RandomLabelFile(random, model.second);
        const QString path = folder->filePath(QStringLiteral("labels.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(labels.text.data(), qint64(labels.text.size()));
        // Closed here by hand because the object lives to the end of the method, and the window
        // reads the file before that.
        file.close();
        // A single mark outside the seconds is enough for the window to owe the user a message.
        const bool outside = !std::all_of(labels.frames.begin(), labels.frames.end(), Model::IsFrameOfASecond);
        QString told;
        // The zero timer fires only when an event loop runs, and the file dialog's is the next to
        // do so; the wait for the message thus begins after the command has started.
        if (outside)
            QTimer::singleShot(0, [&told] {
                uitest::WhenModal<QMessageBox>([&told](QMessageBox *box) {
                    told = box->text();
                    box->accept();
                });
            });
        RunWithFileDialog("ImportTimingMarks1", path);
        // Either wording passes, for one mark or for several. When no mark lies outside, nothing
        // is required of the text.
        QVERIFY2(!outside || told.contains(QStringLiteral("lie outside")) ||
                     told.contains(QStringLiteral("lies outside")),
                 qPrintable(Where() + ": no word of the marks outside the seconds: " + told));
        model.MarksRead(labels.frames);
    }

    void TimingMarkKey() {
        // With no mark in the seconds the two items are off, and the key goes
        // on to the focused widget; a Qt button takes any arrow as a move of
        // the focus to the other one.
        if (model.markedFrames.empty() && keyboard.region == Keyboard::Region::Buttons)
            keyboard.onNextButton = !keyboard.onNextButton;
        if (Uniform(0, 1) == 0) {
            Key(Qt::Key_Right, Qt::ControlModifier);
            // Seconds count from 1, so 0 can stand for no marked second in that direction; the
            // current second then stays.
            if (const int next = model.MarkedSecondAfter())
                model.GoTo(next);
        } else {
            Key(Qt::Key_Left, Qt::ControlModifier);
            if (const int previous = model.MarkedSecondBefore())
                model.GoTo(previous);
        }
    }

    // A pulse typed into its dialog, sometimes between the seconds it starts
    // with: the selected ones when there are several, else all.
    void PulseAtTimingMarks() {
        // Without a mark there is nothing to pulse at, so labels are imported instead and a later
        // pulse has something to work on.
        if (model.markedFrames.empty())
            return ImportTimingMarks();
        const bool cancel = Uniform(0, 5) == 0;
        const bool startingSeconds = Uniform(0, 2) == 0;
        const Seconds selected = model.Selection();
        // A single selected second does not count as a choice: the dialog is then expected to
        // start with all seconds, from 1 to the last.
        const Seconds starting = selected.Count() > 1 ? selected : Seconds{1, LastSecond};
        std::vector<int> outputs{1, 2, 3, 4, 5, 6, 7, 8};
        // Shuffling all eight and keeping the first one to three gives different outputs in any
        // order, typed for instance as "7, 2".
        std::shuffle(outputs.begin(), outputs.end(), random);
        outputs.resize(std::size_t(Uniform(1, 3)));
        QStringList listed;
        for (const int output : outputs)
            listed << QString::number(output);
        const int from = std::clamp(model.second + Uniform(-20, 5), 1, LastSecond);
        // In the order of the boxes in the dialog: frames, level, every, first and last second.
        // The last is never before the first, so the dialog has no reason to refuse the range.
        int fields[5] = {Uniform(1, 30), Uniform(1, 127), Uniform(1, 3), from,
                         std::clamp(from + Uniform(0, 40), from, LastSecond)};
        if (startingSeconds) {
            fields[3] = starting.first;
            fields[4] = starting.last;
        }
        // Seconds without a marked frame change nothing, and the window says so.
        const bool marksInSeconds = model.MarksInSeconds(fields[3], fields[4]);
        bool answered = false;
        QString told;
        Seconds opened;
        uitest::WhenModal<PulseDialog>([&](PulseDialog *dialog) {
            answered = true;
            // Set up inside the handler because the message comes after the Pulse dialog's Enter.
            // It is set up only when a message is due; otherwise it would wait on and could answer
            // some later box.
            if (!cancel && !marksInSeconds)
                uitest::WhenModal<QMessageBox>([&told](QMessageBox *box) {
                    told = box->text();
                    box->accept();
                });
            opened = {dialog->FromSecondBox->value(), dialog->ToSecondBox->value()};
            dialog->OutputsEdit->selectAll();
            QTest::keyClicks(dialog->OutputsEdit, listed.join(QStringLiteral(", ")));
            NumberBox *boxes[5] = {dialog->FramesBox, dialog->LevelBox, dialog->EveryBox, dialog->FromSecondBox,
                                   dialog->ToSecondBox};
            // With 3, the two boxes for the seconds are left untouched, so the pulse covers
            // whatever the dialog started with.
            const int typed = startingSeconds ? 3 : 5;
            for (int field = 0; field < typed; ++field) {
                boxes[field]->selectAll();
                QTest::keyClicks(boxes[field], QString::number(fields[field]));
            }
            // Pressed in the last box typed into, as a user would, which ends the dialog with that
            // box still holding the focus.
            QTest::keyClick(boxes[typed - 1], cancel ? Qt::Key_Escape : Qt::Key_Return);
        });
        Command("PulseAtTimingMarks1", Qt::Key_B, Qt::ControlModifier);
        QVERIFY2(answered, qPrintable(Where() + ": no Pulse dialog"));
        QVERIFY2(
            opened == starting,
            qPrintable(
                Where() +
                QStringLiteral(": the Pulse dialog opened on seconds %1 to %2").arg(opened.first).arg(opened.last)));
        // Comes before both early returns: cancelled or without a mark in range, the command still
        // stores, but neither case makes a history step.
        model.Store();
        if (cancel)
            return;
        if (!marksInSeconds) {
            // The message names one second when first and last are the same, and both otherwise.
            const QString expected =
                fields[3] == fields[4]
                    ? QStringLiteral("No timing marks in second %1; the scene is unchanged.").arg(fields[3])
                    : QStringLiteral("No timing marks between seconds %1 and %2; the scene is unchanged.")
                          .arg(fields[3])
                          .arg(fields[4]);
            QVERIFY2(told == expected, qPrintable(Where() + ": told '" + told + "'"));
            return;
        }
        model.EditSeconds("Pulse at Timing Marks",
                          [&] { model.Pulse(outputs, fields[0], fields[1], fields[2], fields[3], fields[4]); });
    }

    void NavigationKey() {
        switch (Uniform(0, 5)) {
        case 0:
            Key(Qt::Key_PageDown);
            // Step goes round at the ends, unlike the stretching with Shift, which stops there.
            model.Step(+1);
            break;
        case 1:
            Key(Qt::Key_PageUp);
            model.Step(-1);
            break;
        case 2:
            Key(Qt::Key_Home, Qt::ControlModifier);
            model.GoTo(1);
            break;
        case 3:
            Key(Qt::Key_End, Qt::ControlModifier);
            // Ctrl+End leads to the first marked second; with none marked the result is 0 and the
            // window must stay where it is.
            if (const int marked = model.FirstMarkedSecond())
                model.GoTo(marked);
            break;
        case 4:
            // The key steps like a click on Next, but the keyboard is left alone here: the focus
            // must not move to the button.
            Key(Qt::Key_N, Qt::AltModifier);
            model.Step(+1);
            break;
        default:
            Key(Qt::Key_P, Qt::AltModifier);
            model.Step(-1);
        }
    }

    // The keys with Shift, which stretch the selection; the page keys a few
    // times over, as a hand holds them.
    void StretchKey() {
        switch (Uniform(0, 5)) {
        case 0:
        case 1:
            for (int presses = Uniform(1, 12); presses > 0; --presses) {
                Key(Qt::Key_PageDown, Qt::ShiftModifier);
                // At the last second the key is still pressed but the model does not move, so the
                // window must not go round to second 1 while stretching.
                if (model.second < LastSecond)
                    model.Stretch(model.second + 1);
            }
            break;
        case 2:
        case 3:
            for (int presses = Uniform(1, 12); presses > 0; --presses) {
                Key(Qt::Key_PageUp, Qt::ShiftModifier);
                // The same limit at the other end: from second 1 a further Shift+Page Up changes
                // nothing.
                if (model.second > 1)
                    model.Stretch(model.second - 1);
            }
            break;
        case 4:
            Key(Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier);
            model.Stretch(1);
            break;
        default:
            Key(Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
            // Without a marked second there is nothing to stretch to, and the selection stays.
            if (const int marked = model.FirstMarkedSecond())
                model.Stretch(marked);
        }
    }

    // Select Seconds, answered as a user does: both numbers typed, then
    // Enter; now and then the last before the first, which it refuses.
    void SelectSeconds() {
        const int choice = Uniform(0, 7);
        const int first = Uniform(0, 3) == 0 ? Uniform(LastSecond - 30, LastSecond) : Uniform(1, LastSecond);
        // Three times in four the range is at most 13 seconds long, otherwise up to 301; the cap
        // keeps its end from passing the last second.
        const int last = std::min(LastSecond, first + (Uniform(0, 3) == 0 ? Uniform(0, 300) : Uniform(0, 12)));
        const bool cancel = choice == 0;
        // With both numbers equal there is no wrong order to type, so such a draw is treated as an
        // ordinary selection.
        const bool backwards = choice == 1 && first < last;
        bool answered = false;
        bool stayedOpen = false;
        Seconds opened;
        uitest::WhenModal<SelectSecondsDialog>([&](SelectSecondsDialog *dialog) {
            answered = true;
            // Read before the typing, to check that the dialog opens on the seconds now selected.
            opened = {dialog->FirstSecondBox->value(), dialog->LastSecondBox->value()};
            // Tab selects the next box's number only in the active window,
            // which the offscreen platform makes of a new dialog late, or
            // under load not at all; a hand types once the dialog has come up.
            QApplication::setActiveWindow(dialog);
            if (cancel) {
                QTest::keyClick(dialog->FirstSecondBox, Qt::Key_Escape);
                return;
            }
            QTest::keyClicks(dialog->FirstSecondBox, QString::number(backwards ? last : first));
            QTest::keyClick(dialog->FirstSecondBox, Qt::Key_Tab);
            QTest::keyClicks(dialog->LastSecondBox, QString::number(backwards ? first : last));
            QTest::keyClick(dialog->LastSecondBox, Qt::Key_Return);
            // A refused range has to leave the dialog open. Escape then closes it, since otherwise
            // the command would never return.
            if (backwards) {
                stayedOpen = dialog->isVisible();
                QTest::keyClick(dialog->FirstSecondBox, Qt::Key_Escape);
            }
        });
        Command("SelectSeconds1", Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY2(answered, qPrintable(Where() + ": no Select Seconds dialog"));
        QVERIFY2(opened == model.Selection(),
                 qPrintable(Where() +
                            QStringLiteral(": Select Seconds opened on %1-%2").arg(opened.first).arg(opened.last)));
        QVERIFY2(!backwards || stayedOpen,
                 qPrintable(Where() + QStringLiteral(": Select Seconds took %1-%2").arg(last).arg(first)));
        // The last second goes first, the order also used for the selection after a paste; a
        // cancelled or refused dialog leaves the model untouched.
        if (!cancel && !backwards)
            model.Select({last, first});
    }

    // A click, or a press and a drag, in the overview; with Shift they
    // stretch the selection.
    void PointAtOverview(bool shift) {
        // The events go to the window and not the strip, so it is left to Qt to find the widget
        // under the pointer and keep it while the button is down.
        QWindow *window = form->windowHandle();
        const auto at = [this](int x) { return uitest::InWindow(form->OverviewPanel, QPoint(x, 20)); };
        // The strip keeps the span it had at the press until the release.
        const int span = model.OverviewSpan();
        // The strip is 750 pixels wide. With a span of 300 seconds, x = 374 gives 374 * 300 / 750
        // = 149 and so second 150, and x = 749 gives second 300. At x = -50 the sum is -19, which
        // the clamp raises to 1.
        const auto secondAt = [span](int x) { return std::clamp(x * span / 750 + 1, 1, span); };
        const auto choose = [this, shift](int second) {
            if (shift)
                model.Stretch(second);
            else
                model.GoTo(second);
        };
        // Past the press only another second counts.
        const auto follow = [&](int x) {
            // A move or release within the second already reached adds nothing to the model, so
            // the release after a plain click does not count as a second choice.
            if (const int second = secondAt(x); second != model.second)
                choose(second);
        };
        const Qt::KeyboardModifiers modifiers = shift ? Qt::ShiftModifier : Qt::NoModifier;
        int x = Uniform(0, 749);
        QTest::mousePress(window, Qt::LeftButton, modifiers, at(x));
        // The press itself always counts, even on the current second: without Shift it goes there
        // like any other choice.
        choose(secondAt(x));
        for (int moves = Uniform(0, 2); moves > 0; --moves) {
            // Goes past both edges of the strip on purpose: a drag outside must hold on to the
            // first or last second of the span.
            x = Uniform(-50, 800);
            QTest::mouseMove(window, at(x));
            follow(x);
        }
        QTest::mouseRelease(window, Qt::LeftButton, modifiers, at(x));
        follow(x);
    }

    void Compare() {
        // The session is compared before anything shown, so a failure here points at the editing
        // itself and not at how the window presents it.
        const std::string difference = SessionDifference(form->Session, model);
        QVERIFY2(difference.empty(),
                 qPrintable(Where() + ": the session differs from the model: " + QString::fromStdString(difference)));
        // The window keeps its focus widget while a dialog or a pop-up has
        // the keyboard, and gives it back when it is active again.
        QWidget *focused = form->focusWidget();
        QWidget *expected = ExpectedFocus();
        QVERIFY2(focused == expected,
                 qPrintable(Where() + ": the focus is on " + (focused ? focused->objectName() : "nothing") +
                            ", the model's on " + expected->objectName()));
        // The display has five digits with leading zeros, so second 42 reads "00042".
        QVERIFY2(form->FrameLabel->text() == QStringLiteral("%1").arg(model.second, 5, 10, QLatin1Char('0')),
                 qPrintable(Where() + ": second display " + form->FrameLabel->text()));
        const scene::SecondSpan selected = form->Selection();
        // The window's selection has an order of its own, first to last, while the current second
        // may be at either end; that is why all three numbers are compared.
        QVERIFY2(form->CurrentSecond == model.second && selected.first == model.Selection().first &&
                     selected.last == model.Selection().last,
                 qPrintable(Where() + QStringLiteral(": second %1 of %2-%3 selected, the model %4 of %5-%6")
                                          .arg(form->CurrentSecond)
                                          .arg(selected.first)
                                          .arg(selected.last)
                                          .arg(model.second)
                                          .arg(model.Selection().first)
                                          .arg(model.Selection().last)));
        // Both lists have to name the items in the same order, as they are compared place by place
        // and printed next to each other.
        const QStringList items{form->CutSecond1->text(),   form->CopySecond1->text(),   form->PasteSecond1->text(),
                                form->ClearSecond1->text(), form->InsertSecond1->text(), form->DeleteSecond1->text()};
        const QStringList expectedItems{CutItem(model),   CopyItem(model),   PasteItem(model),
                                        ClearItem(model), InsertItem(model), DeleteItem(model)};
        QVERIFY2(items == expectedItems,
                 qPrintable(Where() + ": the Edit items say " + items.join(QStringLiteral(" | ")) + ", the model " +
                            expectedItems.join(QStringLiteral(" | "))));
        QVERIFY2(form->PasteRepeatedly1->isEnabled() == (model.Selection().first < LastSecond),
                 qPrintable(Where() + ": Paste Repeatedly enabled or not from the wrong second"));
        QVERIFY2(form->StatusBar1Panel->text().toStdString() == model.status, qPrintable(Where() + ": status bar"));
        QVERIFY2(form->CurrentFileName == QString::fromStdString(model.fileName),
                 qPrintable(Where() + ": current file " + form->CurrentFileName));
        // The text and the enabled state are checked together, so an item with the right name that
        // cannot be chosen fails too.
        QVERIFY2(form->Undo1->text() == UndoText(model) && form->Undo1->isEnabled() == (model.done > 0),
                 qPrintable(Where() + ": " + form->Undo1->text() + ", the model " + UndoText(model)));
        QVERIFY2(form->Redo1->text() == RedoText(model) &&
                     form->Redo1->isEnabled() == (model.done < model.history.size()),
                 qPrintable(Where() + ": " + form->Redo1->text() + ", the model " + RedoText(model)));
        for (int slot = 1; slot <= Slots; ++slot) {
            // A marked frame's label has to be both red and bold, and an unmarked one neither;
            // having just one of the two fails for either.
            const bool marked = model.Marked(Model::FrameOf(model.second, slot));
            auto *label = qobject_cast<QLabel *>(form->FindComponent(QStringLiteral("TimeLabel%1").arg(slot)));
            QVERIFY2((label->palette().color(QPalette::WindowText) == look::Red) == marked &&
                         label->font().bold() == marked,
                     qPrintable(Where() + QStringLiteral(": ruler label %1").arg(slot)));
            for (int row = 1; row <= Rows; ++row) {
                const Spot shown = ShownBy(*SpotAt(row, slot));
                const scene::WorkingSpot &working = form->Session.Spot(row, slot);
                // The panel is first held against the session's own working spot, then against the
                // model. A failure here means the window draws something other than what its
                // session holds.
                QVERIFY2(shown == LookOf(row, working),
                         qPrintable(Where() + QStringLiteral(": spot row %1 slot %2 shows %3 for its working spot: %4")
                                                  .arg(row)
                                                  .arg(slot)
                                                  .arg(Described(shown))
                                                  .arg(QString::fromStdString(editormodel::Described(working)))));
                // Addressed with row and slot counted from 1, like the panels.
                const Spot &expected = model.grid[row][slot];
                QVERIFY2(shown == expected,
                         qPrintable(Where() + QStringLiteral(": spot row %1 slot %2 shows %3, the model %4")
                                                  .arg(row)
                                                  .arg(slot)
                                                  .arg(Described(shown))
                                                  .arg(Described(expected))));
                ++comparedSpots;
            }
        }
        for (int slot = 1; slot <= Slots; ++slot) {
            const int frame = Model::FrameOf(model.second, slot);
            // The binary search needs the model's marked frames in ascending order.
            const bool marked = std::binary_search(model.markedFrames.begin(), model.markedFrames.end(), frame);
            // The panel keeps its marks from index 0, so slot 1 is found at place 0.
            QVERIFY2(form->TimePanel->Marked()[std::size_t(slot - 1)] == marked,
                     qPrintable(Where() + QStringLiteral(": the ruler's timing mark of slot %1").arg(slot)));
        }
        // The overview shows the scene as Save would write it.
        const Bytes stored = model.AsStored();
        scene::FrameBuffer scene;
        std::copy(stored.begin(), stored.end(), scene.Bytes().begin());
        // One column for each pixel of the strip's 750; PointAtOverview divides by the same
        // number, so the two have to change together.
        const scene::OverviewScale scale{model.OverviewSpan(), 750};
        const scene::SceneOverview &overview = form->OverviewPanel->Overview();
        QVERIFY2(overview.Scale() == scale, qPrintable(Where() + QStringLiteral(": the overview spans %1 seconds, "
                                                                                "the model %2")
                                                                     .arg(overview.Scale().span)
                                                                     .arg(scale.span)));
        // The expected columns come from the application's own summary function, run on the
        // model's bytes. What is checked is that the strip keeps up with the scene, not how a
        // column is worked out.
        QVERIFY2(overview.Columns() == scene::SummarizeColumns(scene, scale),
                 qPrintable(Where() + ": the overview's columns differ from the model's scene"));
    }

private slots:
    void initTestCase() { KeepSettingsReadOnly(); }
    void init() {
        // A dialog that nobody answers fails the run instead of hanging it.
        stuckDialogs = std::make_unique<QTimer>();
        // Dialogs run an event loop of their own, so the timer goes on ticking while the test
        // waits inside a command.
        connect(stuckDialogs.get(), &QTimer::timeout, this, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            // Counts ticks in a row with the same dialog open; another dialog, or none, starts
            // again at 0. A count above 0 thus means that there is a dialog, which the lines below
            // rely on.
            stuckTicks = modal && modal == lastModal ? stuckTicks + 1 : 0;
            lastModal = modal;
            // Thirty ticks of 100 ms allow a dialog about three seconds.
            if (stuckTicks >= 30) {
                // The description is written down before the dialog is closed, while its class and
                // the action under way are still known.
                stuckDialog = modal->metaObject()->className() + QStringLiteral(" during ") + Where();
                qobject_cast<QDialog *>(modal)->reject();
            }
        });
        stuckDialogs->start(100);
        folder = std::make_unique<QTemporaryDir>();
        QVERIFY(folder->isValid());
        form = std::make_unique<TMainForm>();
        form->SpotMoveWait = 0;
        // The window gets the test's own string in place of the system's clipboard, so other
        // programs cannot disturb a run and the test can read and set the text directly.
        form->Clipboard = {[this] { return clipboard; }, [this](const QString &text) { clipboard = text; }};
        clipboard.clear();
        copied.reset();
        form->show();
        // Mouse and key events are sent to the window's handle, so the window has to be on the
        // screen before the first action.
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QApplication::setActiveWindow(form.get());
        // A fresh model for a fresh window: if only one of them were renewed, the first Compare
        // would already fail.
        model = Model();
        keyboard = Keyboard();
    }
    void cleanup() {
        // The timer goes first so that it cannot fire while the window is being taken down, and
        // the folder goes last so that its files outlive the window that uses them.
        stuckDialogs.reset();
        form.reset();
        folder.reset();
    }

    void randomUserSessionsMatchTheModel() {
        bool seeded = false;
        seed = qEnvironmentVariableIntValue("MODEL_TEST_SEED", &seeded);
        // Also reached when the variable is set but is not a number, as the conversion then
        // reports failure.
        if (!seeded)
            seed = std::random_device{}();
        random.seed(seed);
        const int actions =
            qEnvironmentVariableIsSet("MODEL_TEST_ACTIONS") ? qEnvironmentVariableIntValue("MODEL_TEST_ACTIONS") : 1000;
        // Printed before the first action, so the seed is known even if the run is broken off.
        qInfo("model test seed %u (replay with MODEL_TEST_SEED=%u), %d actions", seed, seed, actions);

        // Weighted like a real session: mostly spot edits, some stepping, few file commands.
        const std::vector<int> weights{30, 6, 10, 5, 5, 8, 7, 1, 2, 1, 2,  1, 10, 3,  4,
                                       3,  4, 4,  2, 4, 2, 4, 1, 3, 2, 16, 6, 5,  24, 4};
        // A weight's place is the kind in the switch below, so the two lists must stay in step: 30
        // weights for cases 0 to 28 and the default. They add up to 179, so a click on a spot,
        // with weight 30, comes about one time in six.
        std::discrete_distribution<int> pick(weights.begin(), weights.end());
        for (int action = 0; action < actions; ++action) {
            // Row and slot are drawn for every action, even for kinds that ignore them, and appear
            // in each failure message.
            const int row = Uniform(1, Rows);
            const int slot = Uniform(1, Slots);
            const int kind = pick(random);
            context = QStringLiteral("action %1 (kind %2, row %3, slot %4)").arg(action).arg(kind).arg(row).arg(slot);
            switch (kind) {
            case 0:
                ClickSpot(row, slot, false);
                break;
            case 1:
                // On level rows the first click's dialog takes the second click.
                ClickSpot(row, slot, !IsLevelRow(row));
                break;
            case 2:
                Drag(row, slot);
                break;
            case 3:
                Popup(row, slot, Uniform(0, 1) == 0);
                break;
            case 4: {
                const Bytes before = model.frames;
                // Marks the end from the ruler. The keyboard is left as it is, so a click on a
                // label must not take the focus.
                uitest::Click(qobject_cast<QLabel *>(form->FindComponent(QStringLiteral("TimeLabel%1").arg(slot))));
                model.MarkEnd(slot);
                model.Record("End of Scene", before, model.second);
                break;
            }
            case 5:
                uitest::Click(form->NextButton);
                model.Step(+1);
                // A click with the pointer gives the button the focus, so the next F6 is expected
                // to start from the buttons.
                keyboard.FocusButton(true);
                break;
            case 6:
                uitest::Click(form->PrevButton);
                model.Step(-1);
                keyboard.FocusButton(false);
                break;
            case 7: {
                // Holding Next down long enough to wrap around the last second.
                for (int presses = Uniform(1, LastSecond + 2); presses > 0; --presses) {
                    // click() runs the button without the pointer, so unlike the case above the
                    // focus is not expected to move.
                    form->NextButton->click();
                    model.Step(+1);
                }
                break;
            }
            case 8:
                Save();
                break;
            case 9:
                SaveAs();
                break;
            case 10:
                Load();
                break;
            case 11: {
                const Bytes before = model.frames;
                // Kept for the history step, as in Load, because starting anew also changes the
                // current file.
                const Model::File fileBefore = model.CurrentFile();
                form->findChild<QAction *>(QStringLiteral("N2"))->trigger();
                model.Cleared();
                model.Record("New", before, 1, fileBefore);
                break;
            }
            case 12:
                UndoOrRedo();
                break;
            case 13:
                GoToSecond();
                break;
            case 14:
                NavigationKey();
                break;
            case 15:
                // One time in four the copy is a cut.
                CopySeconds(Uniform(0, 3) == 0);
                break;
            case 16:
                PutTextOnClipboard();
                break;
            case 17:
                PasteSeconds();
                break;
            case 18:
                PasteRepeatedly();
                break;
            case 19:
                ChangeSelectedSeconds();
                break;
            case 20:
                Fade();
                break;
            case 21:
                PointAtOverview(false);
                break;
            case 22:
                ImportTimingMarks();
                break;
            case 23:
                TimingMarkKey();
                break;
            case 24:
                PulseAtTimingMarks();
                break;
            case 25:
                StretchKey();
                break;
            case 26:
                SelectSeconds();
                break;
            case 27:
                PointAtOverview(true);
                break;
            case 28:
                GridKey();
                break;
            default:
                LeaveTheGrid();
            }
            // A dialog that the timer had to close counts as a failure of its own, even if the
            // window and the model would agree afterwards.
            QVERIFY2(stuckDialog.isEmpty(), qPrintable(QStringLiteral("unanswered dialog: ") + stuckDialog));
            // Stops before Compare, because after a failed helper the model may have been left
            // halfway, and a second message would only hide the first.
            if (QTest::currentTestFailed())
                return;
            Compare();
            if (QTest::currentTestFailed())
                return;
        }
        qInfo("%d actions compared: %d spot states and %d saved files matched the model; %d of %d Edit commands "
              "acted on several seconds",
              actions, comparedSpots, savesCompared, editsOfSeveralSeconds, edits);
    }
};

// Supplies main with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(ModelTest)
#include "ModelTest.moc"
