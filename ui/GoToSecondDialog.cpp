/*
 * Builds a small modal dialog around one spin box and hands back its number. Ask is the way
 * through it: it creates the dialog, runs it and reads the box before the dialog and its child
 * controls are destroyed.
 */
#include "GoToSecondDialog.h"

#include "FrameBuffer.h"
#include "WindowLook.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>

GoToSecondDialog::GoToSecondDialog(QWidget *parent, int visibleSecond)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("GoToSecondForm"));
    setWindowTitle(QStringLiteral("Go to Second"));
    setFont(look::WindowFont());

    SecondBox = new QSpinBox(this);
    SecondBox->setObjectName(QStringLiteral("SecondBox"));
    // Starting at 1 keeps 0 free for Ask to mean cancelled. The range must be set before the
    // value, since a spin box goes only to 99 by default and would cut a later second down to
    // that.
    SecondBox->setRange(1, scene::LastSecond);
    SecondBox->setValue(visibleSecond);
    SecondBox->setAccessibleName(QStringLiteral("Second"));
    // A screen reader lands on the box's text field, which has no label of its own.
    SecondBox->findChild<QLineEdit *>()->setAccessibleName(QStringLiteral("Second"));

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("Buttons"));
    buttons->setAccessibleName(QStringLiteral("Go or cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("&Second (1 to %1):").arg(scene::LastSecond), SecondBox);
    layout->addRow(buttons);
    // Keeps the dialog at the size its layout asks for, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    SecondBox->setFocus();
    SecondBox->selectAll();
}

int GoToSecondDialog::Ask(QWidget *parent, int visibleSecond) {
    GoToSecondDialog dialog(parent, visibleSecond);
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    // A number typed but not yet confirmed by the box counts as typed.
    dialog.SecondBox->interpretText();
    return dialog.SecondBox->value();
}
