// The Edit menu's commands on whole seconds. Each stores the visible second
// first, so that the spots' last edits take part, and is one step of the
// history; the operations themselves are the scene's own, shared with
// scenetool.
#include "MainUnit.h"

#include "ApplicationTitle.h"
#include "EditSteps.h"
#include "FadeDialog.h"
#include "SecondDialog.h"

#include <QMessageBox>

void TMainForm::EditScene(const char *stepName, const std::function<void(scene::FrameBuffer &)> &edit) {
    PopulateBuffer();
    sceneBefore_ = Buffer;
    edit(Buffer);
    RecordSceneChange(stepName, sceneBefore_, CurrentSecond);
    PopulateFrames();
}

std::optional<scene::SecondFrames> TMainForm::SecondOnClipboard() {
    const std::optional<scene::SecondFrames> second = Clipboard.Take();
    if (!second) {
        QMessageBox box(QMessageBox::Warning, ApplicationTitle(),
                        QStringLiteral("The clipboard holds no second of a scene."), QMessageBox::Ok, this);
        box.exec();
    }
    return second;
}

void TMainForm::CopySecond1Click() {
    PopulateBuffer();
    Clipboard.Put(scene::FramesOfSecond(Buffer, CurrentSecond));
}

void TMainForm::PasteSecond1Click() {
    PopulateBuffer();
    if (const auto second = SecondOnClipboard())
        EditScene(steps::PasteStep, [&](scene::FrameBuffer &scene) {
            scene::PasteOutputs(scene, CurrentSecond, CurrentSecond, *second);
        });
}

void TMainForm::PasteRepeatedly1Click() {
    if (CurrentSecond >= scene::LastSecond)
        return;
    PopulateBuffer();
    const auto second = SecondOnClipboard();
    if (!second)
        return;
    if (const int last = SecondDialog::Ask(this, LastSecondToFillQuestion(CurrentSecond)))
        EditScene(steps::PasteRepeatedlyStep,
                  [&](scene::FrameBuffer &scene) { scene::PasteOutputs(scene, CurrentSecond, last, *second); });
}

void TMainForm::ClearSecond1Click() {
    EditScene(steps::ClearStep,
              [this](scene::FrameBuffer &scene) { scene::ClearSeconds(scene, CurrentSecond, CurrentSecond); });
}

void TMainForm::InsertSecond1Click() {
    EditScene(steps::InsertStep, [this](scene::FrameBuffer &scene) { scene::InsertSeconds(scene, CurrentSecond); });
}

void TMainForm::DeleteSecond1Click() {
    EditScene(steps::DeleteStep, [this](scene::FrameBuffer &scene) { scene::DeleteSeconds(scene, CurrentSecond); });
}

void TMainForm::Fade1Click() {
    PopulateBuffer();
    if (const auto fade = FadeDialog::Ask(this, CurrentSecond))
        EditScene(steps::FadeStep,
                  [&](scene::FrameBuffer &scene) { scene::Fade(scene, fade->output, fade->from, fade->to); });
}
