/*
 * Builds the ruler's ticks and labels and keeps them in step with the second on show. The end of
 * the scene is shown by recolouring and renaming the child widgets, whereas timing marks are kept
 * as a bit set that the panel paints as bars. MakeSlots has to run before the methods that show a
 * second, because they use the label and tick pointers it fills in. Arrow keys reach the panel
 * through an event filter on the labels, and the panel paints the focus ring around whichever
 * label has the focus.
 */
#include "RulerPanel.h"

#include "ui/support/AccessibleFactory.h"
#include "ui/support/Controls.h"
#include "ui/support/WindowLook.h"
#include "ui/widgets/ClickableLabel.h"
#include "ui/widgets/FocusRing.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

const QString EndOfSceneHint = QStringLiteral("End of scene");
const QString MarkableHint = QStringLiteral("Click to mark End of Scene");

QString LabelName(int slot, bool marked) {
    const QString name = QStringLiteral("Slot ") + controls::ZeroPadded(slot, 2);
    return marked ? name + QStringLiteral(", end of scene") : name;
}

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
        // Both rect() and the point asked about are in screen coordinates, so they compare
        // directly.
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

// Slot 1 covers x 1 to 24 and slot 2 x 26 to 49, leaving one pixel free between bars. The pitch is
// fixed here while MakeSlots steps by spotWidth + 1, so bars and ticks line up at a spotWidth of
// 24, where the ticks fall at 12, 37 and so on.
QRect RulerPanel::BarOf(int slot) { return {SlotPitch * (slot - 1) + 1, BarTop, SlotPitch - 1, BarHeight}; }

void RulerPanel::MakeSlots(int spotWidth) {
    int x = static_cast<int>(std::lrint(spotWidth / 2.0));
    for (int slot = 1; slot <= scene::SlotsPerSecond; ++slot) {
        auto *tick = new BevelPanel(this, BevelPanel::Bevel::None);
        ticks_[slot - 1] = tick;
        tick->setObjectName(QStringLiteral("TimeMark%1").arg(slot));
        // The height is read once, so the panel needs its final height before the slots are made.
        tick->setGeometry(x, 1, 1, height());
        tick->SetColor(look::Black);
        tick->setAccessibleName(QStringLiteral("Mark ") + controls::ZeroPadded(slot, 2));

        // Made after its tick on purpose: siblings stack in order of creation, and the label has
        // to cover the tick.
        auto *label = new ClickableLabel(controls::ZeroPadded(slot, 2), this);
        labels_[slot - 1] = label;
        label->setObjectName(QStringLiteral("TimeLabel%1").arg(slot));
        label->move(x - 6, 5);
        label->adjustSize();
        // The label's box is the ruler's own white, so the ruler reads as
        // one white strip; being opaque, it keeps the tick from crossing the digits.
        controls::SetBackgroundColour(label, look::White);
        controls::SetTextColour(label, look::Black);
        label->setAccessibleName(LabelName(slot, false));
        // Key presses on a label come to this panel's eventFilter first.
        label->installEventFilter(this);
        x += spotWidth + 1;
    }
}

int RulerPanel::SlotOf(const QObject *label) const {
    const auto found = std::find(labels_.begin(), labels_.end(), label);
    return found == labels_.end() ? 0 : int(found - labels_.begin()) + 1;
}

void RulerPanel::ShowEndOfScene(const scene::FrameBuffer &scene, int second) {
    // All slots are visited, not just the marked one, so that a mark shown for the previous second
    // is cleared.
    for (int slot = 1; slot <= scene::SlotsPerSecond; ++slot) {
        const bool marked = scene.IsMarked(scene::FrameOf(second, slot));
        ClickableLabel *label = labels_[slot - 1];
        const QColor &colour = marked ? look::Red : look::Black;
        controls::SetTextColour(label, colour);
        // The bold font doubles as the record of what was last shown. The resize, the new name and
        // the reader's event therefore happen only when a slot gains or loses the mark, not on
        // each change of second.
        if (label->font().bold() != marked) {
            controls::SetBold(label, marked);
            label->adjustSize();
            label->setAccessibleName(LabelName(slot, marked));
            if (QAccessible::isActive()) {
                QAccessible::State checked;
                // The event's state says which flags changed, not their new values, so it is set
                // to true both when the mark arrives and when it leaves.
                checked.checked = true;
                QAccessibleStateChangeEvent holdsTheMark(label, checked);
                QAccessible::updateAccessibility(&holdsTheMark);
            }
        }
        controls::SetHint(label, marked ? EndOfSceneHint : MarkableHint);
        ticks_[slot - 1]->SetColor(colour);
        controls::SetHint(ticks_[slot - 1], marked ? EndOfSceneHint : MarkableHint);
    }
}

void RulerPanel::ShowTimingMarks(const scene::MarkIndex &marks, int second) {
    const int first = scene::FrameOf(second, 1);
    MarkedSlots marked;
    std::array<QString, scene::SlotsPerSecond> descriptions;
    const auto [firstPlace, endPlace] = marks.PlacesOfSecond(second);
    for (std::size_t place = firstPlace; place < endPlace; ++place) {
        // Frames count on from the second's first one, so the frame at first + 4 is slot 5 and
        // sets bit 4.
        const int slot = marks.Frames()[place] - first + 1;
        marked.set(std::size_t(slot - 1));
        const std::string_view name = marks.NameAt(place);
        descriptions[std::size_t(slot - 1)] =
            name.empty() ? QStringLiteral("Timing mark")
                         : QStringLiteral("Timing mark: ") + QString::fromUtf8(name.data(), qsizetype(name.size()));
    }
    // Both sets must be empty to stop here: a second without marks that follows one with marks
    // still has descriptions and bars to clear.
    if (marked.none() && marked_.none())
        return;
    for (int slot = 1; slot <= scene::SlotsPerSecond; ++slot) {
        ClickableLabel *label = labels_[slot - 1];
        // Compared by text rather than by bit, so a mark that was only renamed is updated too,
        // although SetMarked then finds nothing to redraw.
        if (label->accessibleDescription() != descriptions[std::size_t(slot - 1)])
            label->setAccessibleDescription(descriptions[std::size_t(slot - 1)]);
    }
    SetMarked(marked);
}

bool RulerPanel::HoldsLabel(const QWidget *widget) const {
    return std::find(labels_.begin(), labels_.end(), widget) != labels_.end();
}

// Space and Enter are the labels' own keys: a click.
bool RulerPanel::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::KeyPress)
        return BevelPanel::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // Arrows on the numeric keypad carry KeypadModifier and count as plain ones. With any other
    // modifier the key goes on to the label.
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    if (key->key() != Qt::Key_Left && key->key() != Qt::Key_Right)
        return false;
    // At either end the slot stays where it is, yet the key is still consumed and CurrentMoved
    // still sent.
    currentSlot_ = std::clamp(currentSlot_ + (key->key() == Qt::Key_Right ? 1 : -1), 1, scene::SlotsPerSecond);
    CurrentLabel()->setFocus(Qt::OtherFocusReason);
    emit CurrentMoved(CurrentLabel());
    return true;
}

void RulerPanel::SetMarked(MarkedSlots marked) {
    // Only slots that differ are repainted: going from slots 1 and 2 to slots 2 and 3 leaves 1 and
    // 3 in changed, and the bar of slot 2 is not touched.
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
    // focusWidget() also remembers a child that has since lost the focus, hence the separate
    // hasFocus() test before a ring is drawn.
    const QWidget *focused = focusWidget();
    if (!focused || !focused->hasFocus() || !HoldsLabel(focused))
        return;
    // The ring stops above the bars, so that it hides none of them; the
    // label's own blank lowest row is then its white line.
    QRect ring = RingAround(focused->geometry());
    // QRect's bottom is inclusive, so the ring ends on row 18 at the latest and the bars begin on
    // row 19.
    ring.setBottom(std::min(ring.bottom(), BarTop - 1));
    DrawFocusRing(painter, ring);
}
