// The editing session held against the reference model: what both model
// tests check after every action, whether the action came straight to the
// session or through the window.
#pragma once

#include "model/EditorModel.h"
#include "scene/EditSession.h"

#include <algorithm>
#include <string>

namespace editormodel {

// The working spot a model's spot stands for: on a switch row, blue is on;
// on a level row, yellow is lit with the tag as its level, blue is dragged
// over, and a hint names the level.
inline scene::WorkingSpot WorkingSpotOf(int row, const Spot &spot) {
    if (!IsLevelRow(row))
        return {spot.colour == Colour::Blue, false, 0, false};
    return {spot.colour == Colour::Yellow, spot.colour == Colour::Blue, spot.tag, !spot.hint.empty()};
}

inline std::string Described(const scene::WorkingSpot &spot) {
    return std::string(spot.on ? "on" : "off") + (spot.draggedOver ? ", dragged over" : "") + ", level " +
           std::to_string(spot.level) + (spot.hintShowsLevel ? ", named" : "");
}

inline std::string Named(const std::string &step) { return step.empty() ? "nothing" : "\"" + step + "\""; }

// The first way the session differs from the model, in words; empty when
// they agree.
inline std::string SessionDifference(const scene::EditSession &session, const Model &model) {
    const auto number = [](auto value) { return std::to_string(value); };
    if (session.VisibleSecond() != model.second || session.SelectionAnchor() != model.anchor)
        return "second " + number(session.VisibleSecond()) + " shows, selected from " +
               number(session.SelectionAnchor()) + "; the model's " + number(model.second) + " from " +
               number(model.anchor);
    const scene::SecondSpan selected = session.Selection();
    if (selected.first != model.Selection().first || selected.last != model.Selection().last)
        return "seconds " + number(selected.first) + "-" + number(selected.last) + " selected";
    if (session.File().fileName != model.fileName || session.File().statusText != model.status)
        return "the file is \"" + session.File().fileName + "\", shown as \"" + session.File().statusText +
               "\"; the model's \"" + model.fileName + "\", shown as \"" + model.status + "\"";
    const scene::SceneHistory &history = session.History();
    if (history.CanUndo() != (model.done > 0) || history.UndoName() != model.UndoName())
        return "Undo takes " + Named(history.UndoName()) + ", the model's " + Named(model.UndoName());
    if (history.CanRedo() != (model.done < model.history.size()) || history.RedoName() != model.RedoName())
        return "Redo takes " + Named(history.RedoName()) + ", the model's " + Named(model.RedoName());
    const scene::MarkIndex &marks = session.TimingMarks();
    if (marks.Frames() != model.markedFrames || marks.Marks().size() != model.markFrames.size() ||
        marks.OutsideCount() != model.MarksOutside())
        return number(marks.Marks().size()) + " timing marks on " + number(marks.Frames().size()) + " frames, " +
               number(marks.OutsideCount()) + " outside; the model's " + number(model.markFrames.size()) + " on " +
               number(model.markedFrames.size()) + ", " + number(model.MarksOutside()) + " outside";
    for (int row = 1; row <= Rows; ++row)
        for (int slot = 1; slot <= Slots; ++slot) {
            const scene::WorkingSpot expected = WorkingSpotOf(row, model.grid[row][slot]);
            if (session.Spot(row, slot) != expected)
                return "spot row " + number(row) + " slot " + number(slot) + " is " +
                       Described(session.Spot(row, slot)) + ", the model's " + Described(expected);
        }
    const scene::FrameBuffer stored = session.StoredScene();
    const Bytes expected = model.AsStored();
    const auto bytes = stored.Bytes();
    const auto [differs, inModel] = std::mismatch(bytes.begin(), bytes.end(), expected.begin());
    if (differs != bytes.end()) {
        const int frame = int((differs - bytes.begin()) / 3) + 1;
        return "the stored scene differs at frame " + number(frame) + " (second " + number(frame / Slots) + " slot " +
               number(frame % Slots + 1) + ", byte " + number((differs - bytes.begin()) % 3) +
               "): " + number(int(*differs)) + ", the model's " + number(int(*inModel));
    }
    return {};
}

} // namespace editormodel
