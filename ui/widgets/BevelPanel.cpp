/*
 * Holds a panel's colour and caption and paints them inside its two bevels. The Assign methods
 * store a new value, call the StateChanged hook and report the change; the Set methods build on
 * them and schedule the repaint. An equal value triggers neither.
 */
#include "BevelPanel.h"

#include <QPainter>

// The background is read from the palette only here, while the bevels and caption look theirs up
// at each paint.
BevelPanel::BevelPanel(QWidget *parent, Bevel outer, Bevel inner)
    : QWidget(parent), outer_(outer), inner_(inner), color_(palette().color(QPalette::Button)) {}

void BevelPanel::SetColor(const QColor &color) {
    if (AssignColor(color))
        update();
}

void BevelPanel::SetCaption(const QString &caption) {
    if (AssignCaption(caption))
        update();
}

bool BevelPanel::AssignColor(const QColor &color) {
    if (color == color_)
        return false;
    color_ = color;
    // Called after the store, so that an override reads the new colour.
    StateChanged();
    return true;
}

bool BevelPanel::AssignCaption(const QString &caption) {
    if (caption == caption_)
        return false;
    caption_ = caption;
    StateChanged();
    return true;
}

namespace {

void DrawBevel(QPainter &painter, QRect rect, BevelPanel::Bevel bevel, const QPalette &palette) {
    if (bevel == BevelPanel::Bevel::None)
        return;
    const QColor light = palette.color(QPalette::Light);
    const QColor dark = palette.color(QPalette::Dark);
    const QColor &topLeft = bevel == BevelPanel::Bevel::Raised ? light : dark;
    const QColor &bottomRight = bevel == BevelPanel::Bevel::Raised ? dark : light;
    painter.fillRect(rect.left(), rect.top(), rect.width(), 1, topLeft);
    painter.fillRect(rect.left(), rect.top(), 1, rect.height(), topLeft);
    // Drawn after the top and left edges, so the top right and bottom left corners take this
    // colour.
    painter.fillRect(rect.left(), rect.bottom(), rect.width(), 1, bottomRight);
    painter.fillRect(rect.right(), rect.top(), 1, rect.height(), bottomRight);
}

} // namespace

void BevelPanel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), color_);
    QRect edge = rect();
    DrawBevel(painter, edge, outer_, palette());
    // Without an outer bevel the inner one takes the panel's edge; with one, a 20 by 10 panel
    // leaves it 18 by 8.
    if (outer_ != Bevel::None)
        edge.adjust(1, 1, -1, -1);
    DrawBevel(painter, edge, inner_, palette());
    if (!caption_.isEmpty()) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect(), Qt::AlignCenter, caption_);
    }
}
