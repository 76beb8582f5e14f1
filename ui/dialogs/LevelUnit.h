#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QSlider;

// Asks for the brightness level (0 to 127) of one spot of output 3 or 4.
class TLevelForm final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY(TLevelForm)
public:
    explicit TLevelForm(QWidget *parent);

    QLabel *Label3;
    QLabel *ValueLabel;
    QLabel *Label1;
    QSlider *LevelTrackBar;
    QLabel *Label2;
    QPushButton *Button1;
    QPushButton *Button2;

    void LevelTrackBarChange(int position);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};
