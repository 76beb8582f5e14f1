// Drives an editing session with a long, seeded, random sequence of the
// window's commands (spot clicks, levels, drags, rows, the end mark, moves
// and selections of seconds, every Edit command, the timing marks, undo and
// redo, and the file commands on a folder of its own) and checks after each
// one that the session holds what the reference model, with a history, a
// selection and marks of its own, says it must: the scene as it would be
// stored, the visible second and its spots, the selection, the file, the
// names of Undo and Redo and the marks; and that each change it tells, for
// a view to show again, names all that changed. Without a window it runs
// many more actions than the window's model test in the same time, so it
// carries the bulk of the edits. Replay a failure with
// SESSION_MODEL_TEST_SEED; SESSION_MODEL_TEST_ACTIONS sets the length of
// the sequence.
#include "model/EditorModel.h"
#include "model/SessionAgainstModel.h"
#include "scene/EditSession.h"
#include "scene/SceneFile.h"
#include "scene/SecondsText.h"
#include "scene/TimingMarks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <vector>

namespace {

using namespace editormodel;
namespace fs = std::filesystem;

// A number from the environment, if it holds one.
std::optional<unsigned long> FromEnvironment(const char *name) {
    const char *text = std::getenv(name);
    if (!text || !*text)
        return std::nullopt;
    char *end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    return *end ? std::nullopt : std::optional<unsigned long>(value);
}

// What a view of the session shows, so that a command's change can be held
// against what it tells the view to show again.
struct Seen {
    int visible = 0;
    int anchor = 0;
    scene::EditSession::WorkingSecond spots{};
    scene::FileState file;
    std::string undoName;
    std::string redoName;
    std::vector<int> markedFrames;
    std::size_t marks = 0;
    scene::FrameBuffer stored;

    explicit Seen(const scene::EditSession &session)
        : visible(session.VisibleSecond()), anchor(session.SelectionAnchor()), file(session.File()),
          undoName(session.History().CanUndo() ? "Undo " + session.History().UndoName() : ""),
          redoName(session.History().CanRedo() ? "Redo " + session.History().RedoName() : ""),
          markedFrames(session.TimingMarks().Frames()), marks(session.TimingMarks().Marks().size()),
          stored(session.StoredScene()) {
        for (int row = 1; row <= Rows; ++row)
            for (int slot = 1; slot <= Slots; ++slot)
                spots[std::size_t(row - 1)][std::size_t(slot - 1)] = session.Spot(row, slot);
    }
};

// The first thing that changed from before to after that the change the
// session told does not name; empty when it names all. A view repaints
// what it is told and nothing else.
std::string Untold(const Seen &before, const Seen &after, const scene::SessionChange &told) {
    if ((before.visible != after.visible || before.anchor != after.anchor) && !told.selection)
        return "the selection changed";
    for (int row = 1; row <= Rows; ++row)
        for (int slot = 1; slot <= Slots; ++slot)
            if (before.spots[std::size_t(row - 1)][std::size_t(slot - 1)] !=
                    after.spots[std::size_t(row - 1)][std::size_t(slot - 1)] &&
                !told.secondReloaded && !told.SpotChanged(row, slot))
                return "spot row " + std::to_string(row) + " slot " + std::to_string(slot) + " changed";
    if (before.file != after.file && !told.file)
        return "the file changed";
    if ((before.undoName != after.undoName || before.redoName != after.redoName) && !told.history)
        return "the history changed";
    if ((before.markedFrames != after.markedFrames || before.marks != after.marks) && !told.marks)
        return "the timing marks changed";
    for (int second = 1; second <= LastSecond; ++second) {
        const auto bytesOf = [second](const scene::FrameBuffer &scene) {
            return scene.Bytes().subspan(scene::OffsetOfSecond(second), 3 * Slots);
        };
        const bool changed = !std::ranges::equal(bytesOf(before.stored), bytesOf(after.stored));
        if (changed && (second < told.seconds.first || second > told.seconds.last))
            return "second " + std::to_string(second) + " of the scene changed";
    }
    return {};
}

Bytes ReadFile(const fs::path &path) {
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class EditSessionModelTest : public testing::Test {
protected:
    void SetUp() override {
        seed = unsigned(FromEnvironment("SESSION_MODEL_TEST_SEED").value_or(std::random_device{}()));
        random.seed(seed);
        actions = int(FromEnvironment("SESSION_MODEL_TEST_ACTIONS").value_or(30000));
        folder = fs::path(testing::TempDir()) /
                 ("edit-session-model-" + std::to_string(seed) + "-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder);
        seen.emplace(session);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    scene::EditSession session;
    Model model;
    std::mt19937 random;
    unsigned seed = 0;
    int actions = 0;
    fs::path folder;
    std::string context; // the action under way, for failure messages
    std::string clipboard;
    std::optional<CopiedSeconds> copied; // the seconds the clipboard holds, if any
    // What the session showed after the last check, and what it has told
    // since of its changes.
    std::optional<Seen> seen;
    scene::SessionChange told;

    void Tell(const scene::SessionChange &change) { told |= change; }
    bool Tell(const std::optional<scene::SessionChange> &change) {
        if (change)
            told |= *change;
        return change.has_value();
    }

    int Uniform(int low, int high) { return editormodel::Uniform(random, low, high); }
    std::string Where() const {
        return "seed " + std::to_string(seed) + " (replay with SESSION_MODEL_TEST_SEED=" + std::to_string(seed) +
               "), " + context;
    }
    // One of a few names, so that saves and loads meet.
    std::string SceneFileName() { return (folder / ("scene" + std::to_string(Uniform(1, 3)) + ".bin")).string(); }

    // A click on a spot: a switch toggles, a level spot's brightness dialog
    // is answered with a new level, with the level it opens on, or cancelled.
    void ClickSpot(int row, int slot) {
        const Bytes before = model.frames;
        if (!IsLevelRow(row)) {
            Tell(session.ClickSwitch(row, slot));
            model.Toggle(row, slot);
            model.Record("Click", before, model.second);
            return;
        }
        std::optional<int> level;
        switch (Uniform(0, 2)) {
        case 0:
            level = Uniform(0, 127);
            break;
        case 1:
            level = model.OpeningLevel(row, slot);
            break;
        default:
            break;
        }
        Tell(session.AnswerLevel(row, slot, level));
        model.LevelChosen(row, slot, level);
        model.Record("Level", before, model.second);
    }

    // A press, moves over the pressed spot, now and then over others, and
    // a release that is a click when it comes back over the pressed spot.
    void Drag(int row, int slot) {
        for (int moves = Uniform(1, 3); moves > 0; --moves) {
            const Bytes before = model.frames;
            Tell(session.DragOver(row, slot));
            model.DraggedOver(row, slot);
            model.Record("Drag", before, model.second);
        }
        for (int others = Uniform(0, 3) == 0 ? Uniform(1, 4) : 0; others > 0; --others) {
            const int otherRow = Uniform(1, Rows);
            const int otherSlot = Uniform(1, Slots);
            const Bytes before = model.frames;
            Tell(session.DragOver(otherRow, otherSlot));
            model.DraggedOver(otherRow, otherSlot);
            model.Record("Drag", before, model.second);
        }
        if (Uniform(0, 1) == 0)
            ClickSpot(row, slot);
    }

    // Shift and an arrow onto a switch spot; the window asks nothing for a level spot.
    void SwitchOn(int row, int slot) {
        if (IsLevelRow(row))
            row = Uniform(0, 1) ? 2 : 5;
        const Bytes before = model.frames;
        Tell(session.SwitchOn(row, slot));
        model.SwitchOn(row, slot);
        model.Record("Switch On", before, model.second);
    }

    void SetRow(int row) {
        const bool on = Uniform(0, 1) == 0;
        const Bytes before = model.frames;
        Tell(session.SetRow(row, on));
        model.SetRow(row, on);
        model.Record(on ? "Select All" : "Deselect All", before, model.second);
    }

    void MarkEnd(int slot) {
        const Bytes before = model.frames;
        Tell(session.MarkEndOfScene(slot));
        model.MarkEnd(slot);
        model.Record("End of Scene", before, model.second);
    }

    void CheckSavedFile(const std::string &path) {
        ASSERT_TRUE(ReadFile(path) == model.SavedImage()) << Where() << ": " << path << " differs from the model";
    }

    // Save asks for a name while the scene has none.
    void Save() {
        if (model.fileName.empty())
            return SaveAs(false);
        Tell(session.Save());
        model.Store();
        model.status = model.fileName;
        CheckSavedFile(model.fileName);
    }

    // A cancelled file dialog stores the visible second all the same.
    void SaveAs(bool mayCancel) {
        if (mayCancel && Uniform(0, 3) == 0) {
            session.StoreVisibleSecond();
            model.Store();
            return;
        }
        const std::string path = SceneFileName();
        Tell(session.SaveAs(path));
        model.Store();
        model.fileName = model.status = path;
        model.SavedAs();
        CheckSavedFile(path);
    }

    // A scene saved before, a name never saved, or another tool's file.
    void Load() {
        std::string path = SceneFileName();
        if (Uniform(0, 2) == 0) {
            path = (folder / "other.bin").string();
            const Bytes bytes = RandomFileBytes(random);
            std::ofstream(path, std::ios::binary | std::ios::trunc)
                .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
        }
        if (!fs::exists(path)) {
            // Nothing changes, and the window says why.
            try {
                Tell(session.Load(path));
                FAIL() << Where() << ": " << path << " loaded, which does not exist";
            } catch (const scene::SceneFileError &error) {
                ASSERT_EQ(std::string(error.what()), "File not found") << Where();
            }
            return;
        }
        const Bytes file = ReadFile(path);
        const Bytes before = model.frames;
        const Model::File fileBefore = model.CurrentFile();
        Tell(session.Load(path));
        model.Loaded(file, path);
        model.Record("Load", before, 1, fileBefore);
    }

    void New() {
        const Bytes before = model.frames;
        const Model::File fileBefore = model.CurrentFile();
        Tell(session.New());
        model.Cleared();
        model.Record("New", before, 1, fileBefore);
    }

    // Now and then the key held, through many steps, so that the steps of
    // the file commands are undone and redone around later saves.
    void UndoOrRedo() {
        const bool undo = Uniform(0, 1) == 0;
        for (int presses = Uniform(0, 4) == 0 ? Uniform(2, 30) : 1; presses > 0; --presses)
            if (undo) {
                Tell(session.Undo());
                model.Undo();
            } else {
                Tell(session.Redo());
                model.Redo();
            }
    }

    // A look back through the history, as someone does who looks for an
    // earlier version and saves it: undos and redos among saves under the
    // name in use or another, so that the steps of New and Load meet files
    // saved while they were undone. Checked after each command, as the
    // next may hide what the last did.
    void WalkTheHistory() {
        for (int commands = Uniform(2, 12); commands > 0; --commands) {
            switch (Uniform(0, 5)) {
            case 0:
            case 1:
                Tell(session.Undo());
                model.Undo();
                break;
            case 2:
            case 3:
                Tell(session.Redo());
                model.Redo();
                break;
            case 4:
                Save();
                break;
            default:
                SaveAs(false);
            }
            if (HasFailure())
                return;
            Check();
        }
    }

    // The session against the model, and its changes against what it told.
    void Check() {
        const std::string difference = SessionDifference(session, model);
        ASSERT_TRUE(difference.empty()) << Where() << ": " << difference;
        Seen now(session);
        const std::string untold = Untold(*seen, now, told);
        ASSERT_TRUE(untold.empty()) << Where() << ": " << untold << ", and the session did not say so";
        seen.emplace(std::move(now));
        told = {};
    }

    void Next() {
        Tell(session.Next());
        model.Step(+1);
    }

    // Holding Next down long enough to wrap around the last second.
    void NextAroundTheEnd() {
        for (int presses = Uniform(1, LastSecond + 2); presses > 0; --presses)
            Next();
    }

    void Previous() {
        Tell(session.Previous());
        model.Step(-1);
    }

    // Often near the end, where pastes stop fitting.
    int AnySecond() { return Uniform(0, 3) == 0 ? Uniform(LastSecond - 30, LastSecond) : Uniform(1, LastSecond); }

    void GoTo(int second) {
        Tell(session.GoTo(second));
        model.GoTo(second);
    }

    // Ctrl+Home, or Ctrl+End to the second of the end-of-scene mark, as the
    // window finds it.
    void GoToAnEnd() {
        if (Uniform(0, 1) == 0)
            return GoTo(1);
        if (const int marked = session.Scene().FirstMarkedSecond())
            Tell(session.GoTo(marked));
        if (const int marked = model.FirstMarkedSecond())
            model.GoTo(marked);
    }

    // The keys with Shift, the page keys a few times over, as a hand holds
    // them, or the overview pointed at with Shift.
    void Stretch() {
        const auto to = [this](int second) {
            Tell(session.StretchSelectionTo(second));
            model.Stretch(second);
        };
        switch (Uniform(0, 5)) {
        case 0:
        case 1:
            for (int presses = Uniform(1, 12); presses > 0 && model.second < LastSecond; --presses)
                to(model.second + 1);
            break;
        case 2:
            for (int presses = Uniform(1, 12); presses > 0 && model.second > 1; --presses)
                to(model.second - 1);
            break;
        case 3:
            to(1);
            break;
        case 4:
            if (const int marked = session.Scene().FirstMarkedSecond())
                Tell(session.StretchSelectionTo(marked));
            if (const int marked = model.FirstMarkedSecond())
                model.Stretch(marked);
            break;
        default:
            to(std::clamp(model.second + Uniform(-90, 90), 1, LastSecond));
        }
    }

    void SelectSeconds() {
        const int first = AnySecond();
        const int last = std::min(LastSecond, first + (Uniform(0, 3) == 0 ? Uniform(0, 300) : Uniform(0, 12)));
        Tell(session.SelectSeconds({first, last}));
        model.Select({last, first});
    }

    // Copy stores the visible second, and Cut is Copy and then Clear.
    void CopySeconds(bool cut) {
        const Seconds selected = model.Selection();
        session.StoreVisibleSecond();
        model.Store();
        clipboard = scene::SecondsAsText(session.Scene(), selected.first, selected.last);
        const std::string expected = model.SecondsText(selected);
        ASSERT_EQ(clipboard, expected) << Where() << ": the clipboard's text";
        copied = model.Copied(selected);
        if (!cut)
            return;
        Tell(session.Cut());
        model.EditSeconds(model.CutStep(), [&] { model.ClearSeconds(selected); });
    }

    void PutTextOnClipboard() {
        ClipboardText offered = RandomClipboardText(random);
        clipboard = std::move(offered.text);
        copied = std::move(offered.seconds);
    }

    // The seconds on the clipboard, as the paste commands read them;
    // nothing, and no change, when it holds none.
    std::optional<scene::SecondsBlock> ClipboardSeconds() {
        std::optional<scene::SecondsBlock> block = scene::SecondsFromText(clipboard);
        EXPECT_EQ(block.has_value(), copied.has_value())
            << Where() << ": the clipboard's text " << (block ? "gave" : "gave no") << " seconds";
        if (block && copied) {
            EXPECT_EQ(block->Span(), copied->Span()) << Where() << ": the clipboard's seconds";
        }
        session.StoreVisibleSecond();
        model.Store();
        return block && copied ? block : std::nullopt;
    }

    void PasteSeconds() {
        const std::optional<scene::SecondsBlock> block = ClipboardSeconds();
        if (!block)
            return;
        const Seconds selected = model.Selection();
        const int span = copied->Span();
        const bool fits = selected.first + span - 1 <= LastSecond;
        const std::string step = model.PasteStep(span);
        ASSERT_EQ(Tell(session.Paste(*block)), fits) << Where() << ": a paste of " << span << " seconds";
        if (!fits)
            return;
        model.EditSeconds(
            step, [&] { model.PasteCopied(selected.first, *copied); },
            Model::Selected{selected.first + span - 1, selected.first});
    }

    // No second follows the last one to paste into: the window offers none.
    void PasteRepeatedly() {
        const Seconds selected = model.Selection();
        if (selected.first == LastSecond)
            return;
        const std::optional<scene::SecondsBlock> block = ClipboardSeconds();
        if (!block)
            return;
        const int from = selected.first;
        const int last = Uniform(0, 1) ? std::min(LastSecond, from + Uniform(1, 3 * copied->Span() + 2))
                                       : Uniform(from + 1, LastSecond);
        Tell(session.PasteRepeatedly(*block, last));
        model.EditSeconds(
            "Paste Repeatedly", [&] { model.PasteCopiedRepeatedly(from, last, *copied); }, Model::Selected{last, from});
    }

    void ChangeSelectedSeconds() {
        const Seconds selected = model.Selection();
        switch (Uniform(0, 2)) {
        case 0:
            Tell(session.Clear());
            model.EditSeconds(model.ClearStep(), [&] { model.ClearSeconds(selected); });
            break;
        case 1:
            Tell(session.Insert());
            model.EditSeconds(
                model.InsertStep(), [&] { model.InsertSeconds(selected); },
                Model::Selected{selected.last, selected.first});
            break;
        default:
            Tell(session.Delete());
            model.EditSeconds(
                model.DeleteStep(), [&] { model.DeleteSeconds(selected); },
                Model::Selected{selected.first, selected.first});
        }
    }

    // Near the visible second, in either order, or the whole selected seconds.
    void Fade() {
        const Seconds selected = model.Selection();
        const int output = Uniform(3, 4);
        const auto nearby = [this] { return std::clamp(model.second + Uniform(-2, 2), 1, LastSecond); };
        scene::FadeEnd from{nearby(), Uniform(1, Slots), Uniform(0, 127)};
        scene::FadeEnd to{nearby(), Uniform(1, Slots), Uniform(0, 127)};
        if (Uniform(0, 2) == 0) {
            from = {selected.first, 1, from.level};
            to = {selected.last, Slots, to.level};
        }
        Tell(session.Fade(output, from, to));
        model.EditSeconds("Fade", [&] {
            model.Fade(output, Model::FrameOf(from.second, from.slot), from.level, Model::FrameOf(to.second, to.slot),
                       to.level);
        });
    }

    void ImportTimingMarks() {
        const LabelFile file = RandomLabelFile(random, model.second);
        Tell(session.UseTimingMarks(scene::ParseTimingMarks(file.text, "labels.txt")));
        model.MarksRead(file.frames);
    }

    // Few frames, or any number the Shift dialog takes.
    void ShiftTimingMarks() {
        const int frames = Uniform(0, 3) == 0 ? Uniform(-43690, 43690) : Uniform(-90, 90);
        Tell(session.ShiftTimingMarks(frames));
        model.MarksShifted(frames);
    }

    void ClearTimingMarks() {
        Tell(session.UseTimingMarks({}));
        model.MarksRead({});
    }

    void TimingMarkKey() {
        if (Uniform(0, 1) == 0) {
            Tell(session.NextTimingMark());
            if (const int next = model.MarkedSecondAfter())
                model.GoTo(next);
        } else {
            Tell(session.PreviousTimingMark());
            if (const int previous = model.MarkedSecondBefore())
                model.GoTo(previous);
        }
    }

    // Within seconds near the visible one, or the selected ones when there
    // are several, else all; without a mark in them nothing changes.
    void PulseAtTimingMarks() {
        if (model.markedFrames.empty())
            return ImportTimingMarks();
        const Seconds selected = model.Selection();
        scene::PulseSettings settings;
        settings.outputs = {1, 2, 3, 4, 5, 6, 7, 8};
        std::shuffle(settings.outputs.begin(), settings.outputs.end(), random);
        settings.outputs.resize(std::size_t(Uniform(1, 3)));
        settings.frames = Uniform(1, Slots);
        settings.level = Uniform(1, 127);
        settings.every = Uniform(0, 3) == 0 ? Uniform(1, 16) : Uniform(1, 3);
        if (Uniform(0, 2) == 0) {
            const Seconds starting = selected.Count() > 1 ? selected : Seconds{1, LastSecond};
            settings.firstSecond = starting.first;
            settings.lastSecond = starting.last;
        } else {
            settings.firstSecond = std::clamp(model.second + Uniform(-20, 5), 1, LastSecond);
            settings.lastSecond = std::min(settings.firstSecond + Uniform(0, 40), LastSecond);
        }
        const bool marksInSeconds = model.MarksInSeconds(settings.firstSecond, settings.lastSecond);
        ASSERT_EQ(Tell(session.Pulse(settings)), marksInSeconds)
            << Where() << ": a pulse in seconds " << settings.firstSecond << "-" << settings.lastSecond;
        model.Store();
        if (!marksInSeconds)
            return;
        model.EditSeconds("Pulse at Timing Marks", [&] {
            model.Pulse(settings.outputs, settings.frames, settings.level, settings.every, settings.firstSecond,
                        settings.lastSecond);
        });
    }
};

TEST_F(EditSessionModelTest, RandomEditsMatchTheModel) {
    std::printf("session model test seed %u (replay with SESSION_MODEL_TEST_SEED=%u), %d actions\n", seed, seed,
                actions);
    // Weighted like a session at the window: mostly spot edits and moves,
    // some Edit commands, few file commands, yet enough of them to meet
    // the history often.
    const std::vector<int> weights{36, 10, 5, 5, 8, 7, 1, 3, 2, 3, 2, 12, 4, 4, 3,
                                   1,  4,  4, 2, 4, 2, 1, 3, 2, 1, 1, 16, 6, 8, 2};
    std::discrete_distribution<int> pick(weights.begin(), weights.end());
    for (int action = 0; action < actions; ++action) {
        const int row = Uniform(1, Rows);
        const int slot = Uniform(1, Slots);
        const int kind = pick(random);
        context = "action " + std::to_string(action) + " (kind " + std::to_string(kind) + ", row " +
                  std::to_string(row) + ", slot " + std::to_string(slot) + ", second " + std::to_string(model.second) +
                  ")";
        switch (kind) {
        case 0:
            ClickSpot(row, slot);
            break;
        case 1:
            Drag(row, slot);
            break;
        case 2:
            SetRow(row);
            break;
        case 3:
            MarkEnd(slot);
            break;
        case 4:
            Next();
            break;
        case 5:
            Previous();
            break;
        case 6:
            NextAroundTheEnd();
            break;
        case 7:
            Save();
            break;
        case 8:
            SaveAs(true);
            break;
        case 9:
            Load();
            break;
        case 10:
            New();
            break;
        case 11:
            UndoOrRedo();
            break;
        case 12:
            GoTo(AnySecond());
            break;
        case 13:
            GoToAnEnd();
            break;
        case 14:
            CopySeconds(false);
            break;
        case 15:
            CopySeconds(true);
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
            ImportTimingMarks();
            break;
        case 22:
            TimingMarkKey();
            break;
        case 23:
            PulseAtTimingMarks();
            break;
        case 24:
            ShiftTimingMarks();
            break;
        case 25:
            ClearTimingMarks();
            break;
        case 26:
            Stretch();
            break;
        case 27:
            SelectSeconds();
            break;
        case 28:
            SwitchOn(row, slot);
            break;
        default:
            WalkTheHistory();
        }
        if (HasFailure())
            return;
        Check();
        if (HasFailure())
            return;
    }
}

} // namespace
