#include "NumberBox.h"

#include <QLineEdit>

namespace {

// An optional minus and digits: a number, if perhaps not one the box
// takes, or the start of one. A minus dropped from "-5" would make it 5.
bool LooksLikeNumber(QStringView text) {
    if (text.startsWith(u'-'))
        text = text.mid(1);
    for (const QChar character : text)
        if (!character.isDigit())
            return false;
    return true;
}

} // namespace

NumberBox::NumberBox(QWidget *parent, const QString &name, const QString &spokenName, int lowest, int highest,
                     int value)
    : QSpinBox(parent) {
    setObjectName(name);
    setRange(lowest, highest);
    setValue(value);
    const QString range = QStringLiteral("%1 to %2").arg(lowest).arg(highest);
    setToolTip(range);
    // A screen reader lands on the box's text field, which has no label of its own.
    for (QWidget *spoken : {static_cast<QWidget *>(this), static_cast<QWidget *>(lineEdit())}) {
        spoken->setAccessibleName(spokenName);
        spoken->setAccessibleDescription(range);
    }
}

int NumberBox::Typed() {
    interpretText();
    return value();
}

QValidator::State NumberBox::validate(QString &input, int &position) const {
    const QValidator::State state = QSpinBox::validate(input, position);
    if (state != QValidator::Invalid)
        return state;
    return LooksLikeNumber(QStringView(input).trimmed()) ? QValidator::Intermediate : QValidator::Invalid;
}
