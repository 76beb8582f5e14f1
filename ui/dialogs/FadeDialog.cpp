/*
 * Asks for an output and the two ends of a fade, each end a second, a slot and a level. The
 * constructor fills the boxes from the selected seconds, Ask runs the dialog modally, accept holds
 * it open until the number boxes pass their check, and Choice then gathers the widgets' contents
 * into one value. The widgets hold the sole copy of the input until that moment.
 */
#include "FadeDialog.h"

#include "ui/support/WindowLook.h"
#include "ui/widgets/DialogButtons.h"
#include "ui/widgets/NumberBox.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

FadeDialog::FadeDialog(QWidget *parent, scene::SecondSpan selected)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("FadeForm"));
    setWindowTitle(QStringLiteral("Fade"));
    setFont(look::WindowFont());

    OutputBox = new QComboBox(this);
    OutputBox->setObjectName(QStringLiteral("OutputBox"));
    // The number after the text is the item's data, which Choice reads back, so the shown text can
    // change without changing the result.
    OutputBox->addItem(QStringLiteral("3"), 3);
    OutputBox->addItem(QStringLiteral("4"), 4);
    OutputBox->setAccessibleName(QStringLiteral("Output"));

    // The ends start as the outer edges of the selection. With seconds 5 to 8 selected, the fade
    // runs from second 5, slot 1, level 0 to second 8, its last slot, at the highest level.
    FromSecondBox = new NumberBox(this, QStringLiteral("FromSecondBox"), QStringLiteral("From second"), 1,
                                  scene::LastSecond, selected.first);
    FromSlotBox =
        new NumberBox(this, QStringLiteral("FromSlotBox"), QStringLiteral("From slot"), 1, scene::SlotsPerSecond, 1);
    FromLevelBox = new NumberBox(this, QStringLiteral("FromLevelBox"), QStringLiteral("From level"), 0,
                                 scene::HighestFadeLevel, 0);
    ToSecondBox = new NumberBox(this, QStringLiteral("ToSecondBox"), QStringLiteral("To second"), 1, scene::LastSecond,
                                selected.last);
    ToSlotBox = new NumberBox(this, QStringLiteral("ToSlotBox"), QStringLiteral("To slot"), 1, scene::SlotsPerSecond,
                              scene::SlotsPerSecond);
    ToLevelBox = new NumberBox(this, QStringLiteral("ToLevelBox"), QStringLiteral("To level"), 0,
                               scene::HighestFadeLevel, scene::HighestFadeLevel);

    const DialogButtons buttons = MakeDialogButtons(this, QStringLiteral("Fade or cancel"));
    OkButton = buttons.ok;
    CancelButton = buttons.cancel;

    auto *layout = new QGridLayout(this);
    // A label with a buddy passes its Alt shortcut on to that widget; the column headings have no
    // shortcut and pass null.
    const auto addLabel = [this, layout](const QString &text, int row, int column, QWidget *buddy) {
        auto *label = new QLabel(text, this);
        label->setBuddy(buddy);
        layout->addWidget(label, row, column);
    };
    addLabel(QStringLiteral("&Output:"), 0, 0, OutputBox);
    layout->addWidget(OutputBox, 0, 1);
    addLabel(QStringLiteral("Second (1 to %1)").arg(scene::LastSecond), 1, 1, nullptr);
    addLabel(QStringLiteral("Slot (1 to %1)").arg(scene::SlotsPerSecond), 1, 2, nullptr);
    addLabel(QStringLiteral("Level (0 to %1)").arg(scene::HighestFadeLevel), 1, 3, nullptr);
    addLabel(QStringLiteral("&From:"), 2, 0, FromSecondBox);
    layout->addWidget(FromSecondBox, 2, 1);
    layout->addWidget(FromSlotBox, 2, 2);
    layout->addWidget(FromLevelBox, 2, 3);
    addLabel(QStringLiteral("&To:"), 3, 0, ToSecondBox);
    layout->addWidget(ToSecondBox, 3, 1);
    layout->addWidget(ToSlotBox, 3, 2);
    layout->addWidget(ToLevelBox, 3, 3);
    // One row high and four columns wide, so the buttons do not widen the label column.
    layout->addWidget(buttons.box, 4, 0, 1, 4);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Some desktops put Cancel before OK; the Tab key still goes OK first.
    QWidget *order[] = {OutputBox, FromSecondBox, FromSlotBox, FromLevelBox, ToSecondBox,
                        ToSlotBox, ToLevelBox,    OkButton,    CancelButton};
    // Links neighbours from the front of the array; a new field must be put into the array at its
    // reading place.
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    OutputBox->setFocus();
}

FadeChoice FadeDialog::Choice() const {
    // The braces fill the fields by position: output, then from and to, each as second, slot,
    // level. A reordered struct would swap numbers without a compile error, since they are plain
    // integers.
    return {OutputBox->currentData().toInt(),
            {FromSecondBox->Typed(), FromSlotBox->Typed(), FromLevelBox->Typed()},
            {ToSecondBox->Typed(), ToSlotBox->Typed(), ToLevelBox->Typed()}};
}

std::optional<FadeChoice> FadeDialog::Ask(QWidget *parent, scene::SecondSpan selected) {
    FadeDialog dialog(parent, selected);
    // Closing the window or pressing Escape also ends here, as a rejection.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Choice();
}

void FadeDialog::accept() {
    if (EveryNumberTaken({FromSecondBox, FromSlotBox, FromLevelBox, ToSecondBox, ToSlotBox, ToLevelBox}))
        QDialog::accept();
}
