/*
 * Edits a scene with one second visible at a time. The visible second lives in the spots of
 * working_, and a spot edit is recorded in history_ as a step from recorded_, the second as the
 * history last saw it, to the spots, without touching scene_. Moves and edits of the whole scene
 * therefore call StoreVisibleSecond first, then reload the spots from scene_, while New and Load
 * rely on recorded_ instead. The SessionChange returned tells the caller what to show again.
 */
#include "EditSession.h"

#include "scene/SceneFile.h"

#include <algorithm>
#include <span>
#include <utility>

namespace scene {

namespace {

std::span<const std::uint8_t> BytesOf(const SecondFrames &frames) {
    return {reinterpret_cast<const std::uint8_t *>(frames.data()), sizeof frames};
}

const SecondSpan EveryRecordedSecond{1, LastSecond};

// Select All lights a level row fully.
constexpr int RowSelectedLevel = 127;

std::bitset<SlotsPerSecond> OneSlot(int slot) { return std::bitset<SlotsPerSecond>().set(std::size_t(slot - 1)); }

std::bitset<SlotsPerSecond> EverySlot() { return std::bitset<SlotsPerSecond>().set(); }

} // namespace

// The verb is picked by the command's value, so Verbs must keep the order of SecondsCommand.
// Insert names a count, the others a range: 4 to 6 gives "Insert 3 Seconds" but "Delete Seconds
// 4-6".
std::string SecondsCommandName(SecondsCommand command, SecondSpan seconds) {
    static constexpr const char *Verbs[] = {"Cut", "Copy", "Paste", "Clear", "Insert", "Delete"};
    const std::string verb = Verbs[static_cast<int>(command)];
    if (seconds.Count() == 1)
        return verb + " Second";
    if (command == SecondsCommand::Insert)
        return verb + " " + std::to_string(seconds.Count()) + " Seconds";
    return verb + " Seconds " + std::to_string(seconds.first) + "-" + std::to_string(seconds.last);
}

SessionChange &SessionChange::operator|=(const SessionChange &other) {
    spotRows |= other.spotRows;
    spotSlots |= other.spotSlots;
    secondReloaded |= other.secondReloaded;
    selection |= other.selection;
    // A span with first above last is empty and adds nothing. Two others become one span around
    // both: 3-5 and 9-9 give 3-9, the seconds between included.
    if (other.seconds.first <= other.seconds.last)
        seconds = seconds.first <= seconds.last ? SecondSpan{std::min(seconds.first, other.seconds.first),
                                                             std::max(seconds.last, other.seconds.last)}
                                                : other.seconds;
    history |= other.history;
    file |= other.file;
    marks |= other.marks;
    song |= other.song;
    return *this;
}

SessionChange SessionChange::EverySpot() {
    SessionChange change;
    change.spotRows.set();
    change.spotSlots.set();
    return change;
}

EditSession::EditSession() = default;

SecondSpan EditSession::Selection() const { return {std::min(anchor_, visible_), std::max(anchor_, visible_)}; }

// Builds the visible second's records from the spots and leaves scene_ alone. A level spot that is
// off is written as 0, though the spot itself keeps its level.
SecondFrames EditSession::StoredSpots() const {
    SecondFrames frames;
    for (int slot = 1; slot <= SlotsPerSecond; ++slot) {
        FrameRecord &record = frames[std::size_t(slot - 1)];
        // The end-of-scene bits have no spot; they stay as the scene has them.
        record = scene_.Frame(FrameOf(visible_, slot));
        for (int row = 1; row <= OutputCount; ++row) {
            const WorkingSpot &spot = Spot(row, slot);
            if (IsLevelOutput(row))
                SetLevel(record, row, spot.on ? static_cast<std::uint8_t>(spot.level & 0xFF) : 0);
            else
                SetSwitch(record, row, spot.on);
        }
    }
    return frames;
}

FrameBuffer EditSession::StoredScene() const {
    FrameBuffer stored = scene_;
    const SecondFrames frames = StoredSpots();
    std::copy(frames.begin(), frames.end(), &stored.Frame(FrameOf(visible_, 1)));
    return stored;
}

// Lays the visible second over scene_ as the history last saw it, since scene_ may lack spot edits
// already recorded. visible_ must still be the second recorded_ was taken from.
void EditSession::SceneAsRecorded(FrameBuffer &into) const {
    into = scene_;
    std::copy(recorded_.begin(), recorded_.end(), &into.Frame(FrameOf(visible_, 1)));
}

// Fills the spots from scene_ and drops what they held, so edits worth keeping must be in scene_
// before.
SessionChange EditSession::ShowVisibleSecond() {
    for (int slot = 1; slot <= SlotsPerSecond; ++slot) {
        const FrameRecord &record = scene_.Frame(FrameOf(visible_, slot));
        for (int row = 1; row <= OutputCount; ++row) {
            WorkingSpot &spot = At(row, slot);
            spot.draggedOver = false;
            if (!IsLevelOutput(row)) {
                spot.on = (record.OutputBits & SwitchMask(row)) != 0;
                continue;
            }
            spot.level = row == 3 ? record.Out3Level : record.Out4Level;
            spot.on = spot.hintShowsLevel = spot.level != 0;
        }
    }
    // The next spot step starts from this copy; an older one would make that step include changes
    // that are not its own.
    const FrameRecord *shown = &scene_.Frame(FrameOf(visible_, 1));
    std::copy(shown, shown + SlotsPerSecond, recorded_.begin());
    SessionChange change = SessionChange::EverySpot();
    change.secondReloaded = true;
    return change;
}

// Writes to the second visible_ names, so it must run before visible_ changes. It records no step,
// as each spot edit recorded its own.
void EditSession::StoreVisibleSecond() {
    const SecondFrames stored = StoredSpots();
    std::copy(stored.begin(), stored.end(), &scene_.Frame(FrameOf(visible_, 1)));
}

// The step covers the visible second alone, at its byte offset in the scene. Moving recorded_ on
// to the new state makes the next edit's step start from the result of this one.
SessionChange EditSession::RecordSpotEdit(std::string_view stepName, int row, std::bitset<SlotsPerSecond> spotSlots) {
    const SecondFrames stored = StoredSpots();
    SessionChange change;
    change.history = history_.Record(stepName, visible_, OffsetOfSecond(visible_), BytesOf(recorded_), BytesOf(stored));
    recorded_ = stored;
    change.spotRows.set(std::size_t(row - 1));
    change.spotSlots = spotSlots;
    change.seconds = {visible_, visible_};
    return change;
}

SessionChange EditSession::ClickSwitch(int row, int slot) {
    WorkingSpot &spot = At(row, slot);
    spot.on = !spot.on;
    return RecordSpotEdit(steps::ClickStep, row, OneSlot(slot));
}

// Without a level the spot goes back to the one it holds: a spot at 90 that was dragged over is
// off and stored as 0, and is lit at 90 again. A level of 0 turns the spot off.
SessionChange EditSession::AnswerLevel(int row, int slot, std::optional<int> level) {
    WorkingSpot &spot = At(row, slot);
    if (level)
        spot.level = *level;
    spot.hintShowsLevel = true;
    spot.on = spot.level > 0;
    spot.draggedOver = false;
    return RecordSpotEdit(steps::LevelStep, row, OneSlot(slot));
}

// A level spot is turned off and flagged as dragged over, but its level is kept for AnswerLevel to
// fall back on.
void EditSession::SwitchOnLook(int row, int slot) {
    WorkingSpot &spot = At(row, slot);
    if (IsLevelOutput(row)) {
        spot.on = false;
        spot.draggedOver = true;
    } else {
        spot.on = true;
    }
}

SessionChange EditSession::DragOver(int row, int slot) {
    SwitchOnLook(row, slot);
    return RecordSpotEdit(steps::DragStep, row, OneSlot(slot));
}

SessionChange EditSession::SwitchOn(int row, int slot) {
    SwitchOnLook(row, slot);
    return RecordSpotEdit(steps::SwitchOnStep, row, OneSlot(slot));
}

SessionChange EditSession::SetRow(int row, bool on) {
    for (WorkingSpot &spot : working_[std::size_t(row - 1)]) {
        spot.on = on;
        spot.draggedOver = false;
        if (IsLevelOutput(row)) {
            spot.level = on ? RowSelectedLevel : 0;
            spot.hintShowsLevel = on;
        }
    }
    return RecordSpotEdit(on ? steps::SelectAllStep : steps::DeselectAllStep, row, EverySlot());
}

SessionChange EditSession::MarkEndOfScene(int slot) {
    // Stored first: showing the second again would otherwise drop its edits.
    StoreVisibleSecond();
    // Marking clears the mark wherever it was, so the whole scene may change.
    sceneBefore_ = scene_;
    scene_.MarkEndOfScene(visible_, slot);
    SessionChange change;
    change.history = history_.Record(steps::EndOfSceneStep, visible_, 0, sceneBefore_.Bytes(), scene_.Bytes());
    // The reload also takes the new end bits into recorded_; otherwise the next spot step would
    // count them as its own change.
    change |= ShowVisibleSecond();
    change.seconds = EveryRecordedSecond;
    return change;
}

// Both ends are set first because ShowVisibleSecond reads visible_. Nothing is stored here: after
// an Undo, New or Load the old spots would overwrite the scene just put in place.
SessionChange EditSession::ShowSeconds(SelectedSeconds selection) {
    visible_ = selection.visible;
    anchor_ = selection.anchor;
    SessionChange change = ShowVisibleSecond();
    change.selection = true;
    return change;
}

SessionChange EditSession::MoveTo(int second) {
    StoreVisibleSecond();
    return ShowSeconds({second, second});
}

SessionChange EditSession::Next() { return MoveTo(visible_ + 1 > LastSecond ? 1 : visible_ + 1); }

SessionChange EditSession::Previous() { return MoveTo(std::max(visible_ - 1, 1)); }

SessionChange EditSession::GoTo(int second) { return MoveTo(second); }

SessionChange EditSession::StretchSelectionTo(int second) {
    StoreVisibleSecond();
    return ShowSeconds({anchor_, second});
}

// The last second becomes the anchor and the first the visible one. After selecting 4-7,
// StretchSelectionTo(9) therefore gives 7-9.
SessionChange EditSession::SelectSeconds(SecondSpan seconds) {
    StoreVisibleSecond();
    return ShowSeconds({seconds.last, seconds.first});
}

SessionChange EditSession::GoToEndOfScene() {
    if (const int marked = scene_.FirstMarkedSecond())
        return GoTo(marked);
    return {};
}

// A stretch past either end is refused, not cut short: from second 3, -5 changes nothing.
SessionChange EditSession::StretchSelectionBy(int seconds) {
    const int second = visible_ + seconds;
    if (second < 1 || second > LastSecond)
        return {};
    return StretchSelectionTo(second);
}

SessionChange EditSession::StretchSelectionToEndOfScene() {
    if (const int marked = scene_.FirstMarkedSecond())
        return StretchSelectionTo(marked);
    return {};
}

SessionChange EditSession::NextTimingMark() {
    if (const int next = marks_.SecondAfter(visible_))
        return GoTo(next);
    return {};
}

SessionChange EditSession::PreviousTimingMark() {
    if (const int previous = marks_.SecondBefore(visible_))
        return GoTo(previous);
    return {};
}

// Runs an edit of the whole scene as one step. The store comes first so that both the edit and
// sceneBefore_ see the latest spots, and the step is recorded before ShowSeconds can change
// visible_. Without selectionAfter the selection stays as it was.
template <typename Edit>
SessionChange EditSession::EditScene(std::string_view stepName, Edit edit,
                                     std::optional<SelectedSeconds> selectionAfter) {
    StoreVisibleSecond();
    const SelectedSeconds selectionBefore{anchor_, visible_};
    sceneBefore_ = scene_;
    edit(scene_);
    SessionChange change;
    change.history = history_.Record(stepName, visible_, 0, sceneBefore_.Bytes(), scene_.Bytes(), std::nullopt,
                                     std::nullopt, selectionBefore, selectionAfter.value_or(selectionBefore));
    change |= ShowSeconds(selectionAfter.value_or(selectionBefore));
    change.seconds = EveryRecordedSecond;
    return change;
}

std::string EditSession::Copy() {
    StoreVisibleSecond();
    const SecondSpan selected = Selection();
    return SecondsAsText(scene_, selected.first, selected.last);
}

// The clear is the step; the caller copies the stored seconds first, and
// Undo brings them back.
SessionChange EditSession::Cut() {
    const SecondSpan selected = Selection();
    return EditScene(SecondsCommandName(SecondsCommand::Cut, selected),
                     [&](FrameBuffer &scene) { ClearSeconds(scene, selected.first, selected.last); });
}

// Just the start of the selection counts, as the block sets the length: 3 seconds pasted at 10 end
// at 12. A block that would pass LastSecond gives nullopt and records no step.
std::optional<SessionChange> EditSession::Paste(const SecondsBlock &block) {
    const SecondSpan selected = Selection();
    StoreVisibleSecond();
    const int last = selected.first + block.Span() - 1;
    if (last > LastSecond)
        return std::nullopt;
    // The step names the seconds written, which the selection may not.
    return EditScene(
        SecondsCommandName(SecondsCommand::Paste, {selected.first, last}),
        [&](FrameBuffer &scene) { PasteBlock(scene, selected.first, block); }, SelectedSeconds{last, selected.first});
}

SessionChange EditSession::PasteRepeatedly(const SecondsBlock &block, int last) {
    const SecondSpan selected = Selection();
    return EditScene(
        steps::PasteRepeatedlyStep,
        [&](FrameBuffer &scene) { PasteBlockRepeatedly(scene, selected.first, last, block); },
        SelectedSeconds{last, selected.first});
}

SessionChange EditSession::Clear() {
    const SecondSpan selected = Selection();
    return EditScene(SecondsCommandName(SecondsCommand::Clear, selected),
                     [&](FrameBuffer &scene) { ClearSeconds(scene, selected.first, selected.last); });
}

SessionChange EditSession::Insert() {
    const SecondSpan selected = Selection();
    return EditScene(
        SecondsCommandName(SecondsCommand::Insert, selected),
        [&](FrameBuffer &scene) { InsertSeconds(scene, selected.first, selected.Count()); },
        SelectedSeconds{selected.last, selected.first});
}

// The selection shrinks to its first second: deleting 4-6 leaves 4 selected alone.
SessionChange EditSession::Delete() {
    const SecondSpan selected = Selection();
    return EditScene(
        SecondsCommandName(SecondsCommand::Delete, selected),
        [&](FrameBuffer &scene) { DeleteSeconds(scene, selected.first, selected.Count()); },
        SelectedSeconds{selected.first, selected.first});
}

// scene::Fade names the free function, which the member of the same name would hide. The lambda's
// parameter is called scene too, but variables are passed over when a name before :: is looked up.
SessionChange EditSession::Fade(int output, FadeEnd from, FadeEnd to) {
    return EditScene(steps::FadeStep, [&](FrameBuffer &scene) { scene::Fade(scene, output, from, to); });
}

SessionChange EditSession::EditSeconds(std::string_view stepName, const std::function<void(FrameBuffer &)> &edit) {
    return EditScene(stepName, edit);
}

// Without a mark in these seconds it returns early, which keeps an empty step out of the history.
std::optional<SessionChange> EditSession::Pulse(const PulseSettings &settings) {
    if (marks_.FramesInSeconds(settings.firstSecond, settings.lastSecond) == 0)
        return std::nullopt;
    return EditScene(steps::PulseStep, [&](FrameBuffer &scene) { PulseAtMarks(scene, marks_.Frames(), settings); });
}

// The steps of the Edit commands bring back their selection; any other
// leaves the visible second alone selected, as every move does.
SessionChange EditSession::ShowStep(const StepOutcome &outcome) {
    SessionChange change = ShowSeconds(outcome.selection.value_or(SelectedSeconds{outcome.second, outcome.second}));
    // SceneReplaced records file states with its step, so undoing or redoing New or Load changes
    // the file names too; the steps of EditScene carry none.
    if (outcome.file) {
        file_ = *outcome.file;
        change.file = true;
    }
    change.history = true;
    change.seconds = EveryRecordedSecond;
    return change;
}

SessionChange EditSession::Undo() {
    if (!history_.CanUndo())
        return {};
    // Spot steps are recorded without touching scene_, so it must take in the spots before the
    // history works on it.
    StoreVisibleSecond();
    return ShowStep(history_.Undo(scene_));
}

SessionChange EditSession::Redo() {
    if (!history_.CanRedo())
        return {};
    StoreVisibleSecond();
    return ShowStep(history_.Redo(scene_));
}

// The caller must have put the old scene in sceneBefore_ and the new one in scene_. fileBefore is
// copied before file_ changes, so that the step holds the names on both sides.
SessionChange EditSession::SceneReplaced(std::string_view stepName, const std::string &fileName) {
    const FileState fileBefore = file_;
    SessionChange change = ShowSeconds({1, 1});
    file_ = {fileName, fileName};
    change.file = true;
    change.history = history_.Record(stepName, 1, 0, sceneBefore_.Bytes(), scene_.Bytes(), fileBefore, file_);
    change.seconds = EveryRecordedSecond;
    return change;
}

// New and Load take no store of the visible second: its last edits are
// in the step, as the history saw them, and Undo brings them back.
SessionChange EditSession::New() {
    SceneAsRecorded(sceneBefore_);
    scene_.Clear();
    return SceneReplaced(steps::NewStep, {});
}

SessionChange EditSession::Load(const std::string &path) {
    SceneAsRecorded(sceneBefore_);
    ReadSceneFile(path, scene_);
    return SceneReplaced(steps::LoadStep, path);
}

// The file is written from scene_, hence the store. The status text is set after the write, so a
// write that throws leaves it as it was.
SessionChange EditSession::Save() {
    StoreVisibleSecond();
    WriteSceneFile(file_.fileName, scene_);
    file_.statusText = file_.fileName;
    SessionChange change;
    change.file = true;
    return change;
}

SessionChange EditSession::SaveAs(const std::string &path) {
    StoreVisibleSecond();
    WriteSceneFile(path, scene_);
    file_ = {path, path};
    history_.FileChanged(file_);
    SessionChange change;
    change.file = true;
    return change;
}

// Replaces the earlier marks whole. Neither this nor ShiftTimingMarks records a step, so Undo
// leaves the marks as they are.
SessionChange EditSession::UseTimingMarks(std::vector<TimingMark> marks) {
    marks_ = MarkIndex(std::move(marks));
    SessionChange change;
    change.marks = true;
    return change;
}

SessionChange EditSession::ShiftTimingMarks(int frames) {
    marks_.Shift(frames);
    SessionChange change;
    change.marks = true;
    return change;
}

} // namespace scene
