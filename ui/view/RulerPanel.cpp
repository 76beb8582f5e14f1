#include "RulerPanel.h"

#include "ui/support/AccessibleFactory.h"
#include "ui/support/WindowLook.h"
#include "ui/widgets/ClickableLabel.h"
#include "ui/widgets/FocusRing.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int BarTop = 19;
constexpr int BarHeight = 3;
constexpr int SlotPitch = 25;

// Each label is drawn over the tick at its centre, which was made before
// it; Qt's hit test takes the first child in that order, so a reader asking
// what is under a label would hear the tick. This one asks the topmost first.
class AccessibleRulerPanel final : public QAccessibleWidget {
public:
    explicit AccessibleRulerPanel(RulerPanel *ruler) : QAccessibleWidget(ruler) {}

    QAccessibleInterface *childAt(int x, int y) const override {
        for (int index = childCount() - 1; index >= 0; --index)
            if (QAccessibleInterface *under = child(index); under && under->rect().contains(x, y))
                return under;
        return nullptr;
    }
};

} // namespace

RulerPanel::RulerPanel(QWidget *parent) : BevelPanel(parent, Bevel::Lowered, Bevel::Lowered) {
    InstallAccessibleFactory(AccessibleInterfaceOf<RulerPanel, AccessibleRulerPanel>);
}

QRect RulerPanel::BarOf(int slot) { return {SlotPitch * (slot - 1) + 1, BarTop, SlotPitch - 1, BarHeight}; }

void RulerPanel::SetLabels(const Labels &labels) {
    labels_ = labels;
    for (ClickableLabel *label : labels_)
        label->installEventFilter(this);
}

bool RulerPanel::HoldsLabel(const QWidget *widget) const {
    return std::find(labels_.begin(), labels_.end(), widget) != labels_.end();
}

// Space and Enter are the labels' own keys: a click.
bool RulerPanel::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::KeyPress)
        return BevelPanel::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    if (key->key() != Qt::Key_Left && key->key() != Qt::Key_Right)
        return false;
    currentSlot_ = std::clamp(currentSlot_ + (key->key() == Qt::Key_Right ? 1 : -1), 1, scene::SlotsPerSecond);
    CurrentLabel()->setFocus(Qt::OtherFocusReason);
    emit CurrentMoved(CurrentLabel());
    return true;
}

void RulerPanel::SetMarked(MarkedSlots marked) {
    const MarkedSlots changed = marked ^ marked_;
    if (changed.none())
        return;
    marked_ = marked;
    QRegion redrawn;
    for (int slot = 1; slot <= scene::SlotsPerSecond; ++slot)
        if (changed[std::size_t(slot - 1)])
            redrawn += BarOf(slot);
    update(redrawn);
}

void RulerPanel::paintEvent(QPaintEvent *event) {
    BevelPanel::paintEvent(event);
    QPainter painter(this);
    for (int slot = 1; slot <= scene::SlotsPerSecond; ++slot)
        if (marked_[std::size_t(slot - 1)])
            painter.fillRect(BarOf(slot), look::TimingMarkGreen);
    const QWidget *focused = focusWidget();
    if (!focused || !focused->hasFocus() || !HoldsLabel(focused))
        return;
    // The ring stops above the bars, so that it hides none of them; the
    // label's own blank lowest row is then its white line.
    QRect ring = RingAround(focused->geometry());
    ring.setBottom(std::min(ring.bottom(), BarTop - 1));
    DrawFocusRing(painter, ring);
}
