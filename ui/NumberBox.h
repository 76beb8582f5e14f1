#pragma once

#include <QSpinBox>

// A number box of the editor's dialogs. A number typed outside its range
// stays as typed, so that the dialog refuses it instead of taking a cut one:
// Qt's own box drops the keystroke that leaves the range ("1500" stays
// "150"), and a fast typist presses Enter before seeing that. The range is
// told in its tool tip and to screen readers.
class NumberBox final : public QSpinBox {
    Q_OBJECT
    Q_DISABLE_COPY(NumberBox)
public:
    // spokenName: what a screen reader calls the box ("From second").
    NumberBox(QWidget *parent, const QString &name, const QString &spokenName, int lowest, int highest, int value);

    // The text field, where the focus and the typing go.
    using QSpinBox::lineEdit;

    // The number as typed, taken by the box even if Enter was not pressed.
    int Typed();

    QValidator::State validate(QString &input, int &position) const override;
};
