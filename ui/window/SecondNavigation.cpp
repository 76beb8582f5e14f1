// Moving between seconds: the step buttons, Go to Second, the selection of
// seconds and what shows the visible second. Every move stores the visible
// second first.
#include "ui/window/MainUnit.h"

#include "ui/dialogs/SecondDialog.h"
#include "ui/dialogs/SelectSecondsDialog.h"
#include "ui/support/Controls.h"

#include <QLabel>
#include <QPushButton>

scene::SecondSpan TMainForm::Selection() const { return Session.Selection(); }

void TMainForm::ShowSecondNumber() {
    FrameLabel->setText(controls::ZeroPadded(CurrentSecond, 5));
    // A reader speaks a change of the focused button's description: the
    // user who steps hears the new second.
    const QString second = QStringLiteral("Second %1").arg(CurrentSecond);
    FrameLabel->setAccessibleName(second);
    for (QPushButton *button : {PrevButton, NextButton})
        button->setAccessibleDescription(second + QStringLiteral(". F6: spot grid"));
}

void TMainForm::StretchSelectionTo(int second) { ShowChange(Session.StretchSelectionTo(second)); }

void TMainForm::NextButtonClick() { ShowChange(Session.Next()); }

void TMainForm::PrevButtonClick() { ShowChange(Session.Previous()); }

void TMainForm::GoToSecond(int second) { ShowChange(Session.GoTo(second)); }

void TMainForm::GoToSecond1Click() {
    if (const int second = SecondDialog::Ask(this, GoToSecondQuestion(CurrentSecond)))
        GoToSecond(second);
}

void TMainForm::SelectSeconds1Click() {
    if (const auto selected = SelectSecondsDialog::Ask(this, Selection()))
        ShowChange(Session.SelectSeconds(*selected));
}
