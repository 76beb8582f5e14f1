/*
 * Asks which output takes its levels from the song, over which seconds and between which two
 * levels. Ask runs the dialog modally and returns Choice after an accepted end. On the way, accept
 * first has the boxes check their numbers and then compares the two seconds; a wrong order shows
 * OrderHint and leaves the dialog open. Editing either second hides the hint again through
 * ShowOrderHint.
 */
#include "LevelsFromSongDialog.h"

#include "music/Song.h"
#include "ui/support/WindowLook.h"
#include "ui/widgets/DialogButtons.h"
#include "ui/widgets/NumberBox.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

LevelsFromSongDialog::LevelsFromSongDialog(QWidget *parent, scene::SecondSpan seconds)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("LevelsFromSongForm"));
    setWindowTitle(QStringLiteral("Levels from Song"));
    setFont(look::WindowFont());

    OutputBox = new QComboBox(this);
    OutputBox->setObjectName(QStringLiteral("OutputBox"));
    // Choice reads the item's data, the second argument, and not its text.
    OutputBox->addItem(QStringLiteral("3"), 3);
    OutputBox->addItem(QStringLiteral("4"), 4);
    OutputBox->setAccessibleName(QStringLiteral("Output"));
    FromSecondBox = new NumberBox(this, QStringLiteral("FromSecondBox"), QStringLiteral("From second"), 1,
                                  scene::LastSecond, seconds.first);
    ToSecondBox = new NumberBox(this, QStringLiteral("ToSecondBox"), QStringLiteral("To second"), 1, scene::LastSecond,
                                seconds.last);
    LowestBox =
        new NumberBox(this, QStringLiteral("LowestBox"), QStringLiteral("Lowest level"), 0, music::LoudestFrame, 0);
    HighestBox = new NumberBox(this, QStringLiteral("HighestBox"), QStringLiteral("Highest level"), 0,
                               music::LoudestFrame, music::LoudestFrame);
    const DialogButtons buttons = MakeDialogButtons(this, QStringLiteral("Take levels or cancel"));
    OkButton = buttons.ok;
    CancelButton = buttons.cancel;

    OrderHint = new QLabel(QStringLiteral("From must not come after To."), this);
    OrderHint->setObjectName(QStringLiteral("OrderHint"));
    OrderHint->hide();
    // Taken back when the user types or steps a second, not when a box
    // tidies the text it shows ("04" to "4").
    for (NumberBox *box : {FromSecondBox, ToSecondBox}) {
        // Reports typing but not text set by code, so selecting the text in accept leaves the hint
        // standing.
        connect(box->lineEdit(), &QLineEdit::textEdited, this, [this] { ShowOrderHint(false); });
        // Catches the steps made with arrows or wheel, which set the text from code and so send no
        // textEdited.
        connect(box, &QSpinBox::valueChanged, this, [this] { ShowOrderHint(false); });
    }

    auto *layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("&Output:"), OutputBox);
    layout->addRow(QStringLiteral("&From second (1 to %1):").arg(scene::LastSecond), FromSecondBox);
    // Spans both columns right below the From row. While hidden it takes no room, and the fixed
    // size constraint below refits the window when it comes or goes.
    layout->addRow(OrderHint);
    layout->addRow(QStringLiteral("&To second (1 to %1):").arg(scene::LastSecond), ToSecondBox);
    layout->addRow(QStringLiteral("&Lowest level (0 to %1):").arg(music::LoudestFrame), LowestBox);
    layout->addRow(QStringLiteral("&Highest level (0 to %1):").arg(music::LoudestFrame), HighestBox);
    layout->addRow(buttons.box);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Some desktops put Cancel before OK; the Tab key still goes OK first.
    QWidget *order[] = {OutputBox, FromSecondBox, ToSecondBox, LowestBox, HighestBox, OkButton, CancelButton};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    OutputBox->setFocus();
}

LevelsFromSongChoice LevelsFromSongDialog::Choice() const {
    // Filled by position: output, the span as first and last second, lowest, highest.
    return {OutputBox->currentData().toInt(),
            {FromSecondBox->Typed(), ToSecondBox->Typed()},
            LowestBox->Typed(),
            HighestBox->Typed()};
}

std::optional<LevelsFromSongChoice> LevelsFromSongDialog::Ask(QWidget *parent, scene::SecondSpan seconds) {
    LevelsFromSongDialog dialog(parent, seconds);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Choice();
}

void LevelsFromSongDialog::accept() {
    // Comes before the comparison, so that the order is judged on numbers the boxes have taken.
    if (!EveryNumberTaken({FromSecondBox, ToSecondBox, LowestBox, HighestBox}))
        return;
    // Equal seconds pass: 4 to 4 is a span of one second, while 9 to 4 is refused.
    if (FromSecondBox->Typed() > ToSecondBox->Typed()) {
        ShowOrderHint(true);
        FromSecondBox->setFocus();
        // With the old number selected, the next digit typed replaces it.
        FromSecondBox->lineEdit()->selectAll();
        return;
    }
    QDialog::accept();
}

// Every keystroke takes the message back; a reader hears a change of the
// description, so it is told only when the message comes or goes.
void LevelsFromSongDialog::ShowOrderHint(bool shown) {
    // isHidden is the opposite of shown, so unequal values mean that nothing would change: a
    // hidden hint (true) asked to hide (false) returns here. isVisible would not do, as it is also
    // false while the dialog itself is not on screen.
    if (OrderHint->isHidden() != shown)
        return;
    OrderHint->setVisible(shown);
    // The box that gets the focus carries the same words as the label; an empty text takes them
    // back.
    FromSecondBox->ExplainRefusal(shown ? OrderHint->text() : QString());
}
