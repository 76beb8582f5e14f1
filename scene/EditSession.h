#pragma once

#include "scene/FrameBuffer.h"
#include "scene/MarkIndex.h"
#include "scene/SceneHistory.h"
#include "scene/SecondEdits.h"
#include "scene/SecondsText.h"
#include "scene/TimingMarks.h"

#include <array>
#include <bitset>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scene {

// The names of the steps of the history, which the window shows in "&Undo Click".
namespace steps {
inline constexpr const char *ClickStep = "Click";
inline constexpr const char *DragStep = "Drag";
inline constexpr const char *SwitchOnStep = "Switch On";
inline constexpr const char *LevelStep = "Level";
inline constexpr const char *SelectAllStep = "Select All";
inline constexpr const char *DeselectAllStep = "Deselect All";
inline constexpr const char *EndOfSceneStep = "End of Scene";
inline constexpr const char *NewStep = "New";
inline constexpr const char *LoadStep = "Load";
inline constexpr const char *PasteRepeatedlyStep = "Paste Repeatedly";
inline constexpr const char *FadeStep = "Fade";
inline constexpr const char *PulseStep = "Pulse at Timing Marks";
} // namespace steps

// The Edit commands that name the seconds they act on, in their steps and in
// the window's menu ("Clear Seconds 5-12", "Insert 8 Seconds").
enum class SecondsCommand { Cut, Copy, Paste, Clear, Insert, Delete };
std::string SecondsCommandName(SecondsCommand command, SecondSpan seconds);

// One spot of the visible second as the grid shows it before the second is
// stored: the spots are a working copy, and a spot's look is all it keeps.
struct WorkingSpot {
    // A switch spot that is on; a level spot lit with its level.
    bool on = false;
    // A level spot a drag went over: it looks switched on, and stores 0.
    bool draggedOver = false;
    // A level spot's level, kept while it is off; what it stores is its low byte.
    int level = 0;
    // The level spot's hint names its level, as it does once the
    // brightness dialog has been answered, even with 0.
    bool hintShowsLevel = false;
    friend bool operator==(const WorkingSpot &, const WorkingSpot &) = default;
};

// What an operation changed, so that a view repaints that and nothing else.
struct SessionChange {
    // The spots of the visible second at these rows and slots.
    std::bitset<OutputCount> spotRows;
    std::bitset<SlotsPerSecond> spotSlots;
    // The visible second was shown again from the scene: every spot.
    bool secondReloaded = false;
    // The visible second or the selection was set, even to what it was.
    bool selection = false;
    // The seconds of the scene whose frames may differ, as the visible
    // second stores them; none when first > last.
    SecondSpan seconds{1, 0};
    bool history = false;
    bool file = false;
    bool marks = false;
    // The song open beside the scene, or its figures.
    bool song = false;

    bool SpotChanged(int row, int slot) const {
        return spotRows[std::size_t(row - 1)] && spotSlots[std::size_t(slot - 1)];
    }
    SessionChange &operator|=(const SessionChange &other);
    // Every spot of the visible second, shown again.
    static SessionChange EverySpot();
};

// A scene being edited: the scene itself, the visible second with its
// working copy of spots, the selection of seconds, the file it belongs to,
// the timing marks of its music and the undo history. Every command of the
// window is one function here that tells what it changed; the window shows
// the session and turns input into these calls.
//
// The working copy is kept apart from the scene, as the grid's spots always
// were: the scene takes it only when the visible second is stored, which
// each command does where it always did. The history meanwhile sees each
// edit of the spots as the bytes it changed.
class EditSession final {
public:
    using WorkingSecond = std::array<std::array<WorkingSpot, SlotsPerSecond>, OutputCount>;

    EditSession();
    EditSession(const EditSession &) = delete;
    EditSession &operator=(const EditSession &) = delete;

    // The scene as last stored; assignable, as a test or a loader fills it.
    FrameBuffer &Scene() { return scene_; }
    const FrameBuffer &Scene() const { return scene_; }
    int &VisibleSecond() { return visible_; }
    int VisibleSecond() const { return visible_; }
    // Where the selection was begun; the Edit commands act on the seconds
    // from it to the visible one. Every move without Shift sets it to the
    // second moved to.
    int &SelectionAnchor() { return anchor_; }
    int SelectionAnchor() const { return anchor_; }
    SecondSpan Selection() const;
    const FileState &File() const { return file_; }
    // The file's name, set as a test or a caller would set the window's field.
    void SetFileName(std::string name) { file_.fileName = std::move(name); }
    const SceneHistory &History() const { return history_; }
    SceneHistory &History() { return history_; }
    // Timing marks imported from an audio editor's labels, in the file's
    // order, and indexed. They belong to the music: no step of the history,
    // never saved.
    const MarkIndex &TimingMarks() const { return marks_; }

    // The visible second's spots.
    const WorkingSpot &Spot(int row, int slot) const { return working_[row - 1][slot - 1]; }
    // Sets a spot's look without a step, as a view does whose spot is set
    // from outside; the next edit's step takes it in.
    void SetSpot(int row, int slot, const WorkingSpot &spot) { working_[row - 1][slot - 1] = spot; }
    // The frames of the visible second as its spots would store them.
    SecondFrames StoredSpots() const;
    // The scene as it would be with the visible second stored.
    FrameBuffer StoredScene() const;

    // Shows the visible second from the scene: every spot takes its frame.
    SessionChange ShowVisibleSecond();
    // Stores the visible second's spots in the scene.
    void StoreVisibleSecond();

    // Edits of the visible second's spots; each is one step. A click
    // switches a switch row's spot; a level spot's click asks for a level.
    SessionChange ClickSwitch(int row, int slot);
    // The brightness dialog was answered: with a level, or cancelled.
    SessionChange AnswerLevel(int row, int slot, std::optional<int> level);
    // A move with the left button held over the spot: a switch turns on,
    // a level spot looks switched on and stores 0.
    SessionChange DragOver(int row, int slot);
    // Shift and an arrow key onto a spot, as a drag onto it.
    SessionChange SwitchOn(int row, int slot);
    // The row's Select All (every spot on, levels 127) or Deselect All.
    SessionChange SetRow(int row, bool on);
    // Stores the visible second first and marks the slot as the scene's
    // only end; the whole scene may change.
    SessionChange MarkEndOfScene(int slot);

    // Moves between seconds; each stores the visible second first.
    SessionChange Next();     // after the last second comes the first
    SessionChange Previous(); // the first stays
    SessionChange GoTo(int second);
    // Shows another second, the selection stretched from its anchor to it.
    SessionChange StretchSelectionTo(int second);
    // The seconds first to last selected backwards, as a text selection can
    // be: the first shows, the anchor is the last, so that stretching moves
    // the start.
    SessionChange SelectSeconds(SecondSpan seconds);
    // The keys' moves: to the second that marks the end of the scene, and the
    // selection stretched by a second or to that second; nothing when no
    // second marks the end, or beyond the first or the last second.
    SessionChange GoToEndOfScene();
    SessionChange StretchSelectionBy(int seconds);
    SessionChange StretchSelectionToEndOfScene();
    // To the second of the next or previous timing mark; nothing when none.
    SessionChange NextTimingMark();
    SessionChange PreviousTimingMark();

    // The Edit commands on the selected seconds; each stores the visible
    // second first and, but Copy, is one step named as its menu item.
    // Copy gives the seconds as the clipboard carries them (SecondsAsText);
    // a cut is a Copy, then Cut, which clears them.
    std::string Copy();
    SessionChange Cut();
    // Nothing when the block does not fit from the selection's first
    // second; the visible second is stored even then.
    std::optional<SessionChange> Paste(const SecondsBlock &block);
    SessionChange PasteRepeatedly(const SecondsBlock &block, int last);
    SessionChange Clear();
    SessionChange Insert();
    SessionChange Delete();
    SessionChange Fade(int output, FadeEnd from, FadeEnd to);
    // An edit of the scene that a layer above makes, such as levels taken
    // from a song: one step named stepName, the selection kept.
    SessionChange EditSeconds(std::string_view stepName, const std::function<void(FrameBuffer &)> &edit);
    // Nothing when no mark lies in the seconds of the settings.
    std::optional<SessionChange> Pulse(const PulseSettings &settings);

    // The step of the history before or after, with its selection and file.
    SessionChange Undo();
    SessionChange Redo();

    // The file commands. Reading and writing throw SceneFileError and then
    // change nothing but what the file layer itself leaves.
    SessionChange New();
    SessionChange Load(const std::string &path);
    // Writes under the current file name, which must be set.
    SessionChange Save();
    SessionChange SaveAs(const std::string &path);

    // The timing marks: replaced, shifted by frames, or cleared.
    SessionChange UseTimingMarks(std::vector<TimingMark> marks);
    SessionChange ShiftTimingMarks(int frames);

private:
    SessionChange ShowSeconds(SelectedSeconds selection);
    SessionChange MoveTo(int second);
    // Records what the last edit of the spots changed, as one step.
    SessionChange RecordSpotEdit(std::string_view stepName, int row, std::bitset<SlotsPerSecond> spotSlots);
    // Stores the visible second, changes the scene and records it as one
    // step that brings back the selection, then shows selectionAfter.
    template <typename Edit>
    SessionChange EditScene(std::string_view stepName, Edit edit, std::optional<SelectedSeconds> selectionAfter = {});
    // After New or Load changed the scene: shows its first second, names
    // the file and records the step from sceneBefore_.
    SessionChange SceneReplaced(std::string_view stepName, const std::string &fileName);
    SessionChange ShowStep(const StepOutcome &outcome);
    // The scene as the history last saw it: the visible second as recorded.
    void SceneAsRecorded(FrameBuffer &into) const;
    WorkingSpot &At(int row, int slot) { return working_[row - 1][slot - 1]; }
    // What a drag or Shift and an arrow do to a spot's look.
    void SwitchOnLook(int row, int slot);

    FrameBuffer scene_;
    int visible_ = 1;
    int anchor_ = 1;
    FileState file_;
    MarkIndex marks_;
    SceneHistory history_;
    WorkingSecond working_{};
    // What the visible second stored when the history last saw it, so that
    // each edit of the spots is recorded as the bytes it changed without
    // storing the second.
    SecondFrames recorded_{};
    // The scene before a change of many seconds, for its step. One block
    // serves every change: a fresh one would cost a page fault for every
    // 4 KiB of it, more than the copy itself.
    FrameBuffer sceneBefore_;
};

} // namespace scene
