// The editing session without a window: each command on tables of scenes,
// seconds and selections, the step it records, the selection it leaves,
// its undo and redo, and what its SessionChange tells a view to repaint.
#include "scene/EditSession.h"

#include "PatternedScene.h"
#include "SceneFileTestSupport.h"
#include "scene/SceneFile.h"
#include "scene/SceneSummary.h"

#include <gtest/gtest.h>

#include <bitset>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace scene {

void PrintTo(const WorkingSpot &spot, std::ostream *out) {
    *out << "{on " << spot.on << ", draggedOver " << spot.draggedOver << ", level " << spot.level << ", hintShowsLevel "
         << spot.hintShowsLevel << '}';
}

void PrintTo(const FileState &file, std::ostream *out) {
    *out << "{\"" << file.fileName << "\", \"" << file.statusText << "\"}";
}

namespace {

namespace fs = std::filesystem;
using fixtures::Patterned;
using testing_support::Bytes;
using testing_support::ReadBytes;
using testing_support::WriteBytes;

// Names the frames that differ, as scenetool diff would, instead of
// printing two scenes of 131,070 bytes.
testing::AssertionResult SameScene(const FrameBuffer &actual, const FrameBuffer &expected) {
    if (actual == expected)
        return testing::AssertionSuccess();
    testing::AssertionResult failure = testing::AssertionFailure();
    const std::vector<std::string> differences = DescribeDifferences(expected, actual);
    for (std::size_t line = 0; line < differences.size() && line < 5; ++line)
        failure << "\n  " << differences[line];
    if (differences.size() > 5)
        failure << "\n  and " << differences.size() - 5 << " more";
    return failure;
}

// Runs of set bits, counted from 1: "7", "1-30", "2,5".
template <std::size_t N> std::string Numbers(const std::bitset<N> &bits) {
    std::string text;
    for (std::size_t first = 0; first < N; ++first) {
        if (!bits.test(first))
            continue;
        std::size_t last = first;
        while (last + 1 < N && bits.test(last + 1))
            ++last;
        text += (text.empty() ? "" : ",") + std::to_string(first + 1);
        if (last > first)
            text += "-" + std::to_string(last + 1);
        first = last;
    }
    return text;
}

// What a change tells the window to show again, in a few words.
std::string Describe(const SessionChange &change) {
    std::string text;
    const auto add = [&text](const std::string &part) { text += (text.empty() ? "" : ", ") + part; };
    if (change.spotRows.all() && change.spotSlots.all())
        add("every spot");
    else if (change.spotRows.any() || change.spotSlots.any())
        add("rows " + Numbers(change.spotRows) + " slots " + Numbers(change.spotSlots));
    if (change.secondReloaded)
        add("reloaded");
    if (change.selection)
        add("selection");
    if (change.seconds.first <= change.seconds.last)
        add("seconds " + std::to_string(change.seconds.first) + "-" + std::to_string(change.seconds.last));
    if (change.history)
        add("history");
    if (change.file)
        add("file");
    if (change.marks)
        add("marks");
    return text.empty() ? "nothing" : text;
}

const char *const EveryCommandShows = "every spot, reloaded, selection, seconds 1-1455, history";
const char *const EveryMoveShows = "every spot, reloaded, selection";

// Seconds of a scene unlike the session's, as the clipboard would carry
// them: each by its distance from the first, so that gaps stay gaps.
const FrameBuffer &Source() {
    static const FrameBuffer source = Patterned(101);
    return source;
}

SecondsBlock BlockOf(std::initializer_list<int> seconds) {
    SecondsBlock block;
    for (const int second : seconds)
        block.seconds.push_back({second - *seconds.begin(), FramesOfSecond(Source(), second)});
    return block;
}

// Marks in seconds 1, 2 (twice on one frame), 40 and the last second's
// last frame, and one before the first second.
const int MarkedFrames[] = {FrameOf(1, 2), FrameOf(2, 17), FrameOf(40, 1), FrameOf(LastSecond, 30)};

std::vector<TimingMark> Marks() {
    return {{"1.000000", FrameOf(1, 2), ""},
            {"2.500000", FrameOf(2, 17), ""},
            {"2.5", FrameOf(2, 17), "Verse 1"},
            {"39.966667", FrameOf(40, 1), "Chorus"},
            {"1455.933333", FrameOf(LastSecond, 30), ""},
            {"0.5", 16, ""}};
}

void SetStoredValue(FrameBuffer &scene, int second, int row, int slot, int value) {
    const int frame = FrameOf(second, slot);
    if (IsLevelOutput(row))
        scene.SetLevel(frame, row, static_cast<std::uint8_t>(value));
    else
        scene.SetSwitch(frame, row, value != 0);
}

std::string PathText(const fs::path &path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

Bytes ImageOf(const FrameBuffer &scene) {
    Bytes image(scene.Bytes().begin(), scene.Bytes().end());
    image.resize(SceneFileBytes, 0);
    return image;
}

// A session on a scene where every frame differs, end-of-scene bits and
// stray mark bits included, with timing marks imported.
class EditSessionTest : public testing::Test {
protected:
    void SetUp() override {
        session.Scene() = Patterned();
        session.ShowVisibleSecond();
        session.UseTimingMarks(Marks());
    }

    void Select(int anchor, int visible) {
        session.GoTo(anchor);
        session.StretchSelectionTo(visible);
    }
    // As the window's tests say it: "12 in 5-12" is second 12 visible,
    // seconds 5 to 12 selected, so the anchor at 5.
    std::string Shown() const {
        const SecondSpan selected = session.Selection();
        return std::to_string(session.VisibleSecond()) + " in " + std::to_string(selected.first) + "-" +
               std::to_string(selected.last);
    }
    std::size_t Steps() const { return session.History().StepCount(); }
    std::string UndoName() const { return session.History().UndoName(); }

    EditSession session;
};

// ---------------------------------------------------------------------------
// The Edit commands on the selected seconds.

using Command = std::function<std::optional<SessionChange>(EditSession &)>;

Command Always(SessionChange (EditSession::*command)()) {
    return [command](EditSession &session) { return std::optional((session.*command)()); };
}

Command Paste(std::initializer_list<int> sourceSeconds) {
    return [block = BlockOf(sourceSeconds)](EditSession &session) { return session.Paste(block); };
}

Command PasteRepeatedly(std::initializer_list<int> sourceSeconds, int last) {
    return [block = BlockOf(sourceSeconds), last](EditSession &session) {
        return std::optional(session.PasteRepeatedly(block, last));
    };
}

Command FadeCommand(int output, FadeEnd from, FadeEnd to) {
    return [=](EditSession &session) { return std::optional(session.Fade(output, from, to)); };
}

Command PulseCommand(const PulseSettings &settings) {
    return [settings](EditSession &session) { return session.Pulse(settings); };
}

// The same edits spelled out, as the scene layer makes them.
using Expected = std::function<void(FrameBuffer &)>;

Expected Cleared(int first, int last) {
    return [=](FrameBuffer &scene) { ClearSeconds(scene, first, last); };
}
Expected Inserted(int at, int count) {
    return [=](FrameBuffer &scene) { InsertSeconds(scene, at, count); };
}
Expected Deleted(int at, int count) {
    return [=](FrameBuffer &scene) { DeleteSeconds(scene, at, count); };
}
Expected Pasted(int at, std::initializer_list<int> sourceSeconds) {
    return [at, block = BlockOf(sourceSeconds)](FrameBuffer &scene) { PasteBlock(scene, at, block); };
}
Expected PastedRepeatedly(int first, int last, std::initializer_list<int> sourceSeconds) {
    return [=, block = BlockOf(sourceSeconds)](FrameBuffer &scene) { PasteBlockRepeatedly(scene, first, last, block); };
}
Expected Faded(int output, FadeEnd from, FadeEnd to) {
    return [=](FrameBuffer &scene) { Fade(scene, output, from, to); };
}
Expected Pulsed(const PulseSettings &settings) {
    return [settings](FrameBuffer &scene) {
        PulseAtMarks(scene, {std::begin(MarkedFrames), std::end(MarkedFrames)}, settings);
    };
}

struct CommandCase {
    const char *name;
    int anchor;
    int visible;
    Command command;
    // On the scene as it was stored before.
    Expected expected;
    const char *step;
    const char *shownAfter;
    friend void PrintTo(const CommandCase &c, std::ostream *out) { *out << c.name; }
};

const CommandCase CommandCases[] = {
    {"CutForwards", 5, 12, Always(&EditSession::Cut), Cleared(5, 12), "Cut Seconds 5-12", "12 in 5-12"},
    {"CutBackwards", 12, 5, Always(&EditSession::Cut), Cleared(5, 12), "Cut Seconds 5-12", "5 in 5-12"},
    {"CutTheFirstSecond", 1, 1, Always(&EditSession::Cut), Cleared(1, 1), "Cut Second", "1 in 1-1"},

    {"ClearForwards", 5, 12, Always(&EditSession::Clear), Cleared(5, 12), "Clear Seconds 5-12", "12 in 5-12"},
    {"ClearBackwardsFromTheLastSecond", 1455, 1450, Always(&EditSession::Clear), Cleared(1450, 1455),
     "Clear Seconds 1450-1455", "1450 in 1450-1455"},
    {"ClearTheLastSecond", 1455, 1455, Always(&EditSession::Clear), Cleared(1455, 1455), "Clear Second",
     "1455 in 1455-1455"},
    {"ClearEverySecond", 1, 1455, Always(&EditSession::Clear), Cleared(1, 1455), "Clear Seconds 1-1455",
     "1455 in 1-1455"},

    // Insert shows the first second, the selection kept as the empty
    // seconds it made.
    {"InsertForwards", 5, 12, Always(&EditSession::Insert), Inserted(5, 8), "Insert 8 Seconds", "5 in 5-12"},
    {"InsertBackwards", 12, 5, Always(&EditSession::Insert), Inserted(5, 8), "Insert 8 Seconds", "5 in 5-12"},
    {"InsertAtTheFirstSecond", 1, 1, Always(&EditSession::Insert), Inserted(1, 1), "Insert Second", "1 in 1-1"},
    {"InsertAtTheLastSecond", 1455, 1455, Always(&EditSession::Insert), Inserted(1455, 1), "Insert Second",
     "1455 in 1455-1455"},
    // The last twelve seconds, marks and all, drop off the end.
    {"InsertPushesTheLastSecondsOffTheEnd", 1440, 1451, Always(&EditSession::Insert), Inserted(1440, 12),
     "Insert 12 Seconds", "1440 in 1440-1451"},

    // Delete leaves the first second alone selected.
    {"DeleteForwards", 5, 12, Always(&EditSession::Delete), Deleted(5, 8), "Delete Seconds 5-12", "5 in 5-5"},
    {"DeleteBackwards", 12, 5, Always(&EditSession::Delete), Deleted(5, 8), "Delete Seconds 5-12", "5 in 5-5"},
    {"DeleteTheLastSecond", 1455, 1455, Always(&EditSession::Delete), Deleted(1455, 1), "Delete Second",
     "1455 in 1455-1455"},
    {"DeleteEverySecond", 1455, 1, Always(&EditSession::Delete), Deleted(1, 1455), "Delete Seconds 1-1455", "1 in 1-1"},

    // Paste writes from the first selected second and selects, and names,
    // the seconds it wrote, whatever was selected.
    {"PasteOneSecondOntoASelection", 5, 12, Paste({9}), Pasted(5, {9}), "Paste Second", "5 in 5-5"},
    {"PasteABlockOntoALongerSelection", 30, 35, Paste({2, 3, 4}), Pasted(30, {2, 3, 4}), "Paste Seconds 30-32",
     "30 in 30-32"},
    {"PasteOntoABackwardsSelection", 40, 35, Paste({2, 3, 4}), Pasted(35, {2, 3, 4}), "Paste Seconds 35-37",
     "35 in 35-37"},
    // Seconds 4, 5 and 7 go to 100, 101 and 103; 102 stays as it was.
    {"PasteKeepsTheGapsOfTheBlock", 100, 100, Paste({4, 5, 7}), Pasted(100, {4, 5, 7}), "Paste Seconds 100-103",
     "100 in 100-103"},
    {"PasteFitsExactlyAtTheEnd", 1452, 1452, Paste({1, 2, 3, 4}), Pasted(1452, {1, 2, 3, 4}), "Paste Seconds 1452-1455",
     "1452 in 1452-1455"},
    {"PasteOntoTheLastSecond", 1455, 1455, Paste({9}), Pasted(1455, {9}), "Paste Second", "1455 in 1455-1455"},

    {"PasteRepeatedlyThroughTheSelection", 10, 17, PasteRepeatedly({2, 3, 4}, 17), PastedRepeatedly(10, 17, {2, 3, 4}),
     "Paste Repeatedly", "10 in 10-17"},
    {"PasteRepeatedlyBeyondABackwardsSelection", 12, 10, PasteRepeatedly({2, 3, 4}, 30),
     PastedRepeatedly(10, 30, {2, 3, 4}), "Paste Repeatedly", "10 in 10-30"},
    {"PasteRepeatedlyToTheLastSecond", 1453, 1453, PasteRepeatedly({6, 7}, 1455), PastedRepeatedly(1453, 1455, {6, 7}),
     "Paste Repeatedly", "1453 in 1453-1455"},

    // Fade and Pulse take their seconds from their settings and leave the
    // selection as it was.
    {"FadeAcrossTwoSeconds", 3, 3, FadeCommand(4, {4, 2, 100}, {3, 29, 0}), Faded(4, {3, 29, 0}, {4, 2, 100}), "Fade",
     "3 in 3-3"},
    {"FadeKeepsABackwardsSelection", 12, 5, FadeCommand(3, {5, 1, 0}, {12, 30, 127}),
     Faded(3, {5, 1, 0}, {12, 30, 127}), "Fade", "5 in 5-12"},
    {"FadeOfTheLastFrame", 1455, 1455, FadeCommand(3, {1455, 30, 127}, {1455, 30, 127}),
     Faded(3, {1455, 30, 127}, {1455, 30, 127}), "Fade", "1455 in 1455-1455"},

    {"PulseAtEveryMark", 3, 3, PulseCommand({{1, 3}, 3, 50}), Pulsed({{1, 3}, 3, 50}), "Pulse at Timing Marks",
     "3 in 3-3"},
    {"PulseEverySecondMarkWithinSeconds", 40, 2, PulseCommand({{8, 4}, 30, 1, 2, 2, 40}),
     Pulsed({{8, 4}, 30, 1, 2, 2, 40}), "Pulse at Timing Marks", "2 in 2-40"},
};

class EditSessionCommandTest : public EditSessionTest, public testing::WithParamInterface<CommandCase> {};

// Each command first stores the visible second: the click, recorded but
// not yet stored, takes part in it, and its undo brings the click back
// and stops there.
TEST_P(EditSessionCommandTest, ChangesTheSceneAsOneStepAndUndoAndRedoBringBackBothSides) {
    const CommandCase &c = GetParam();
    Select(c.anchor, c.visible);
    const std::string shownBefore = Shown();
    session.ClickSwitch(1, 9);
    const bool clicked = session.Spot(1, 9).on;
    const FrameBuffer before = session.StoredScene();
    const std::size_t steps = Steps();
    FrameBuffer expected = before;
    c.expected(expected);

    const std::optional<SessionChange> change = c.command(session);
    ASSERT_TRUE(change);
    EXPECT_TRUE(SameScene(session.Scene(), expected));
    EXPECT_TRUE(SameScene(session.StoredScene(), expected)) << "the spots show the scene as it now is";
    EXPECT_EQ(Shown(), c.shownAfter);
    EXPECT_EQ(UndoName(), c.step);
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(Describe(*change), EveryCommandShows);

    const SessionChange undone = session.Undo();
    EXPECT_TRUE(SameScene(session.StoredScene(), before));
    EXPECT_EQ(Shown(), shownBefore);
    EXPECT_EQ(session.Spot(1, 9).on, clicked) << "the spots show the click again";
    EXPECT_EQ(UndoName(), "Click");
    EXPECT_EQ(Describe(undone), EveryCommandShows);

    const SessionChange redone = session.Redo();
    EXPECT_TRUE(SameScene(session.StoredScene(), expected));
    EXPECT_EQ(Shown(), c.shownAfter);
    EXPECT_EQ(UndoName(), c.step);
    EXPECT_EQ(Describe(redone), EveryCommandShows);
}

INSTANTIATE_TEST_SUITE_P(Commands, EditSessionCommandTest, testing::ValuesIn(CommandCases),
                         [](const auto &info) { return std::string(info.param.name); });

struct RefusedCase {
    const char *name;
    int anchor;
    int visible;
    Command command;
    friend void PrintTo(const RefusedCase &c, std::ostream *out) { *out << c.name; }
};

const RefusedCase RefusedCases[] = {
    {"APasteThatDoesNotFit", 1453, 1453, Paste({1, 2, 3, 4})},
    {"APulseWithNoMarkInItsSeconds", 5, 8, PulseCommand({{1}, 3, 127, 1, 5, 8})},
    {"APulseWhoseMarksAllLieOutsideTheSeconds", 3, 3,
     [](EditSession &session) {
         session.UseTimingMarks({{"0.5", 16, ""}});
         return session.Pulse({{1}});
     }},
};

class EditSessionRefusedTest : public EditSessionTest, public testing::WithParamInterface<RefusedCase> {};

TEST_P(EditSessionRefusedTest, ChangesNothingAndIsNoStep) {
    const RefusedCase &c = GetParam();
    Select(c.anchor, c.visible);
    session.ClickSwitch(1, 9);
    const FrameBuffer before = session.StoredScene();
    const std::string shown = Shown();
    const std::size_t steps = Steps();

    EXPECT_FALSE(c.command(session));
    EXPECT_TRUE(SameScene(session.StoredScene(), before));
    EXPECT_EQ(Shown(), shown);
    EXPECT_EQ(Steps(), steps);
    EXPECT_EQ(UndoName(), "Click");
}

INSTANTIATE_TEST_SUITE_P(Commands, EditSessionRefusedTest, testing::ValuesIn(RefusedCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Seconds that hold nothing give the same bytes after the command: no
// step, though the selection moves as the command moves it.
TEST_F(EditSessionTest, ACommandThatChangesNoByteIsNoStep) {
    session.Scene() = FrameBuffer();
    session.ShowVisibleSecond();
    Select(5, 12);
    for (const auto command : {&EditSession::Cut, &EditSession::Clear, &EditSession::Insert, &EditSession::Delete})
        EXPECT_FALSE((session.*command)().history);
    EXPECT_EQ(Shown(), "5 in 5-5");
    EXPECT_EQ(Steps(), 0u);
}

// Copy is no step, but its menu item names the seconds as the others do.
TEST_F(EditSessionTest, CopyIsNamedAsTheCommandsThatAreSteps) {
    EXPECT_EQ(SecondsCommandName(SecondsCommand::Copy, {7, 7}), "Copy Second");
    EXPECT_EQ(SecondsCommandName(SecondsCommand::Copy, {1, LastSecond}), "Copy Seconds 1-1455");
}

// ---------------------------------------------------------------------------
// Edits of the visible second's spots: each changes the working copy only,
// and each that changes what the second stores is one step.

using SpotEdit = std::function<SessionChange(EditSession &, int row, int slot)>;

const SpotEdit Click = [](EditSession &s, int row, int slot) { return s.ClickSwitch(row, slot); };
const SpotEdit DragOver = [](EditSession &s, int row, int slot) { return s.DragOver(row, slot); };
const SpotEdit SwitchOn = [](EditSession &s, int row, int slot) { return s.SwitchOn(row, slot); };
const SpotEdit SelectAll = [](EditSession &s, int row, int) { return s.SetRow(row, true); };
const SpotEdit DeselectAll = [](EditSession &s, int row, int) { return s.SetRow(row, false); };

SpotEdit AnswerLevel(std::optional<int> level) {
    return [level](EditSession &s, int row, int slot) { return s.AnswerLevel(row, slot, level); };
}
const SpotEdit Cancel = AnswerLevel(std::nullopt);

struct SpotCase {
    const char *name;
    int row;
    int slot; // 0 for every slot of the row
    // What the spot, or each spot of the row, stores when the second shows.
    int storedBefore;
    // What else happens to the spot before the edit, if anything.
    SpotEdit prepare;
    SpotEdit edit;
    WorkingSpot after;
    int storedAfter;
    const char *step; // empty for none
    friend void PrintTo(const SpotCase &c, std::ostream *out) { *out << c.name; }
};

// How a spot may look, as the window draws it.
constexpr WorkingSpot Off{};
constexpr WorkingSpot On{.on = true};
// A level spot lit with its level, its hint naming it.
constexpr WorkingSpot Lit(int level) { return {.on = true, .level = level, .hintShowsLevel = true}; }
// A level spot off whose hint still names a level, as a dialog answered leaves it.
constexpr WorkingSpot OffNamingLevel(int level) { return {.level = level, .hintShowsLevel = true}; }
constexpr WorkingSpot DraggedOver(int level) {
    return {.draggedOver = true, .level = level, .hintShowsLevel = level != 0};
}

const SpotCase SpotCases[] = {
    {"AClickTurnsASwitchOn", 6, 9, 0, {}, Click, On, 1, "Click"},
    {"AClickTurnsASwitchOff", 6, 9, 1, {}, Click, Off, 0, "Click"},

    {"ALevelAnswered", 3, 5, 0, {}, AnswerLevel(64), Lit(64), 64, "Level"},
    {"Level0TurnsTheSpotOff", 4, 5, 90, {}, AnswerLevel(0), OffNamingLevel(0), 0, "Level"},
    {"ALevelAnsweredOverOneAbove127", 4, 5, 200, {}, AnswerLevel(127), Lit(127), 127, "Level"},
    // Cancelled, the dialog keeps the level, and from then on the hint
    // names it, even 0; the bytes stay as they were.
    {"ACancelOnAnEmptySpotNamesLevel0", 3, 5, 0, {}, Cancel, OffNamingLevel(0), 0, ""},
    {"ACancelKeepsALevelAbove127", 4, 5, 200, {}, Cancel, Lit(200), 200, ""},
    // A dragged-over level spot stores 0; the cancel lights it again.
    {"ACancelOnADraggedOverSpotLightsItAgain", 3, 5, 64, DragOver, Cancel, Lit(64), 64, "Level"},

    {"ADragOverASwitch", 1, 30, 0, {}, DragOver, On, 1, "Drag"},
    {"ADragOverALevelSpotKeepsItsNumberAndStores0", 3, 1, 64, {}, DragOver, DraggedOver(64), 0, "Drag"},
    {"ADragOverAnEmptyLevelSpotIsNoStep", 4, 1, 0, {}, DragOver, DraggedOver(0), 0, ""},
    {"ADragOverASwitchThatIsOnIsNoStep", 8, 2, 1, {}, DragOver, On, 1, ""},

    {"SwitchOn", 2, 12, 0, {}, SwitchOn, On, 1, "Switch On"},
    {"SwitchOnOfASwitchThatIsOnIsNoStep", 2, 12, 1, {}, SwitchOn, On, 1, ""},

    {"SelectAllOfALevelRow", 4, 0, 0, {}, SelectAll, Lit(127), 127, "Select All"},
    {"SelectAllOfADraggedOverLevelRow", 3, 0, 30, DragOver, SelectAll, Lit(127), 127, "Select All"},
    {"SelectAllOfASwitchRow", 7, 0, 0, {}, SelectAll, On, 1, "Select All"},
    {"DeselectAllOfALevelRow", 3, 0, 90, {}, DeselectAll, Off, 0, "Deselect All"},
    {"DeselectAllOfASwitchRow", 5, 0, 1, {}, DeselectAll, Off, 0, "Deselect All"},
    {"DeselectAllOfAnEmptyRowIsNoStep", 1, 0, 0, {}, DeselectAll, Off, 0, ""},
};

class EditSessionSpotTest : public EditSessionTest, public testing::WithParamInterface<SpotCase> {
protected:
    std::vector<int> Slots() const {
        if (GetParam().slot)
            return {GetParam().slot};
        std::vector<int> every;
        for (int slot = 1; slot <= SlotsPerSecond; ++slot)
            every.push_back(slot);
        return every;
    }
};

TEST_P(EditSessionSpotTest, ChangesTheWorkingCopyAsOneStep) {
    const SpotCase &c = GetParam();
    const int second = 3;
    session.GoTo(second);
    for (const int slot : Slots())
        SetStoredValue(session.Scene(), second, c.row, slot, c.storedBefore);
    session.ShowVisibleSecond();
    // A row's edit is asked from one of its spots.
    const int editedSlot = c.slot ? c.slot : 12;
    if (c.prepare)
        for (const int slot : Slots())
            c.prepare(session, c.row, slot);
    const FrameBuffer scene = session.Scene();
    const FrameBuffer stored = session.StoredScene();
    const std::size_t steps = Steps();
    FrameBuffer expected = stored;
    for (const int slot : Slots())
        SetStoredValue(expected, second, c.row, slot, c.storedAfter);

    const SessionChange change = c.edit(session, c.row, editedSlot);
    for (const int slot : Slots())
        EXPECT_EQ(session.Spot(c.row, slot), c.after) << "slot " << slot;
    EXPECT_TRUE(SameScene(session.StoredScene(), expected));
    EXPECT_TRUE(SameScene(session.Scene(), scene)) << "the scene takes the spots only when the second is stored";
    const bool isStep = *c.step != '\0';
    const std::string slots = c.slot ? std::to_string(c.slot) : "1-30";
    EXPECT_EQ(Describe(change),
              "rows " + std::to_string(c.row) + " slots " + slots + ", seconds 3-3" + (isStep ? ", history" : ""));
    EXPECT_EQ(Steps(), steps + isStep);
    if (!isStep)
        return;
    EXPECT_EQ(UndoName(), c.step);
    session.Undo();
    EXPECT_TRUE(SameScene(session.StoredScene(), stored));
    EXPECT_EQ(Shown(), "3 in 3-3");
    session.Redo();
    EXPECT_TRUE(SameScene(session.StoredScene(), expected));
}

INSTANTIATE_TEST_SUITE_P(Spots, EditSessionSpotTest, testing::ValuesIn(SpotCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Showing a second and storing it again gives back every byte: levels
// above 127, and the end-of-scene bits and stray mark bits that no spot
// shows.
TEST_F(EditSessionTest, ShowingAndStoringASecondKeepsEveryByte) {
    session.Scene().Frame(FrameOf(2, 1)) = {0xFF, 200, 0};
    const FrameBuffer scene = session.Scene();
    for (const int second : {2, 3, 700, LastSecond, 1}) {
        session.GoTo(second);
        session.StoreVisibleSecond();
    }
    EXPECT_TRUE(SameScene(session.Scene(), scene));
    session.GoTo(2);
    EXPECT_EQ(session.Spot(3, 1), Lit(200));
    EXPECT_EQ(session.Spot(4, 1), Off);
    for (const int row : {1, 2, 5, 6, 7, 8})
        EXPECT_TRUE(session.Spot(row, 1).on) << "row " << row;
}

// ---------------------------------------------------------------------------
// Moves between seconds: each stores the visible second first and is no step.

using Move = std::function<SessionChange(EditSession &)>;

struct MoveCase {
    const char *name;
    int anchor;
    int visible;
    Move move;
    const char *shownAfter;
    bool moves; // false: nothing to move to, nothing changes
    friend void PrintTo(const MoveCase &c, std::ostream *out) { *out << c.name; }
};

const Move Next = [](EditSession &s) { return s.Next(); };
const Move Previous = [](EditSession &s) { return s.Previous(); };
const Move NextMark = [](EditSession &s) { return s.NextTimingMark(); };
const Move PreviousMark = [](EditSession &s) { return s.PreviousTimingMark(); };
Move GoTo(int second) {
    return [second](EditSession &s) { return s.GoTo(second); };
}
Move StretchTo(int second) {
    return [second](EditSession &s) { return s.StretchSelectionTo(second); };
}
const Move EndOfScene = [](EditSession &s) { return s.GoToEndOfScene(); };
const Move StretchToEndOfScene = [](EditSession &s) { return s.StretchSelectionToEndOfScene(); };
Move StretchBy(int seconds) {
    return [seconds](EditSession &s) { return s.StretchSelectionBy(seconds); };
}
Move SelectSeconds(int first, int last) {
    return [=](EditSession &s) { return s.SelectSeconds({first, last}); };
}

const MoveCase MoveCases[] = {
    {"NextFromTheFirst", 1, 1, Next, "2 in 2-2", true},
    {"NextToTheLast", 1454, 1454, Next, "1455 in 1455-1455", true},
    {"NextAfterTheLastWrapsToTheFirst", 1455, 1455, Next, "1 in 1-1", true},
    {"NextEndsASelection", 5, 8, Next, "9 in 9-9", true},
    {"Previous", 42, 42, Previous, "41 in 41-41", true},
    // Shown again, the second shows what its spots stored, not what the
    // scene held under them.
    {"PreviousStaysAtTheFirst", 1, 1, Previous, "1 in 1-1", true},
    {"PreviousEndsASelection", 5, 8, Previous, "7 in 7-7", true},
    {"GoTo", 5, 5, GoTo(700), "700 in 700-700", true},
    {"GoToTheLast", 5, 5, GoTo(LastSecond), "1455 in 1455-1455", true},
    {"GoToEndsASelection", 5, 12, GoTo(2), "2 in 2-2", true},
    {"StretchForwards", 5, 5, StretchTo(12), "12 in 5-12", true},
    {"StretchBackPastTheAnchor", 10, 11, StretchTo(8), "8 in 8-10", true},
    // After Select Seconds the anchor is the last second, so stretching
    // moves the start.
    {"StretchMovesTheStartOfASelectionMadeBackwards", 12, 5, StretchTo(7), "7 in 7-12", true},
    {"StretchByASecond", 5, 5, StretchBy(1), "6 in 5-6", true},
    {"StretchBackByASecond", 5, 8, StretchBy(-1), "7 in 5-7", true},
    {"NoStretchBeforeTheFirst", 3, 1, StretchBy(-1), "1 in 1-3", false},
    {"NoStretchAfterTheLast", 1450, 1455, StretchBy(1), "1455 in 1450-1455", false},
    // The patterned scene's first marked frame lies in second 1.
    {"EndOfScene", 5, 5, EndOfScene, "1 in 1-1", true},
    {"StretchToTheEndOfScene", 5, 5, StretchToEndOfScene, "1 in 1-5", true},
    {"SelectSecondsShowsTheFirst", 3, 3, SelectSeconds(5, 12), "5 in 5-12", true},
    {"SelectOneSecond", 3, 3, SelectSeconds(8, 8), "8 in 8-8", true},
    {"NextTimingMark", 1, 1, NextMark, "2 in 2-2", true},
    {"NextTimingMarkSkipsToTheNextMarkedSecond", 2, 2, NextMark, "40 in 40-40", true},
    {"NextTimingMarkToTheLastSecond", 40, 40, NextMark, "1455 in 1455-1455", true},
    {"NextTimingMarkEndsASelection", 4, 6, NextMark, "40 in 40-40", true},
    {"NoNextTimingMark", 1450, 1455, NextMark, "1455 in 1450-1455", false},
    {"PreviousTimingMark", 40, 40, PreviousMark, "2 in 2-2", true},
    {"PreviousTimingMarkFromAnUnmarkedSecond", 20, 20, PreviousMark, "2 in 2-2", true},
    {"PreviousTimingMarkEndsASelection", 12, 10, PreviousMark, "2 in 2-2", true},
    {"NoPreviousTimingMark", 1, 1, PreviousMark, "1 in 1-1", false},
};

class EditSessionMoveTest : public EditSessionTest, public testing::WithParamInterface<MoveCase> {};

TEST_P(EditSessionMoveTest, StoresTheVisibleSecondAndShowsTheNextOne) {
    const MoveCase &c = GetParam();
    Select(c.anchor, c.visible);
    const std::string shownBefore = Shown();
    session.ClickSwitch(6, 30);
    // Under the spots, which the store then overwrites.
    session.Scene().SetLevel(FrameOf(c.visible, 2), 4, 33);
    const FrameBuffer scene = session.Scene();
    const FrameBuffer stored = session.StoredScene();
    const std::size_t steps = Steps();

    const SessionChange change = c.move(session);
    EXPECT_EQ(Shown(), c.moves ? c.shownAfter : shownBefore);
    EXPECT_EQ(Steps(), steps) << "a move is no step";
    if (c.moves) {
        EXPECT_TRUE(SameScene(session.Scene(), stored)) << "the visible second was stored first";
        EXPECT_TRUE(SameScene(session.StoredScene(), stored)) << "the spots show the second moved to";
        EXPECT_EQ(Describe(change), EveryMoveShows);
    } else {
        EXPECT_TRUE(SameScene(session.Scene(), scene));
        EXPECT_TRUE(session.Spot(6, 30).on != scene.SwitchOn(FrameOf(c.visible, 30), 6)) << "the click stays";
        EXPECT_EQ(Describe(change), "nothing");
    }
}

INSTANTIATE_TEST_SUITE_P(Moves, EditSessionMoveTest, testing::ValuesIn(MoveCases),
                         [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Undo and redo.

// A step of the spots carries no selection: undone, it shows its second
// alone selected, as every move does.
TEST_F(EditSessionTest, UndoOfASpotEditShowsItsSecondAlone) {
    session.SelectSeconds({5, 12});
    const bool wasOn = session.Spot(2, 4).on;
    session.ClickSwitch(2, 4);
    session.GoTo(9);

    const SessionChange undone = session.Undo();
    EXPECT_EQ(Shown(), "5 in 5-5");
    EXPECT_EQ(session.Spot(2, 4).on, wasOn);
    EXPECT_EQ(Describe(undone), EveryCommandShows);
    EXPECT_EQ(session.History().RedoName(), "Click");
    session.GoTo(9);
    session.Redo();
    EXPECT_EQ(Shown(), "5 in 5-5");
    EXPECT_EQ(session.Spot(2, 4).on, !wasOn);
}

// Undo stores the visible second first: a step holds only the bytes it
// changed, so undoing the last of two edits of the spots keeps the other.
TEST_F(EditSessionTest, UndoTakesBackTheLastSpotEditAlone) {
    session.GoTo(3);
    const bool firstWasOn = session.Spot(1, 4).on;
    const bool secondWasOn = session.Spot(2, 5).on;
    session.ClickSwitch(1, 4);
    session.ClickSwitch(2, 5);
    session.Undo();
    EXPECT_EQ(session.Spot(1, 4).on, !firstWasOn);
    EXPECT_EQ(session.Spot(2, 5).on, secondWasOn);
    session.Undo();
    EXPECT_EQ(session.Spot(1, 4).on, firstWasOn);
}

TEST_F(EditSessionTest, UndoAndRedoWithNothingToTakeChangeNothing) {
    session.GoTo(4);
    const FrameBuffer scene = session.Scene();
    EXPECT_EQ(Describe(session.Undo()), "nothing");
    EXPECT_EQ(Describe(session.Redo()), "nothing");
    session.ClickSwitch(1, 1);
    EXPECT_EQ(Describe(session.Redo()), "nothing");
    session.Undo();
    EXPECT_EQ(Describe(session.Undo()), "nothing");
    EXPECT_TRUE(SameScene(session.StoredScene(), scene));
    EXPECT_EQ(Shown(), "4 in 4-4");
}

// ---------------------------------------------------------------------------
// The timing marks belong to the music: they are no step, and no change of
// the scene moves them.

TEST_F(EditSessionTest, TimingMarksAreNoStepAndStayWithTheMusic) {
    const std::vector<int> frames = session.TimingMarks().Frames();
    Select(1, 3);
    session.Insert();
    session.Delete();
    session.ClickSwitch(1, 1);
    session.New();
    session.Undo();
    EXPECT_EQ(session.TimingMarks().Frames(), frames);

    const std::size_t steps = Steps();
    const std::string undo = UndoName();
    EXPECT_EQ(Describe(session.ShiftTimingMarks(-31)), "marks");
    // Second 1 slot 2 moved before the first second; 2.5 s to second 1 slot 16.
    EXPECT_EQ(session.TimingMarks().Frames().front(), FrameOf(1, 16));
    EXPECT_EQ(Describe(session.UseTimingMarks({})), "marks");
    EXPECT_TRUE(session.TimingMarks().Marks().empty());
    EXPECT_EQ(Steps(), steps);
    EXPECT_EQ(UndoName(), undo);
}

// ---------------------------------------------------------------------------
// The file commands, in a folder of the test's own.

class EditSessionFileTest : public EditSessionTest {
protected:
    void SetUp() override {
        EditSessionTest::SetUp();
        folder_ = testing_support::NewTestFolder("editsession");
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    std::string Path(const std::string &name) const { return PathText(folder_ / name); }
    // A scene file of its own, unlike the scene the session starts on.
    std::string WriteScene(const std::string &name, int seed) {
        WriteSceneFile(Path(name), Patterned(seed));
        return Path(name);
    }

    fs::path folder_;
};

struct ReplaceCase {
    const char *name;
    bool loads; // Load of another file, else New
    friend void PrintTo(const ReplaceCase &c, std::ostream *out) { *out << c.name; }
};

class EditSessionReplaceTest : public EditSessionFileTest, public testing::WithParamInterface<ReplaceCase> {};

// The visible second's last edits are in the step as the history saw
// them, so that undo brings them back with the file the scene came from.
TEST_P(EditSessionReplaceTest, OverUnsavedEditsIsOneStepThatUndoTakesBack) {
    const bool loads = GetParam().loads;
    const std::string a = WriteScene("a.bin", 201);
    const std::string b = WriteScene("b.bin", 202);
    session.Load(a);
    Select(3, 5);
    session.ClickSwitch(1, 4); // not stored yet
    const FrameBuffer before = session.StoredScene();
    const std::size_t steps = Steps();

    const SessionChange change = loads ? session.Load(b) : session.New();
    const FrameBuffer expected = loads ? Patterned(202) : FrameBuffer();
    const FileState file = loads ? FileState{b, b} : FileState{};
    EXPECT_TRUE(SameScene(session.Scene(), expected));
    EXPECT_TRUE(SameScene(session.StoredScene(), expected)) << "the spots show the new scene";
    EXPECT_EQ(session.File(), file);
    EXPECT_EQ(Shown(), "1 in 1-1");
    EXPECT_EQ(UndoName(), loads ? "Load" : "New");
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(Describe(change), std::string(EveryCommandShows) + ", file");

    const SessionChange undone = session.Undo();
    EXPECT_TRUE(SameScene(session.StoredScene(), before));
    EXPECT_EQ(session.File(), (FileState{a, a}));
    EXPECT_EQ(Shown(), "1 in 1-1");
    EXPECT_EQ(Describe(undone), std::string(EveryCommandShows) + ", file");

    session.Redo();
    EXPECT_TRUE(SameScene(session.StoredScene(), expected));
    EXPECT_EQ(session.File(), file);
}

INSTANTIATE_TEST_SUITE_P(Files, EditSessionReplaceTest,
                         testing::Values(ReplaceCase{"New", false}, ReplaceCase{"Load", true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(EditSessionFileTest, NewOnANewSceneIsNoStep) {
    session.Scene() = FrameBuffer();
    session.ShowVisibleSecond();
    EXPECT_FALSE(session.New().history);
    EXPECT_EQ(Steps(), 0u);
}

// The file's first bytes, the rest of the scene empty.
TEST_F(EditSessionFileTest, LoadOfAShortFile) {
    const Bytes file(90, 0x10);
    WriteBytes(folder_ / "short.bin", file);
    session.Load(Path("short.bin"));
    EXPECT_TRUE(SameScene(session.Scene(), *testing_support::BufferOf(file)));
    EXPECT_TRUE(session.Spot(5, 1).on) << "frame 30 is second 1 slot 1";
    EXPECT_FALSE(session.Spot(5, 2).on);
}

TEST_F(EditSessionFileTest, LoadOfAMissingFileChangesNothing) {
    session.Load(WriteScene("a.bin", 201));
    Select(3, 5);
    session.ClickSwitch(1, 4);
    const FrameBuffer scene = session.Scene();
    const FrameBuffer stored = session.StoredScene();
    const std::size_t steps = Steps();

    EXPECT_THROW(session.Load(Path("missing.bin")), SceneFileError);
    EXPECT_TRUE(SameScene(session.Scene(), scene)) << "not even the visible second is stored";
    EXPECT_TRUE(SameScene(session.StoredScene(), stored));
    EXPECT_EQ(session.File(), (FileState{Path("a.bin"), Path("a.bin")}));
    EXPECT_EQ(Shown(), "5 in 3-5");
    EXPECT_EQ(Steps(), steps);
    EXPECT_EQ(UndoName(), "Click");
}

// Marking clears every mark a file may hold, and stray mark bits with
// them, wherever they are.
TEST_F(EditSessionFileTest, MarkingTheEndOfTheSceneLeavesOneMarkedFrame) {
    session.Load(WriteScene("marks.bin", 0));
    const auto marked = [this] {
        std::vector<int> frames;
        for (int frame = 1; frame <= FrameCount; ++frame)
            if (session.Scene().IsMarked(frame))
                frames.push_back(frame);
        return frames;
    };
    ASSERT_GT(marked().size(), 1u);
    Select(3, 3);
    session.ClickSwitch(1, 4); // not stored yet
    const FrameBuffer before = session.StoredScene();
    FrameBuffer expected = before;
    expected.MarkEndOfScene(3, 30);

    const SessionChange change = session.MarkEndOfScene(30);
    EXPECT_EQ(marked(), std::vector<int>{FrameOf(3, 30)});
    EXPECT_TRUE(SameScene(session.Scene(), expected)) << "the click was stored first";
    EXPECT_TRUE(SameScene(session.StoredScene(), expected));
    EXPECT_EQ(UndoName(), "End of Scene");
    EXPECT_EQ(Shown(), "3 in 3-3");
    EXPECT_EQ(Describe(change), "every spot, reloaded, seconds 1-1455, history");

    session.GoTo(9);
    session.Undo();
    EXPECT_TRUE(SameScene(session.StoredScene(), before));
    EXPECT_EQ(Shown(), "3 in 3-3");
    session.Redo();
    EXPECT_TRUE(SameScene(session.StoredScene(), expected));
}

struct SaveCase {
    const char *name;
    bool named; // Save under the file name set, else Save As
    friend void PrintTo(const SaveCase &c, std::ostream *out) { *out << c.name; }
};

class EditSessionSaveTest : public EditSessionFileTest, public testing::WithParamInterface<SaveCase> {
protected:
    SessionChange Save(const std::string &path) {
        if (!GetParam().named)
            return session.SaveAs(path);
        session.SetFileName(path);
        return session.Save();
    }
};

// Every byte of a loaded file comes back, frames outside any second too,
// with the visible second's edits and zero filler bytes.
TEST_P(EditSessionSaveTest, WritesTheStoredSceneByteExactly) {
    const Bytes image = testing_support::RandomBytes(SceneFileBytes, 11);
    WriteBytes(folder_ / "in.bin", image);
    session.Load(Path("in.bin"));
    Select(3, 3);
    session.ClickSwitch(1, 4);
    FrameBuffer expected = *testing_support::BufferOf(image);
    expected.SetSwitch(FrameOf(3, 4), 1, !expected.SwitchOn(FrameOf(3, 4), 1));
    const std::size_t steps = Steps();

    const SessionChange change = Save(Path("out.bin"));
    EXPECT_EQ(ReadBytes(folder_ / "out.bin"), ImageOf(expected));
    EXPECT_TRUE(SameScene(session.Scene(), expected));
    EXPECT_EQ(session.File(), (FileState{Path("out.bin"), Path("out.bin")}));
    EXPECT_EQ(Steps(), steps) << "saving is no step";
    EXPECT_EQ(Describe(change), "file");
}

TEST_P(EditSessionSaveTest, AFailedWriteStoresTheSecondAndKeepsTheFile) {
    session.Load(WriteScene("a.bin", 201));
    Select(3, 3);
    session.ClickSwitch(1, 4);
    const FrameBuffer stored = session.StoredScene();
    const std::string status = session.File().statusText;
    const std::size_t steps = Steps();

    EXPECT_THROW(Save(Path("missing/out.bin")), SceneFileError);
    EXPECT_TRUE(SameScene(session.Scene(), stored));
    EXPECT_EQ(session.File().statusText, status);
    if (!GetParam().named) {
        EXPECT_EQ(session.File().fileName, Path("a.bin"));
    }
    EXPECT_EQ(Steps(), steps);
    EXPECT_FALSE(fs::exists(folder_ / "missing"));
}

INSTANTIATE_TEST_SUITE_P(Files, EditSessionSaveTest, testing::Values(SaveCase{"Save", true}, SaveCase{"SaveAs", false}),
                         [](const auto &info) { return std::string(info.param.name); });

// Saved under a new name, the scene keeps it through undo and redo: a
// Save that follows writes the new file, never the one it was loaded from.
TEST_F(EditSessionFileTest, SaveAsRenamesTheNearestStepsThatCarryAFile) {
    const std::string a = WriteScene("a.bin", 201);
    const Bytes fileA = ReadBytes(folder_ / "a.bin");
    session.Load(a);
    session.ClickSwitch(2, 1);
    const std::string b = Path("b.bin");
    session.SaveAs(b);

    session.Undo();
    EXPECT_EQ(session.File(), (FileState{b, b})) << "a click carries no file";
    session.Undo();
    EXPECT_EQ(session.File(), FileState{}) << "before the load";
    session.Redo();
    EXPECT_EQ(session.File(), (FileState{b, b})) << "the load now names the file saved to";
    session.Redo();
    EXPECT_EQ(session.File(), (FileState{b, b}));

    session.ClickSwitch(5, 1);
    session.Save();
    EXPECT_EQ(ReadBytes(folder_ / "a.bin"), fileA);
    EXPECT_EQ(ReadBytes(folder_ / "b.bin"), ImageOf(session.StoredScene()));
}

} // namespace
} // namespace scene
