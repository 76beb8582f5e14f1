#pragma once

#include <QLabel>

// A label that reports a left click released inside it, or Space or Enter
// while it has the focus. The widget it lies on draws its focus ring, around
// it (RingAround): a ring inside it would cover the edges of its text.
class ClickableLabel final : public QLabel {
    Q_OBJECT
public:
    ClickableLabel(const QString &text, QWidget *parent);

signals:
    void Clicked(QObject *sender);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool pressed_ = false;
};
