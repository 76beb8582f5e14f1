// Editing the visible second's spots: a click, a level from the brightness
// dialog, a move with the left button held, and Select All and Deselect
// All of a row from the spots' pop-up menu, from the mouse or from the
// grid's keys. Each changes only the spots and is one step of the history.
#include "ui/window/MainUnit.h"

#include "ui/dialogs/LevelUnit.h"
#include "ui/support/Controls.h"
#include "ui/view/SpotGrid.h"
#include "ui/view/SpotPanel.h"
#include "ui/widgets/ScrollBox.h"

#include <QMenu>
#include <QSlider>

void TMainForm::SpotClick(QObject *sender) {
    auto *spot = static_cast<SpotPanel *>(sender);
    grid_->MakeCurrent(spot->Row(), spot->Slot());
    if (!spot->IsLevelSpot()) {
        ShowChange(Session.ClickSwitch(spot->Row(), spot->Slot()));
        return;
    }
    auto *LevelForm = new TLevelForm(this);
    // It has no title bar; a screen reader hears which spot it is for.
    LevelForm->setAccessibleName(
        QStringLiteral("Level of output %1, slot %2").arg(spot->Row()).arg(controls::ZeroPadded(spot->Slot(), 2)));
    LevelForm->LevelTrackBar->setValue(spot->Tag());
    std::optional<int> level;
    if (LevelForm->exec() == QDialog::Accepted)
        level = LevelForm->LevelTrackBar->value();
    LevelForm->deleteLater();
    ShowChange(Session.AnswerLevel(spot->Row(), spot->Slot(), level));
}

void TMainForm::SpotMove(QObject *sender, Qt::MouseButtons buttons) {
    if (!(buttons & Qt::LeftButton))
        return;
    const auto *spot = static_cast<SpotPanel *>(sender);
    ShowChange(Session.DragOver(spot->Row(), spot->Slot()));
    // Moves that arrive during the wait still colour their spot but start no
    // wait of their own: waits never nest.
    if (waitingAfterMove_)
        return;
    waitingAfterMove_ = true;
    Delay(SpotMoveWait);
    waitingAfterMove_ = false;
}

SpotPanel *TMainForm::SpotAt(QPoint globalPosition) const {
    return qobject_cast<SpotPanel *>(childAt(mapFromGlobal(globalPosition)));
}

void TMainForm::ConnectGridKeys() {
    connect(grid_, &SpotGrid::SpotActivated, this, &TMainForm::SpotClick);
    connect(grid_, &SpotGrid::SwitchOnAsked, this,
            [this](SpotPanel *spot) { ShowChange(Session.SwitchOn(spot->Row(), spot->Slot())); });
    connect(grid_, &SpotGrid::EndOfSceneAsked, this, [this](int slot) { ShowChange(Session.MarkEndOfScene(slot)); });
    connect(grid_, &SpotGrid::PopupAsked, this, [this](SpotPanel *spot) {
        // Scrolled out of view, the spot would not be found under the point.
        ScrollBox1->ShowControl(spot);
        SpotPopup(spot->mapToGlobal(spot->rect().center()));
    });
}

void TMainForm::SpotPopup(QPoint globalPosition) {
    if (!SpotAt(globalPosition))
        return;
    popupPoint_ = globalPosition;
    PopupMenu1->popup(globalPosition);
}

void TMainForm::SetRow(bool selected) {
    if (const SpotPanel *spot = SpotAt(popupPoint_))
        ShowChange(Session.SetRow(spot->Row(), selected));
}

void TMainForm::urnoutputONforentiresecond1Click() { SetRow(true); }

void TMainForm::DeselectAll1Click() { SetRow(false); }
