#pragma once

#include "scene/FrameBuffer.h"

#include <QDialog>

#include <optional>

class NumberBox;
class QComboBox;
class QLabel;
class QPushButton;

// What Levels from Song asks for.
struct LevelsFromSongChoice {
    int output = 3;
    scene::SecondSpan seconds;
    int lowest = 0;
    int highest = 127;
};

// Asks which level output follows the song's loudness, over which seconds,
// and between which levels: silence takes the lowest, the loudest frame the
// highest.
class LevelsFromSongDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY(LevelsFromSongDialog)
public:
    // The seconds start as seconds.
    LevelsFromSongDialog(QWidget *parent, scene::SecondSpan seconds);

    QComboBox *OutputBox;
    NumberBox *FromSecondBox;
    NumberBox *ToSecondBox;
    NumberBox *LowestBox;
    NumberBox *HighestBox;
    QPushButton *OkButton;
    QPushButton *CancelButton;
    // Shown while the dialog refuses From after To, which both lie in their
    // boxes' range and so would go unexplained.
    QLabel *OrderHint;

    LevelsFromSongChoice Choice() const;

    // The choice made with OK or Enter; nothing when the user cancelled.
    static std::optional<LevelsFromSongChoice> Ask(QWidget *parent, scene::SecondSpan seconds);

    // Closes only on numbers the boxes can take, From no later than To.
    void accept() override;

private:
    void ShowOrderHint(bool shown);
};
