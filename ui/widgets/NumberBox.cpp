#include "NumberBox.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace {

// Digits with perhaps a minus, a decimal point or a comma: a number, if
// perhaps not one the box takes, or the start of one. Dropped, a minus or a
// point would make "-5" 5 and "14.5" 145.
bool LooksLikeNumber(QStringView text) {
    for (const QChar character : text)
        if (!character.isDigit() && character != u'-' && character != u'.' && character != u',')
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
    range_ = QStringLiteral("%1 to %2").arg(lowest).arg(highest);
    setToolTip(range_);
    // A screen reader lands on the box's text field, which has no label of its own.
    for (QWidget *spoken : {static_cast<QWidget *>(this), static_cast<QWidget *>(lineEdit())})
        spoken->setAccessibleName(spokenName);
    ExplainRefusal(QString());
}

void NumberBox::ExplainRefusal(const QString &why) {
    const QString description = why.isEmpty() ? range_ : range_ + QStringLiteral(". ") + why;
    for (QWidget *spoken : {static_cast<QWidget *>(this), static_cast<QWidget *>(lineEdit())})
        spoken->setAccessibleDescription(description);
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

void NumberBox::stepBy(int steps) {
    bool whole = false;
    const qlonglong typed = locale().toLongLong(lineEdit()->text().trimmed(), &whole);
    if (!hasAcceptableInput() && whole && (typed < minimum() || typed > maximum())) {
        setValue(typed < minimum() ? minimum() : maximum());
        selectAll();
        return;
    }
    QSpinBox::stepBy(steps);
}

// A box whose last number is at an end of the range can still step from a
// number typed beyond that end back into the range.
QAbstractSpinBox::StepEnabled NumberBox::stepEnabled() const {
    if (!hasAcceptableInput())
        return StepUpEnabled | StepDownEnabled;
    return QSpinBox::stepEnabled();
}

void NumberBox::keyPressEvent(QKeyEvent *event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !hasAcceptableInput()) {
        selectAll();
        event->accept();
        return;
    }
    QSpinBox::keyPressEvent(event);
}

void NumberBox::focusOutEvent(QFocusEvent *event) {
    const QString typed = lineEdit()->text();
    const bool refused = !hasAcceptableInput();
    QSpinBox::focusOutEvent(event);
    if (refused)
        lineEdit()->setText(typed);
}

bool EveryNumberTaken(std::initializer_list<NumberBox *> boxes) {
    for (NumberBox *box : boxes)
        if (!box->hasAcceptableInput()) {
            box->setFocus();
            box->selectAll();
            return false;
        }
    return true;
}
