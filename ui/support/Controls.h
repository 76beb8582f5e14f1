#pragma once

#include <QLabel>
#include <QString>

class QColor;

// Small helpers shared by the windows for making and restyling controls.
namespace controls {

// A label with the given name and caption at left, top, sized to its caption.
template <typename Label = QLabel>
Label *PlaceLabel(QWidget *parent, const char *name, const QString &caption, int left, int top) {
    auto *label = new Label(caption, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->move(left, top);
    label->adjustSize();
    return label;
}

// A decimal number with leading zeros to a fixed width: zeros put in front
// of the digits and the rightmost width characters kept.
QString ZeroPadded(int value, int width);

// Changes a control's text colour, and does nothing if it already has it.
void SetTextColour(QWidget *widget, const QColor &colour);

// Fills the control's background with the colour.
void SetBackgroundColour(QWidget *widget, const QColor &colour);

// Makes a control's text bold or not, and does nothing if it already is.
void SetBold(QWidget *widget, bool bold);

// Sets a control's hint, shown as its tool tip, unless it already has it.
void SetHint(QWidget *widget, const QString &hint);

} // namespace controls
