#pragma once

#include <QObject>
#include <QString>

#include <initializer_list>
#include <vector>

class QAbstractSpinBox;

// Keeps a dialog from closing on a number other than the one a box shows.
// A spin box whose minimum is above 1 takes a partly typed number below it
// ("5" on the way to "50"), a NumberBox takes one above it as typed, and an
// emptied box keeps its last value; on
// Enter, or when it loses the focus to the OK button, Qt's box then quietly
// goes back to its last value and the dialog would close with that. Here
// Enter on such a box is held back, and OK puts the typed text back and
// leaves the focus on it, selected, so that the user sees what to correct.
//
// It relies on these Qt behaviours, covered by EditCommandsTest: a spin
// box sees Enter and its focus loss before it corrects its text, and the
// press on a button takes the focus before the button is clicked.
class TypedNumbers final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY(TypedNumbers)
public:
    TypedNumbers(QObject *parent, std::initializer_list<QAbstractSpinBox *> boxes);

    // Whether every box holds a number it can take; if not, the first that
    // does not has the focus, its text as typed and selected.
    bool AllTaken();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::vector<QAbstractSpinBox *> boxes_;
    QAbstractSpinBox *left_ = nullptr; // lost the focus holding an unfinished number
    QString leftText_;
};
