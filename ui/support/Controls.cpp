/*
 * Helpers that format numbers and restyle widgets; those for text colour, bold and hint compare
 * with the current state first, so a repeated call changes nothing.
 */
#include "Controls.h"

#include <QColor>
#include <QPalette>

namespace controls {

QString ZeroPadded(int value, int width) {
    // With width 3, 7 becomes "0007" and then "007", while 1234 loses its front digit and gives
    // "234".
    return (QString(width, QLatin1Char('0')) + QString::number(value)).right(width);
}

void SetTextColour(QWidget *widget, const QColor &colour) {
    if (widget->palette().color(QPalette::WindowText) == colour)
        return;
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

void SetBackgroundColour(QWidget *widget, const QColor &colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    // Without this a child widget would go on showing its parent's background.
    widget->setAutoFillBackground(true);
}

void SetBold(QWidget *widget, bool bold) {
    if (widget->font().bold() == bold)
        return;
    QFont font = widget->font();
    font.setBold(bold);
    widget->setFont(font);
}

void SetHint(QWidget *widget, const QString &hint) {
    if (widget->toolTip() != hint)
        widget->setToolTip(hint);
}

} // namespace controls
