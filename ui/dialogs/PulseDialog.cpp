/*
 * Asks for the outputs, shape and span of pulses set at timing marks. Outputs are typed as free
 * text, so they get their own check and hint, while the other fields are number boxes. Ask runs
 * the dialog modally; accept checks the outputs, then the numbers, then the order of the seconds,
 * and stops at the first failure with the dialog still open. After an accepted end, Settings
 * converts the text again and collects the numbers.
 */
#include "PulseDialog.h"

#include "ui/support/WindowLook.h"
#include "ui/widgets/DialogButtons.h"
#include "ui/widgets/NumberBox.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Leads the user back to the refused field with its text selected, so that typing replaces it. The
// two arguments differ for a number box, whose text sits in an inner line edit; OutputsEdit is
// both at once.
void Refuse(QWidget *field, QLineEdit *text) {
    field->setFocus();
    text->selectAll();
}

} // namespace

PulseDialog::PulseDialog(QWidget *parent, int firstSecond, int lastSecond)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("PulseForm"));
    setWindowTitle(QStringLiteral("Pulse at Timing Marks"));
    setFont(look::WindowFont());

    OutputsEdit = new QLineEdit(QStringLiteral("1"), this);
    OutputsEdit->setObjectName(QStringLiteral("OutputsEdit"));
    const QString outputsHint = QStringLiteral("Outputs 1 to 8 in the order of the chase, separated by commas");
    // ShowOutputsHint reads the tool tip back as the field's normal description, so this text
    // serves both uses.
    OutputsEdit->setToolTip(outputsHint);
    OutputsEdit->setAccessibleName(QStringLiteral("Outputs"));
    OutputsEdit->setAccessibleDescription(outputsHint);
    OutputsHint = new QLabel(
        QStringLiteral("Outputs are numbers from 1 to %1, each once, separated by commas.").arg(scene::OutputCount),
        this);
    OutputsHint->setObjectName(QStringLiteral("OutputsHint"));
    OutputsHint->hide();
    // Sent for the user's edits alone, so the focus and selection set by Refuse do not hide the
    // hint that was just shown.
    connect(OutputsEdit, &QLineEdit::textEdited, this, [this] { ShowOutputsHint(false); });
    FramesBox =
        new NumberBox(this, QStringLiteral("FramesBox"), QStringLiteral("Frames"), 1, scene::MostPulseFrames, 3);
    LevelBox = new NumberBox(this, QStringLiteral("LevelBox"), QStringLiteral("Level"), 1, scene::HighestPulseLevel,
                             scene::HighestPulseLevel);
    // Starts at 1, the lowest stride its range allows.
    EveryBox =
        new NumberBox(this, QStringLiteral("EveryBox"), QStringLiteral("Every"), 1, scene::LongestPulseStride, 1);
    FromSecondBox = new NumberBox(this, QStringLiteral("FromSecondBox"), QStringLiteral("From second"), 1,
                                  scene::LastSecond, firstSecond);
    ToSecondBox = new NumberBox(this, QStringLiteral("ToSecondBox"), QStringLiteral("To second"), 1, scene::LastSecond,
                                lastSecond);

    const DialogButtons buttons = MakeDialogButtons(this, QStringLiteral("Pulse or cancel"));
    OkButton = buttons.ok;
    CancelButton = buttons.cancel;

    auto *layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("&Outputs (for example 1, 2, 5):"), OutputsEdit);
    // Sits below its field across both columns and takes no room while hidden; the fixed size
    // constraint lets the window grow when it appears.
    layout->addRow(OutputsHint);
    layout->addRow(QStringLiteral("&Frames (1 to %1):").arg(scene::MostPulseFrames), FramesBox);
    layout->addRow(QStringLiteral("&Level (1 to %1):").arg(scene::HighestPulseLevel), LevelBox);
    layout->addRow(QStringLiteral("&Every (1 to %1):").arg(scene::LongestPulseStride), EveryBox);
    // The shortcut is R because F already belongs to Frames.
    layout->addRow(QStringLiteral("F&rom second (1 to %1):").arg(scene::LastSecond), FromSecondBox);
    layout->addRow(QStringLiteral("&To second (1 to %1):").arg(scene::LastSecond), ToSecondBox);
    layout->addRow(buttons.box);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Some desktops put Cancel before OK; the Tab key still goes OK first.
    QWidget *order[] = {OutputsEdit, FramesBox, LevelBox, EveryBox, FromSecondBox, ToSecondBox, OkButton, CancelButton};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    OutputsEdit->setFocus();
    OutputsEdit->selectAll();
}

scene::PulseSettings PulseDialog::Settings() const {
    // The fields are filled by position, and five of them are numbers, so their order must follow
    // the struct. The outputs are empty if the text cannot be read, which accept rules out before
    // Ask comes here.
    return {scene::PulseOutputsFromText(OutputsEdit->text().toStdString()),
            FramesBox->Typed(),
            LevelBox->Typed(),
            EveryBox->Typed(),
            FromSecondBox->Typed(),
            ToSecondBox->Typed()};
}

std::optional<scene::PulseSettings> PulseDialog::Ask(QWidget *parent, int firstSecond, int lastSecond) {
    PulseDialog dialog(parent, firstSecond, lastSecond);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Settings();
}

void PulseDialog::accept() {
    // An empty result stands for text that gives no usable outputs. This check comes first, so
    // with a bad list and a bad number the list is the one pointed out.
    if (scene::PulseOutputsFromText(OutputsEdit->text().toStdString()).empty()) {
        ShowOutputsHint(true);
        Refuse(OutputsEdit, OutputsEdit);
        return;
    }
    if (!EveryNumberTaken({FramesBox, LevelBox, EveryBox, FromSecondBox, ToSecondBox}))
        return;
    // Compared after the boxes have taken their numbers. Equal seconds pass, so 4 to 4 covers one
    // second.
    if (FromSecondBox->Typed() > ToSecondBox->Typed()) {
        Refuse(FromSecondBox, FromSecondBox->lineEdit());
        return;
    }
    QDialog::accept();
}

// Every keystroke takes the message back; a reader hears a change of the
// description, so it is told only when the message comes or goes.
void PulseDialog::ShowOutputsHint(bool shown) {
    // Goes on only if the state changes: a hidden label asked to show gives true and true, while
    // one already shown gives false and true and returns.
    if (OutputsHint->isHidden() != shown)
        return;
    OutputsHint->setVisible(shown);
    const QString hint = OutputsEdit->toolTip();
    // The normal description stays in front and the refusal follows as a second sentence, which is
    // why ". " joins them. Building from the tool tip, not from the current description, keeps
    // repeated refusals from piling up.
    OutputsEdit->setAccessibleDescription(shown ? hint + QStringLiteral(". ") + OutputsHint->text() : hint);
}
