/*
 * Remembers what was typed in a spin box that lost the focus with an unacceptable number, so that
 * AllTaken can bring it back. The event filter notes the box and its text on focus loss and
 * forgets them when one of the boxes gains the focus. AllTaken is to be asked before the dialog
 * accepts.
 */
#include "TypedNumbers.h"

#include <QAbstractSpinBox>
#include <QKeyEvent>
#include <QLineEdit>

TypedNumbers::TypedNumbers(QObject *parent, std::initializer_list<QAbstractSpinBox *> boxes)
    : QObject(parent), boxes_(boxes) {
    for (QAbstractSpinBox *box : boxes_)
        box->installEventFilter(this);
}

bool TypedNumbers::AllTaken() {
    if (left_) {
        // Forgotten as it is put back, so one focus loss is reported once.
        QAbstractSpinBox *box = std::exchange(left_, nullptr);
        box->findChild<QLineEdit *>()->setText(leftText_);
        box->setFocus();
        box->selectAll();
        return false;
    }
    // Catches a box that is unacceptable without having lost the focus.
    for (QAbstractSpinBox *box : boxes_)
        if (!box->hasAcceptableInput()) {
            box->setFocus();
            box->selectAll();
            return false;
        }
    return true;
}

bool TypedNumbers::eventFilter(QObject *watched, QEvent *event) {
    // A box being destroyed is a box no longer: it still loses the focus.
    auto *box = qobject_cast<QAbstractSpinBox *>(watched);
    if (!box)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Taking the key here keeps it from the box, which would correct its text, and from the
        // dialog's default button.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !box->hasAcceptableInput()) {
            box->selectAll();
            return true;
        }
        break;
    }
    case QEvent::FocusOut:
        if (!box->hasAcceptableInput()) {
            left_ = box;
            leftText_ = box->text();
        }
        break;
    case QEvent::FocusIn:
        // Moving on to another box is moving on: its corrected value stands.
        left_ = nullptr;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
