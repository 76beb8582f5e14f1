// Undo and Redo, and how each change of the scene becomes one step of the
// history: an edit of the visible second's spots, or a change of the whole
// scene made by a command.
#include "MainUnit.h"

#include "EditSteps.h"
#include "OverviewStrip.h"

#include <QLabel>

void TMainForm::RecordSecondEdit(const char *stepName) {
    const EditSteps::SecondFrames stored = StoredSpots();
    OverviewPanel->SecondEdited(CurrentSecond, stored);
    if (editSteps_.RecordSecondEdit(stepName, CurrentSecond, stored))
        ShowHistory(History, Undo1, Redo1);
}

void TMainForm::RecordSceneChange(std::string_view stepName, const scene::FrameBuffer &before, int second,
                                  std::optional<scene::FileState> fileBefore,
                                  std::optional<scene::SelectedSeconds> selectionBefore,
                                  std::optional<scene::SelectedSeconds> selectionAfter) {
    std::optional<scene::FileState> fileAfter;
    if (fileBefore)
        fileAfter = CurrentFile();
    if (History.Record(stepName, second, 0, before.Bytes(), Buffer.Bytes(), std::move(fileBefore), std::move(fileAfter),
                       selectionBefore, selectionAfter))
        ShowHistory(History, Undo1, Redo1);
}

scene::FileState TMainForm::CurrentFile() const {
    return {CurrentFileName.toStdString(), StatusBar1Panel->text().toStdString()};
}

void TMainForm::Undo1Click() {
    if (!History.CanUndo())
        return;
    PopulateBuffer();
    ShowStep(History.Undo(Buffer));
}

void TMainForm::Redo1Click() {
    if (!History.CanRedo())
        return;
    PopulateBuffer();
    ShowStep(History.Redo(Buffer));
}

// The steps of the Edit commands bring back their selection; any other
// leaves the visible second alone selected, as every move does.
void TMainForm::ShowStep(const scene::StepOutcome &outcome) {
    ShowSeconds(outcome.selection.value_or(scene::SelectedSeconds{outcome.second, outcome.second}));
    if (outcome.file) {
        CurrentFileName = QString::fromStdString(outcome.file->fileName);
        SetStatusText(QString::fromStdString(outcome.file->statusText));
    }
    ShowHistory(History, Undo1, Redo1);
}
