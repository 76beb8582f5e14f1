#pragma once

#include "scene/FrameBuffer.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace scene {

// The file a scene belongs to, as the window shows it.
struct FileState {
    std::string fileName;
    std::string statusText;
    friend bool operator==(const FileState &, const FileState &) = default;
};

// The seconds the window had selected: from the second where the selection
// was begun to the visible one, in either order.
struct SelectedSeconds {
    int anchor = 0;
    int visible = 0;
    friend bool operator==(const SelectedSeconds &, const SelectedSeconds &) = default;
};

// What the window restores after an undo or a redo.
struct StepOutcome {
    std::string name;
    int second = 0;
    std::optional<FileState> file;            // only steps recorded with one carry it
    std::optional<SelectedSeconds> selection; // likewise; its visible second is second
};

// The undo history of a scene: each user action is one step that holds only
// the bytes it changed, so that a click costs a few bytes and a New about one
// scene image. It keeps the newest steps within a step bound and a byte bound
// on HeldBytes(); when both apply, the byte bound wins.
class SceneHistory final {
public:
    static constexpr std::size_t DefaultMaxSteps = 1000;
    static constexpr std::size_t DefaultMaxBytes = std::size_t{64} << 20;

    explicit SceneHistory(std::size_t maxSteps = DefaultMaxSteps, std::size_t maxBytes = DefaultMaxBytes);
    SceneHistory(const SceneHistory &) = delete;
    SceneHistory &operator=(const SceneHistory &) = delete;
    ~SceneHistory();

    // before and after are the same region of the buffer, at offset, before
    // and after the action. Returns whether they, or the file states, differ:
    // if not, nothing changes, redo steps included; if so, the step replaces the redo steps
    // and may push out the oldest ones, or even itself when it alone is over
    // the byte bound. A step that changes the selection carries it from
    // either side; a change of the selection alone is no step.
    // Throws std::invalid_argument when the sides differ in size, and
    // std::out_of_range when the region reaches past the buffer.
    bool Record(std::string_view name, int second, std::size_t offset, std::span<const std::uint8_t> before,
                std::span<const std::uint8_t> after, std::optional<FileState> fileBefore = {},
                std::optional<FileState> fileAfter = {}, std::optional<SelectedSeconds> selectionBefore = {},
                std::optional<SelectedSeconds> selectionAfter = {});

    // The scene as it stands was saved under another file (Save As). The
    // nearest steps on either side of the present that carry a file meet
    // the scene as it stands, so they take the new file: undoing and
    // redoing back to this scene then names the file it was saved to, and
    // a following Save never writes into the file it came from.
    void FileChanged(const FileState &file);

    bool CanUndo() const;
    bool CanRedo() const;
    // Empty when there is nothing to undo or redo; valid until the history changes.
    const std::string &UndoName() const;
    const std::string &RedoName() const;

    // Put back the bytes before, or after, the step and tell what else to
    // restore: the file state before the step for Undo, after it for Redo.
    // Throws std::logic_error when there is nothing to undo or redo.
    StepOutcome Undo(FrameBuffer &buffer);
    StepOutcome Redo(FrameBuffer &buffer);

    // Everything the history has allocated, by capacity, including the
    // record of each step and the names.
    std::size_t HeldBytes() const;
    // The steps held, those undone among them.
    std::size_t StepCount() const { return count_; }
    void Clear();

private:
    struct Step;
    struct Name;

    Step &At(std::size_t index);
    const Step &At(std::size_t index) const;
    std::uint32_t Intern(std::string_view name);
    void ReleaseName(std::uint32_t index);
    void Release(Step &step);
    // Gives step the packed runs; true when the oldest step gave its memory
    // for them, as the byte bound will drop it first.
    bool PackReusing(Step &step, std::span<const std::uint8_t> packed);
    // What HeldBytes would be once the steps undone are dropped.
    std::size_t HeldWithoutRedoSteps();
    void DropOldest();
    void DropRedoSteps();

    std::size_t maxSteps_;
    std::size_t maxBytes_;
    std::vector<Step> slots_; // a ring: the oldest step is at first_
    std::size_t first_ = 0;
    std::size_t count_ = 0;
    std::size_t done_ = 0;      // steps now applied; the next undo is step done_ - 1
    std::vector<Name> names_;   // each name once, shared by the steps that carry it
    std::size_t heapBytes_ = 0; // what the steps and names allocate beyond the two tables
};

} // namespace scene
