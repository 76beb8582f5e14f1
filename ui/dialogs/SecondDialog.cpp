/*
 * Words two questions about a second and puts either to the user in one dialog. Ask runs the
 * dialog modally, accept holds it open until EveryNumberTaken passes the box, and only then is the
 * number read back.
 */
#include "SecondDialog.h"

#include "scene/FrameBuffer.h"
#include "ui/support/WindowLook.h"
#include "ui/widgets/DialogButtons.h"
#include "ui/widgets/NumberBox.h"

#include <QDialogButtonBox>
#include <QFormLayout>

#include <algorithm>

SecondQuestion GoToSecondQuestion(int visibleSecond) {
    return {QStringLiteral("GoToSecondForm"),
            QStringLiteral("Go to Second"),
            QStringLiteral("&Second"),
            QStringLiteral("Second"),
            1,
            scene::LastSecond,
            visibleSecond};
}

// The range begins one past the first selected second. With 5 to 9 selected the box starts at 9;
// with 5 alone selected, max(6, 5) starts it at 6, the lowest answer.
SecondQuestion LastSecondToFillQuestion(scene::SecondSpan selected) {
    return {QStringLiteral("PasteRepeatedlyForm"),
            QStringLiteral("Paste Repeatedly"),
            QStringLiteral("Paste through &second"),
            QStringLiteral("Paste through second"),
            selected.first + 1,
            scene::LastSecond,
            std::max(selected.first + 1, selected.last)};
}

SecondDialog::SecondDialog(QWidget *parent, const SecondQuestion &question)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(question.name);
    setWindowTitle(question.title);
    setFont(look::WindowFont());

    SecondBox = new NumberBox(this, QStringLiteral("SecondBox"), question.spokenLabel, question.lowest,
                              question.highest, question.start);

    auto *layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("%1 (%2 to %3):").arg(question.label).arg(question.lowest).arg(question.highest),
                   SecondBox);
    layout->addRow(MakeDialogButtons(this, QStringLiteral("Confirm or cancel")).box);
    // Holds the dialog at the size its rows need, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    SecondBox->setFocus();
    SecondBox->selectAll();
}

// Since 0 stands for a cancel, a question's lowest second must be above 0, or the caller could not
// tell the two apart.
int SecondDialog::Ask(QWidget *parent, const SecondQuestion &question) {
    SecondDialog dialog(parent, question);
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    return dialog.SecondBox->Typed();
}

void SecondDialog::accept() {
    if (EveryNumberTaken({SecondBox}))
        QDialog::accept();
}
