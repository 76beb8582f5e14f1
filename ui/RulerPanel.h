#pragma once

#include "BevelPanel.h"
#include "FrameBuffer.h"

#include <bitset>

// The time ruler's panel: below its labels, a green bar under each slot of
// the visible second that holds a timing mark. The marks and labels of the
// ruler are its children and so are drawn over the bars.
class RulerPanel final : public BevelPanel {
    Q_OBJECT
    Q_DISABLE_COPY(RulerPanel)
public:
    using MarkedSlots = std::bitset<scene::SlotsPerSecond>; // slot k is bit k - 1

    explicit RulerPanel(QWidget *parent);

    MarkedSlots Marked() const { return marked_; }
    void SetMarked(MarkedSlots marked);

    // Where the bar of a slot is drawn.
    static QRect BarOf(int slot);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    MarkedSlots marked_;
};
