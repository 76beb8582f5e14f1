#pragma once

#include "scene/FrameBuffer.h"

#include <QDialog>

class NumberBox;

// What a SecondDialog asks: a caption, the label of its box and the seconds
// the answer may be, with the one it starts at.
struct SecondQuestion {
    QString name; // the dialog's object name
    QString title;
    QString label;       // with its accelerator, before the range: "&Second"
    QString spokenLabel; // the same for screen readers: "Second"
    int lowest = 1;
    int highest = 1;
    int start = 1;
};

// Which second to show with Go to Second.
SecondQuestion GoToSecondQuestion(int visibleSecond);
// The last second that Paste Repeatedly fills, after the first selected
// one: the last selected one, or the next when one alone is selected.
SecondQuestion LastSecondToFillQuestion(scene::SecondSpan selected);

// Asks for one second in a box that starts all selected, so that typing
// replaces it.
class SecondDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY(SecondDialog)
public:
    SecondDialog(QWidget *parent, const SecondQuestion &question);

    NumberBox *SecondBox;

    // The second chosen with OK or Enter; 0 when the user cancelled.
    static int Ask(QWidget *parent, const SecondQuestion &question);

    // Closes only on a number the box can take.
    void accept() override;
};
