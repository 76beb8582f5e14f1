#pragma once

#include "scene/TimingMarks.h"

#include <QDialog>

#include <optional>

class NumberBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Asks how to pulse outputs at the timing marks: the outputs in the order of
// the chase, how many frames each pulse lasts, the level of outputs 3 and 4,
// which marks (every one, every second one, ...) and between which seconds.
class PulseDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY(PulseDialog)
public:
    // The seconds start as first and last.
    PulseDialog(QWidget *parent, int firstSecond, int lastSecond);

    QLineEdit *OutputsEdit;
    NumberBox *FramesBox;
    NumberBox *LevelBox;
    NumberBox *EveryBox;
    NumberBox *FromSecondBox;
    NumberBox *ToSecondBox;
    QPushButton *OkButton;
    QPushButton *CancelButton;
    // Shown under the outputs while the dialog refuses them, which would
    // otherwise go unexplained.
    QLabel *OutputsHint;

    scene::PulseSettings Settings() const;

    // The pulse chosen with OK or Enter; nothing when the user cancelled.
    static std::optional<scene::PulseSettings> Ask(QWidget *parent, int firstSecond, int lastSecond);

    // Closes only on outputs it can take, a number each box can take, and
    // From no later than To.
    void accept() override;

private:
    void ShowOutputsHint(bool shown);
};
