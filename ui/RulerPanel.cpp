/*
 * Paints a bar for each marked slot and lets Left and Right walk the focus along the ruler's
 * labels. SetLabels makes the panel the event filter of its labels, so their key presses reach
 * eventFilter, which steps currentSlot_, focuses that slot's label and emits CurrentMoved.
 * SetMarked stores the new bits and asks for a repaint, and paintEvent draws from the stored bits.
 */
#include "RulerPanel.h"

#include "ClickableLabel.h"
#include "WindowLook.h"

#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int BarTop = 19;
constexpr int BarHeight = 3;
constexpr int SlotPitch = 25;

} // namespace

RulerPanel::RulerPanel(QWidget *parent) : BevelPanel(parent, Bevel::Lowered, Bevel::Lowered) {}

// Slot 1 covers x 1 to 24 and slot 2 starts at 26, so one pixel stays free between neighbours.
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
    // At either end the slot stays the same, yet the key is still taken and CurrentMoved still
    // sent.
    currentSlot_ = std::clamp(currentSlot_ + (key->key() == Qt::Key_Right ? 1 : -1), 1, scene::SlotsPerSecond);
    CurrentLabel()->setFocus(Qt::OtherFocusReason);
    emit CurrentMoved(CurrentLabel());
    return true;
}

void RulerPanel::SetMarked(MarkedSlots marked) {
    // The bits that differ: a bar that goes needs its place redrawn as much as one that comes.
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
    if (marked_.none())
        return;
    QPainter painter(this);
    for (int slot = 1; slot <= scene::SlotsPerSecond; ++slot)
        if (marked_[std::size_t(slot - 1)])
            painter.fillRect(BarOf(slot), look::TimingMarkGreen);
}
