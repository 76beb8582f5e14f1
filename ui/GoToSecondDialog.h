#pragma once

#include <QDialog>

class QSpinBox;

// Asks which second to show: one number from 1 to the last second, starting
// at the visible one and all selected, so that typing replaces it.
class GoToSecondDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY(GoToSecondDialog)
public:
    GoToSecondDialog(QWidget *parent, int visibleSecond);

    QSpinBox *SecondBox;

    // The second chosen with OK or Enter; 0 when the user cancelled.
    static int Ask(QWidget *parent, int visibleSecond);
};
