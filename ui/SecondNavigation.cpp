// Moving between seconds: the step buttons, Go to Second, the selection of
// seconds and what shows the visible second. Every move stores the visible
// second first.
#include "MainUnit.h"

#include "Controls.h"
#include "SecondDialog.h"
#include "SelectSecondsDialog.h"
#include "SpotGrid.h"

#include <QLabel>
#include <QPushButton>

#include <algorithm>

scene::SecondSpan TMainForm::Selection() const {
    return {std::min(SelectionAnchor, CurrentSecond), std::max(SelectionAnchor, CurrentSecond)};
}

void TMainForm::ShowSeconds(scene::SelectedSeconds selection) {
    CurrentSecond = selection.visible;
    SelectionAnchor = selection.anchor;
    ShowSecondNumber();
    NameEditItems();
    PopulateFrames();
    grid_->ShowSecond(CurrentSecond);
}

void TMainForm::ShowSecondNumber() {
    FrameLabel->setText(controls::ZeroPadded(CurrentSecond, 5));
    // A reader speaks a change of the focused button's description: the
    // user who steps hears the new second.
    const QString second = QStringLiteral("Second %1").arg(CurrentSecond);
    FrameLabel->setAccessibleName(second);
    for (QPushButton *button : {PrevButton, NextButton})
        button->setAccessibleDescription(second + QStringLiteral(". F6: spot grid"));
}

void TMainForm::ShowSecond() { ShowSeconds({CurrentSecond, CurrentSecond}); }

void TMainForm::StretchSelectionTo(int second) {
    PopulateBuffer();
    ShowSeconds({SelectionAnchor, second});
}

void TMainForm::NextButtonClick() {
    PopulateBuffer();
    CurrentSecond = CurrentSecond + 1 > scene::LastSecond ? 1 : CurrentSecond + 1;
    ShowSecond();
}

void TMainForm::PrevButtonClick() {
    PopulateBuffer();
    CurrentSecond = CurrentSecond - 1 < 1 ? 1 : CurrentSecond - 1;
    ShowSecond();
}

void TMainForm::GoToSecond(int second) {
    PopulateBuffer();
    CurrentSecond = second;
    ShowSecond();
}

void TMainForm::GoToSecond1Click() {
    if (const int second = SecondDialog::Ask(this, GoToSecondQuestion(CurrentSecond)))
        GoToSecond(second);
}

// Made backwards, as a text selection can be: the first second shows and
// the anchor is the last, so that stretching moves the start.
void TMainForm::SelectSeconds1Click() {
    if (const auto selected = SelectSecondsDialog::Ask(this, Selection())) {
        PopulateBuffer();
        ShowSeconds({selected->last, selected->first});
    }
}
