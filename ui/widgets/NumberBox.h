#pragma once

#include <QSpinBox>

#include <initializer_list>

// A number box of the editor's dialogs, which never lets a dialog take a
// number other than the one it shows. Qt's own box drops the keystroke that
// leaves its range ("1500" stays "150") or a decimal point ("14.5" becomes
// "145"), and on Enter or when it loses the focus puts its last number back
// in place of one it cannot take; a fast typist presses Enter or Tab before
// seeing that. Here what is typed stays as typed: Enter is held back while
// the box cannot take it, the text stays when the focus moves on, and a step
// of the arrows or the wheel starts from the end of the range nearest to
// the typed number. The range is told in its tool tip and to screen readers.
//
// It relies on these Qt behaviours, covered by EditCommandsTest: a spin box
// sees Enter before the dialog's default button does, puts its last number
// back as it loses the focus, and the press on a button takes the focus
// before the button is clicked.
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

    // Tells a screen reader, after the range, why the dialog refused the
    // number; an empty text takes the reason back.
    void ExplainRefusal(const QString &why);

    QValidator::State validate(QString &input, int &position) const override;
    void stepBy(int steps) override;

protected:
    StepEnabled stepEnabled() const override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QString range_;
};

// Whether every box holds a number it can take; if not, the first that does
// not has the focus and its text, as typed, selected.
bool EveryNumberTaken(std::initializer_list<NumberBox *> boxes);
