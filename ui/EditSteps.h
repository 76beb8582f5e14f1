#pragma once

#include "FrameBuffer.h"
#include "SecondEdits.h"

#include <array>
#include <string_view>

class QAction;

namespace scene {
class SceneHistory;
}

// The names of the steps of the history, shown in "&Undo Click"; the Edit
// items that name the seconds they act on name their steps the same way.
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

// The window's side of the undo history. The spots are the working copy of
// the visible second and the buffer takes them only when the second is
// stored; this keeps what the second stored when the history last saw it,
// so that each edit of the spots is recorded as the bytes it changed without
// storing the second.
class EditSteps final {
public:
    using SecondFrames = scene::SecondFrames;

    explicit EditSteps(scene::SceneHistory &history) : history_(history) {}

    // The second was just shown from the buffer.
    void SecondShown(const scene::FrameBuffer &buffer, int second);
    // Records what an edit of the visible second changed, given what its
    // spots store now; true when that was a step.
    bool RecordSecondEdit(std::string_view stepName, int second, const SecondFrames &stored);
    // Copies the buffer, with the visible second as its spots store it, into into.
    void SceneAsStored(const scene::FrameBuffer &buffer, int second, scene::FrameBuffer &into) const;

private:
    scene::SceneHistory &history_;
    SecondFrames recorded_{};
};

// Undo and Redo as the history stands: enabled when there is a step, and
// named after it ("&Undo Click"), or plain ("&Undo") when there is none.
void ShowHistory(const scene::SceneHistory &history, QAction *undo, QAction *redo);
