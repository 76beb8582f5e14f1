#pragma once

#include "scene/FrameBuffer.h"
#include "ui/widgets/BevelPanel.h"

#include <array>
#include <bitset>

class ClickableLabel;

// The time ruler's panel: below its labels, a green bar under each slot of
// the visible second that holds a timing mark. The marks and labels of the
// ruler are its children and so are drawn over the bars. From the keyboard,
// Left and Right move a current label, kept while the focus is elsewhere,
// around which the panel draws the focus ring.
class RulerPanel final : public BevelPanel {
    Q_OBJECT
    Q_DISABLE_COPY(RulerPanel)
public:
    using MarkedSlots = std::bitset<scene::SlotsPerSecond>; // slot k is bit k - 1
    using Labels = std::array<ClickableLabel *, scene::SlotsPerSecond>;

    explicit RulerPanel(QWidget *parent);

    MarkedSlots Marked() const { return marked_; }
    void SetMarked(MarkedSlots marked);

    // Where the bar of a slot is drawn.
    static QRect BarOf(int slot);

    // The slot labels, made once the window knows its spot width.
    void SetLabels(const Labels &labels);
    const Labels &SlotLabels() const { return labels_; }
    ClickableLabel *CurrentLabel() const { return labels_[currentSlot_ - 1]; }
    bool HoldsLabel(const QWidget *widget) const;

signals:
    // A key moved the current label, which has the focus.
    void CurrentMoved(const QWidget *label);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    MarkedSlots marked_;
    Labels labels_{};
    int currentSlot_ = 1;
};
