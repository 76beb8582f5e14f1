/*
 * Paints the focus ring as two nested frames and computes the outline it needs around a control.
 */
#include "FocusRing.h"

#include "ui/support/WindowLook.h"

#include <QPainter>

namespace {

// Matches the two frames DrawFocusRing nests; a smaller value would let the ring cover the
// control.
constexpr int RingWidth = 2;

void DrawFrame(QPainter &painter, QRect frame, const QColor &colour) {
    painter.fillRect(frame.left(), frame.top(), frame.width(), 1, colour);
    painter.fillRect(frame.left(), frame.bottom(), frame.width(), 1, colour);
    painter.fillRect(frame.left(), frame.top(), 1, frame.height(), colour);
    painter.fillRect(frame.right(), frame.top(), 1, frame.height(), colour);
}

} // namespace

void DrawFocusRing(QPainter &painter, QRect outline) {
    DrawFrame(painter, outline, look::Black);
    DrawFrame(painter, outline.adjusted(1, 1, -1, -1), look::White);
}

// A 20 by 8 control gives a 24 by 12 outline.
QRect RingAround(QRect control) { return control.adjusted(-RingWidth, -RingWidth, RingWidth, RingWidth); }
