#pragma once

#include "scene/FrameBuffer.h"

#include <QDialog>

#include <optional>

class NumberBox;
class QLabel;
class QPushButton;

// Asks which seconds the Edit commands act on: a first and a last second,
// the first no later than the last.
class SelectSecondsDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY(SelectSecondsDialog)
public:
    // The boxes start at the seconds selected now.
    SelectSecondsDialog(QWidget *parent, scene::SecondSpan selected);

    NumberBox *FirstSecondBox;
    NumberBox *LastSecondBox;
    QPushButton *OkButton;
    QPushButton *CancelButton;
    // Shown while the dialog refuses a first second after the last, which
    // both lie in their boxes' range and so would go unexplained.
    QLabel *OrderHint;

    // The seconds chosen with OK or Enter; nothing when the user cancelled.
    static std::optional<scene::SecondSpan> Ask(QWidget *parent, scene::SecondSpan selected);

    // Closes only on numbers the boxes can take, the first no later than the last.
    void accept() override;

private:
    void ShowOrderHint(bool shown);
};
