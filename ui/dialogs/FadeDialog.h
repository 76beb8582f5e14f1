#pragma once

#include "scene/SecondEdits.h"

#include <QDialog>

#include <optional>

class NumberBox;
class QComboBox;
class QPushButton;

// What Fade asks for: the output and the two ends of the line.
struct FadeChoice {
    int output = 3;
    scene::FadeEnd from;
    scene::FadeEnd to;
};

// Asks for a fade of output 3 or 4. It starts on the whole selected seconds,
// from level 0 to the highest fade level; the fields take the Tab key in
// the order they are read: output, then from and to, each second, slot, level.
class FadeDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY(FadeDialog)
public:
    FadeDialog(QWidget *parent, scene::SecondSpan selected);

    QComboBox *OutputBox;
    NumberBox *FromSecondBox;
    NumberBox *FromSlotBox;
    NumberBox *FromLevelBox;
    NumberBox *ToSecondBox;
    NumberBox *ToSlotBox;
    NumberBox *ToLevelBox;
    QPushButton *OkButton;
    QPushButton *CancelButton;

    FadeChoice Choice() const;

    // The fade chosen with OK or Enter; nothing when the user cancelled.
    static std::optional<FadeChoice> Ask(QWidget *parent, scene::SecondSpan selected);

    // Closes only when every box holds a number it can take.
    void accept() override;
};
