/*
 * Makes F6 and Shift+F6 step around a ring that follows the order of the Region enum. Move finds
 * the current region from the window's focus widget, so no region is stored; only the button to
 * come back to is remembered. The grid and the ruler each know their own current widget and signal
 * its moves, which the scroll box follows.
 */
#include "FocusRegions.h"

#include "ui/view/OverviewStrip.h"
#include "ui/view/RulerPanel.h"
#include "ui/view/SpotGrid.h"
#include "ui/view/SpotPanel.h"
#include "ui/widgets/ClickableLabel.h"
#include "ui/widgets/ScrollBox.h"

#include <QAction>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPushButton>

#include <array>
#include <utility>

// The window is the parent and so deletes this object. lastButton_ starts at a real button, so F6
// has a target before either button has had the focus.
FocusRegions::FocusRegions(QMainWindow *window, const Regions &regions, ScrollBox *scrollBox)
    : QObject(window), window_(window), regions_(regions), scrollBox_(scrollBox), lastButton_(regions.previous) {
    for (const auto &[key, step] :
         std::array{std::pair{QKeySequence(Qt::Key_F6), 1}, std::pair{QKeySequence(Qt::SHIFT | Qt::Key_F6), -1}}) {
        auto *action = new QAction(window);
        action->setShortcut(key);
        connect(action, &QAction::triggered, this, [this, step] { Move(step); });
        window->addAction(action);
    }
    for (int row = 1; row <= scene::OutputCount; ++row)
        for (int slot = 1; slot <= scene::SlotsPerSecond; ++slot)
            regions_.grid->Spot(row, slot)->installEventFilter(this);
    for (ClickableLabel *label : regions_.ruler->SlotLabels())
        label->installEventFilter(this);
    regions_.overview->installEventFilter(this);
    connect(regions_.grid, &SpotGrid::CurrentMoved, scrollBox_, &ScrollBox::ShowControl);
    connect(regions_.ruler, &RulerPanel::CurrentMoved, scrollBox_, &ScrollBox::ShowControl);
}

FocusRegions::Region FocusRegions::RegionOf(const QWidget *widget) const {
    if (widget == regions_.overview)
        return Overview;
    // A spot of another grid does not count as this region and falls through to Buttons.
    if (auto *spot = qobject_cast<const SpotPanel *>(widget); spot && SpotGrid::Of(spot) == regions_.grid)
        return Grid;
    if (regions_.ruler->HoldsLabel(widget))
        return Ruler;
    return Buttons;
}

void FocusRegions::Move(int step) {
    QWidget *focused = window_->focusWidget();
    const Region region = RegionOf(focused);
    if (focused == regions_.previous || focused == regions_.next)
        lastButton_ = static_cast<QPushButton *>(focused);
    QWidget *next = lastButton_;
    // Adding RegionCount keeps the dividend from going negative: Shift+F6 from Buttons gives (0 -
    // 1 + 4) % 4 = 3, Overview, and F6 from Overview gives (3 + 1 + 4) % 4 = 0, Buttons.
    switch ((region + step + RegionCount) % RegionCount) {
    case Grid:
        next = regions_.grid->CurrentSpot();
        break;
    case Ruler:
        next = regions_.ruler->CurrentLabel();
        break;
    case Overview:
        next = regions_.overview;
        break;
    default:
        break;
    }
    next->setFocus(Qt::OtherFocusReason);
    scrollBox_->ShowControl(next);
}

bool FocusRegions::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            lastButton_ = regions_.previous;
            regions_.previous->setFocus(Qt::TabFocusReason);
            scrollBox_->ShowControl(regions_.previous);
            // Returning true stops the key here, so Qt's own Tab handling cannot move the focus a
            // second time.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
