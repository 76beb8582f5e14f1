#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

// A flat panel with an optional one-pixel outer and inner bevel, a
// background colour and a centred caption.
class BevelPanel : public QWidget {
    Q_OBJECT
public:
    enum class Bevel { None, Raised, Lowered };

    explicit BevelPanel(QWidget *parent, Bevel outer, Bevel inner = Bevel::None);

    QColor Color() const { return color_; }
    void SetColor(const QColor &color);
    QString Caption() const { return caption_; }
    void SetCaption(const QString &caption);

    // Change the state without repainting and tell whether it changed, for
    // callers that change many panels and repaint their parent once.
    bool AssignColor(const QColor &color);
    bool AssignCaption(const QString &caption);

protected:
    void paintEvent(QPaintEvent *event) override;
    // Called whenever the colour or the caption has changed.
    virtual void StateChanged() {}

private:
    Bevel outer_;
    Bevel inner_;
    QColor color_;
    QString caption_;
};
