#include "RulerPanel.h"

#include "WindowLook.h"

#include <QPainter>

namespace {

constexpr int BarTop = 19;
constexpr int BarHeight = 3;
constexpr int SlotPitch = 25;

} // namespace

RulerPanel::RulerPanel(QWidget *parent) : BevelPanel(parent, Bevel::Lowered, Bevel::Lowered) {}

QRect RulerPanel::BarOf(int slot) { return {SlotPitch * (slot - 1) + 1, BarTop, SlotPitch - 1, BarHeight}; }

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
    if (marked_.none())
        return;
    QPainter painter(this);
    for (int slot = 1; slot <= scene::SlotsPerSecond; ++slot)
        if (marked_[std::size_t(slot - 1)])
            painter.fillRect(BarOf(slot), look::TimingMarkGreen);
}
