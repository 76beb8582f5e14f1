/*
 * Asks for a first and a last second and closes only on a pair in order. accept has both numbers
 * checked before it compares them; a wrong order shows OrderHint and sends the focus back to the
 * first box, and an edit in either box hides the hint again. Ask reads the boxes only after accept
 * has let the dialog close, so its span is in order.
 */
#include "SelectSecondsDialog.h"

#include "scene/FrameBuffer.h"
#include "ui/support/WindowLook.h"
#include "ui/widgets/DialogButtons.h"
#include "ui/widgets/NumberBox.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

SelectSecondsDialog::SelectSecondsDialog(QWidget *parent, scene::SecondSpan selected)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("SelectSecondsForm"));
    setWindowTitle(QStringLiteral("Select Seconds"));
    setFont(look::WindowFont());

    FirstSecondBox = new NumberBox(this, QStringLiteral("FirstSecondBox"), QStringLiteral("First second"), 1,
                                   scene::LastSecond, selected.first);
    LastSecondBox = new NumberBox(this, QStringLiteral("LastSecondBox"), QStringLiteral("Last second"), 1,
                                  scene::LastSecond, selected.last);
    const DialogButtons buttons = MakeDialogButtons(this, QStringLiteral("Select or cancel"));
    OkButton = buttons.ok;
    CancelButton = buttons.cancel;

    OrderHint = new QLabel(QStringLiteral("The first second must not come after the last."), this);
    OrderHint->setObjectName(QStringLiteral("OrderHint"));
    // Hidden explicitly, because a child that is not would appear together with the dialog.
    OrderHint->hide();
    // Taken back when the user types or steps a number, not when a box
    // tidies the text it shows ("04" to "4").
    for (NumberBox *box : {FirstSecondBox, LastSecondBox}) {
        // textEdited comes from typing alone, not from text set by the program; the valueChanged
        // connection below adds steps by arrow or wheel.
        connect(box->lineEdit(), &QLineEdit::textEdited, this, [this] { ShowOrderHint(false); });
        connect(box, &QSpinBox::valueChanged, this, [this] { ShowOrderHint(false); });
    }

    auto *layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("&First second (1 to %1):").arg(scene::LastSecond), FirstSecondBox);
    layout->addRow(QStringLiteral("&Last second (1 to %1):").arg(scene::LastSecond), LastSecondBox);
    layout->addRow(OrderHint);
    layout->addRow(buttons.box);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Some desktops put Cancel before OK; the Tab key still goes OK first.
    QWidget *order[] = {FirstSecondBox, LastSecondBox, OkButton, CancelButton};
    // setTabOrder links one pair at a time, so the pairs must overlap: first box to last, last box
    // to OK, OK to Cancel.
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    FirstSecondBox->setFocus();
    FirstSecondBox->lineEdit()->selectAll();
}

std::optional<scene::SecondSpan> SelectSecondsDialog::Ask(QWidget *parent, scene::SecondSpan selected) {
    SelectSecondsDialog dialog(parent, selected);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return scene::SecondSpan{dialog.FirstSecondBox->Typed(), dialog.LastSecondBox->Typed()};
}

void SelectSecondsDialog::accept() {
    if (!EveryNumberTaken({FirstSecondBox, LastSecondBox}))
        return;
    // Equal numbers pass: 7 and 7 give a span of one second, while 8 and 7 are refused.
    if (FirstSecondBox->Typed() > LastSecondBox->Typed()) {
        ShowOrderHint(true);
        FirstSecondBox->setFocus();
        FirstSecondBox->lineEdit()->selectAll();
        return;
    }
    QDialog::accept();
}

// Every keystroke takes the message back; a reader hears a change of the
// description, so it is told only when the message comes or goes.
void SelectSecondsDialog::ShowOrderHint(bool shown) {
    // isHidden tells the label's own state even while the dialog itself is not on screen, unlike
    // isVisible. A change is due only when it equals shown: hidden and to be shown, or showing and
    // to be hidden.
    if (OrderHint->isHidden() != shown)
        return;
    OrderHint->setVisible(shown);
    FirstSecondBox->ExplainRefusal(shown ? OrderHint->text() : QString());
}
