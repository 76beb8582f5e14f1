/*
 * Turns edits of the visible second into history steps by comparing its last recorded frames with
 * what its spots store now. SecondShown must run whenever a second is shown, or the next edit
 * would be compared with another second's frames.
 */
#include "EditSteps.h"

#include "SceneHistory.h"

#include <QAction>

#include <algorithm>
#include <span>

namespace {

// Views the whole array without copying, so the span is valid only while frames lives.
std::span<const std::uint8_t> BytesOf(const EditSteps::SecondFrames &frames) {
    return {reinterpret_cast<const std::uint8_t *>(frames.data()), sizeof frames};
}

QString Caption(const QString &command, const std::string &step) {
    return step.empty() ? command : command + QLatin1Char(' ') + QString::fromStdString(step);
}

} // namespace

void EditSteps::SecondShown(const scene::FrameBuffer &buffer, int second) {
    const scene::FrameRecord *shown = &buffer.Frame(scene::FrameOf(second, 1));
    std::copy(shown, shown + scene::SlotsPerSecond, recorded_.begin());
}

bool EditSteps::RecordSecondEdit(std::string_view stepName, int second, const SecondFrames &stored) {
    const bool recorded =
        history_.Record(stepName, second, scene::OffsetOfSecond(second), BytesOf(recorded_), BytesOf(stored));
    // Moved on only after Record has read the old frames, so the next edit is compared with this
    // one.
    recorded_ = stored;
    return recorded;
}

void EditSteps::SceneAsStored(const scene::FrameBuffer &buffer, int second, scene::FrameBuffer &into) const {
    into = buffer;
    // Has to follow the assignment, which would overwrite these frames with the buffer's older
    // ones.
    std::copy(recorded_.begin(), recorded_.end(), &into.Frame(scene::FrameOf(second, 1)));
}

void ShowHistory(const scene::SceneHistory &history, QAction *undo, QAction *redo) {
    undo->setEnabled(history.CanUndo());
    undo->setText(Caption(QStringLiteral("&Undo"), history.UndoName()));
    redo->setEnabled(history.CanRedo());
    redo->setText(Caption(QStringLiteral("&Redo"), history.RedoName()));
}
