#pragma once

#include <QDialog>

#include <optional>

class NumberBox;
class QPushButton;

// What Detect Onsets asks for.
struct OnsetSettings {
    int sensitivity = 50;
    int shortestGapFrames = 3;
};

// Asks how keenly to look for onsets in the song: its sensitivity, and the
// fewest frames between two onsets.
class DetectOnsetsDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY(DetectOnsetsDialog)
public:
    explicit DetectOnsetsDialog(QWidget *parent);

    NumberBox *SensitivityBox;
    NumberBox *GapBox;
    QPushButton *OkButton;
    QPushButton *CancelButton;

    // The settings chosen with OK or Enter; nothing when the user cancelled.
    static std::optional<OnsetSettings> Ask(QWidget *parent);

    // Closes only on numbers the boxes can take.
    void accept() override;
};
