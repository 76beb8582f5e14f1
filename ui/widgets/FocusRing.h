#pragma once

#include <QRect>

class QPainter;

// Where the keyboard is in the grid, the ruler and the overview: one pixel
// of black with one of white inside it, seen on white, blue and yellow alike.
void DrawFocusRing(QPainter &painter, QRect outline);
// The outline of a ring that the widget under a control draws around it,
// clear of every pixel the control draws itself.
QRect RingAround(QRect control);
