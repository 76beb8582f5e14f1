#include "ScrollBox.h"

#include "ui/widgets/BevelPanel.h"

#include <QKeyEvent>

#include <algorithm>

ScrollBox::ScrollBox(QWidget *parent, const QColor &color) : QScrollArea(parent) {
    // The contents draw the bevel, so that at their own size they sit where
    // an unscrolled panel would, to the pixel.
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setWidgetResizable(true);
    contents_ = new BevelPanel(nullptr, BevelPanel::Bevel::Lowered);
    contents_->SetColor(color);
    setWidget(contents_);
    // The contents cover the whole view, which grows them to its size, and
    // paint every pixel of it in their own colour. Filled first by the view
    // and by themselves, as Qt's scroll area has it, every pixel would be
    // painted three times, and the opaque layers would leave the contents
    // out when the window repaints itself whole.
    viewport()->setAutoFillBackground(false);
    contents_->setAutoFillBackground(false);
}

QColor ScrollBox::Color() const { return contents_->Color(); }

void ScrollBox::SetNeededSize(QSize size) { contents_->setMinimumSize(size); }

void ScrollBox::ShowControl(const QWidget *control) {
    if (!contents_->isAncestorOf(control))
        return;
    const QPoint at = control->mapTo(contents_, QPoint(0, 0));
    const QSize view = viewport()->size();
    // Rounded up: Qt's margins reach one pixel short of an odd-sized control.
    const int halfWidth = (std::min(control->width(), view.width()) + 1) / 2;
    const int halfHeight = (std::min(control->height(), view.height()) + 1) / 2;
    ensureVisible(at.x() + halfWidth, at.y() + halfHeight, halfWidth, halfHeight);
}

// Qt's scroll area takes the arrow and page keys that the focused button
// leaves; here they go on to the window, as they did before it scrolled.
void ScrollBox::keyPressEvent(QKeyEvent *event) { event->ignore(); }
