/*
 * Asks for the two numbers of an onset search and hands them back by value. Ask builds the dialog
 * as a local object, runs it modally and reads the boxes after an accepted end, by which time
 * accept has checked both of them. A cancelled run gives no settings.
 */
#include "DetectOnsetsDialog.h"

#include "music/Song.h"
#include "ui/support/WindowLook.h"
#include "ui/widgets/DialogButtons.h"
#include "ui/widgets/NumberBox.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

DetectOnsetsDialog::DetectOnsetsDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("DetectOnsetsForm"));
    setWindowTitle(QStringLiteral("Detect Onsets"));
    setFont(look::WindowFont());

    // The three numbers are the lowest, the highest and the starting value. The row labels below
    // use the same limits, so a changed constant shows in both places.
    SensitivityBox = new NumberBox(this, QStringLiteral("SensitivityBox"), QStringLiteral("Sensitivity"),
                                   music::LowestSensitivity, music::HighestSensitivity, music::DefaultSensitivity);
    GapBox = new NumberBox(this, QStringLiteral("GapBox"), QStringLiteral("Shortest gap in frames"),
                           music::ShortestGapFrames, music::LongestGapFrames, music::DefaultGapFrames);
    const DialogButtons buttons = MakeDialogButtons(this, QStringLiteral("Detect or cancel"));
    OkButton = buttons.ok;
    CancelButton = buttons.cancel;

    auto *layout = new QFormLayout(this);
    layout->addRow(
        QStringLiteral("&Sensitivity (%1 to %2):").arg(music::LowestSensitivity).arg(music::HighestSensitivity),
        SensitivityBox);
    layout->addRow(
        QStringLiteral("Shortest &gap (%1 to %2 frames):").arg(music::ShortestGapFrames).arg(music::LongestGapFrames),
        GapBox);
    layout->addRow(buttons.box);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Some desktops put Cancel before OK; the Tab key still goes OK first.
    QWidget *order[] = {SensitivityBox, GapBox, OkButton, CancelButton};
    // The pairs run from the front, because a call places its second widget right after its first:
    // sensitivity to gap, gap to OK, OK to Cancel.
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    SensitivityBox->setFocus();
    SensitivityBox->lineEdit()->selectAll();
}

std::optional<OnsetSettings> DetectOnsetsDialog::Ask(QWidget *parent) {
    DetectOnsetsDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return OnsetSettings{dialog.SensitivityBox->Typed(), dialog.GapBox->Typed()};
}

void DetectOnsetsDialog::accept() {
    // Without the base call the dialog stays open and exec in Ask keeps running.
    if (EveryNumberTaken({SensitivityBox, GapBox}))
        QDialog::accept();
}
