#pragma once

#include "scene/FrameBuffer.h"
#include "scene/MarkIndex.h"
#include "ui/widgets/BevelPanel.h"

#include <array>
#include <bitset>

class ClickableLabel;

// The time ruler: a tick and a label for each slot of the visible second,
// the end of the scene in red, and below the labels a green bar under each
// slot that holds a timing mark. The ticks and labels are its children and
// so are drawn over the bars. From the keyboard, Left and Right move a
// current label, kept while the focus is elsewhere, around which the panel
// draws the focus ring.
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

    // The slots' ticks and labels, "TimeMark<k>" and "TimeLabel<k>", each
    // at the centre of its spot; made once the window knows its spot width.
    void MakeSlots(int spotWidth);
    const Labels &SlotLabels() const { return labels_; }
    BevelPanel *Tick(int slot) const { return ticks_[slot - 1]; }
    // The slot of one of the labels, or 0.
    int SlotOf(const QObject *label) const;

    // The second's end of the scene: its slot's tick and label red and
    // bold, and so read; every other slot offers to take it.
    void ShowEndOfScene(const scene::FrameBuffer &scene, int second);
    // The second's timing marks: a bar under each, and each label's
    // description names its mark for a screen reader.
    void ShowTimingMarks(const scene::MarkIndex &marks, int second);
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
    std::array<BevelPanel *, scene::SlotsPerSecond> ticks_{};
    int currentSlot_ = 1;
};
