// The window from the keyboard beyond its two buttons: F6 and Shift+F6 move
// the focus between four regions (the buttons, the grid, the ruler and the
// overview), which Tab never enters and leaves for "<< Previous". In the
// grid the keys move a current spot and do what a click on it does; in the
// ruler they move a current label and mark its slot. A click never moves the
// focus, but a click on a spot makes it the current one.
#include "MainUnit.h"

#include "ClickableLabel.h"
#include "EditSteps.h"
#include "OverviewStrip.h"
#include "ScrollBox.h"
#include "SpotPanel.h"
#include "WindowLook.h"

#include <QAction>
#include <QKeyEvent>
#include <QPushButton>

#include <algorithm>
#include <array>

namespace {

enum Region { Buttons, Grid, Ruler, Overview, RegionCount };

} // namespace

void TMainForm::AddRegionKeys() {
    for (const auto &[key, step] :
         std::array{std::pair{QKeySequence(Qt::Key_F6), 1}, std::pair{QKeySequence(Qt::SHIFT | Qt::Key_F6), -1}}) {
        auto *action = new QAction(this);
        action->setShortcut(key);
        connect(action, &QAction::triggered, this, [this, step] { MoveToRegion(step); });
        addAction(action);
    }
    for (const auto &row : spots_)
        for (SpotPanel *spot : row)
            spot->installEventFilter(this);
    for (ClickableLabel *label : timeLabels_)
        label->installEventFilter(this);
    OverviewPanel->installEventFilter(this);
}

void TMainForm::MoveToRegion(int step) {
    QWidget *focused = focusWidget();
    int region = Buttons;
    if (focused == OverviewPanel)
        region = Overview;
    else if (qobject_cast<SpotPanel *>(focused))
        region = Grid;
    else if (std::find(timeLabels_.begin(), timeLabels_.end(), focused) != timeLabels_.end())
        region = Ruler;
    else if (focused == PrevButton || focused == NextButton)
        lastButton_ = static_cast<QPushButton *>(focused);
    QWidget *next = nullptr;
    switch ((region + step + RegionCount) % RegionCount) {
    case Grid:
        next = spots_[currentRow_ - 1][currentSlot_ - 1];
        break;
    case Ruler:
        next = timeLabels_[currentLabel_ - 1];
        break;
    case Overview:
        next = OverviewPanel;
        break;
    default:
        next = lastButton_;
    }
    FocusInRegion(next);
}

// A control wider or taller than the view shows from its top left.
void TMainForm::FocusInRegion(QWidget *control) {
    control->setFocus(Qt::OtherFocusReason);
    const QPoint at = control->mapTo(ScrollBox1->widget(), QPoint(0, 0));
    const QSize view = ScrollBox1->viewport()->size();
    const int halfWidth = std::min(control->width(), view.width()) / 2;
    const int halfHeight = std::min(control->height(), view.height()) / 2;
    ScrollBox1->ensureVisible(at.x() + halfWidth, at.y() + halfHeight, halfWidth, halfHeight);
}

void TMainForm::MakeSpotCurrent(int row, int slot) {
    currentRow_ = row;
    currentSlot_ = slot;
    if (qobject_cast<SpotPanel *>(focusWidget()))
        FocusInRegion(spots_[row - 1][slot - 1]);
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::KeyPress)
        return QMainWindow::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
        lastButton_ = PrevButton;
        PrevButton->setFocus(Qt::TabFocusReason);
        return true;
    }
    if (qobject_cast<SpotPanel *>(watched))
        return GridKey(*key);
    if (watched != OverviewPanel)
        return RulerKey(*key);
    return false;
}

bool TMainForm::GridKey(const QKeyEvent &event) {
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    const bool shift = modifiers == Qt::ShiftModifier;
    SpotPanel *current = spots_[currentRow_ - 1][currentSlot_ - 1];
    if (modifiers == Qt::ControlModifier && event.key() == Qt::Key_E) {
        TimeLabelClick(timeLabels_[currentSlot_ - 1]);
        return true;
    }
    if ((modifiers == Qt::NoModifier && event.key() == Qt::Key_Menu) || (shift && event.key() == Qt::Key_F10)) {
        // Scrolled out of view, the spot would not be found under the point.
        FocusInRegion(current);
        SpotPopup(current->mapToGlobal(current->rect().center()));
        return true;
    }
    if (modifiers != Qt::NoModifier && !shift)
        return false;
    int row = currentRow_;
    int slot = currentSlot_;
    switch (event.key()) {
    case Qt::Key_Left:
        slot = std::max(slot - 1, 1);
        break;
    case Qt::Key_Right:
        slot = std::min(slot + 1, scene::SlotsPerSecond);
        break;
    case Qt::Key_Up:
        row = std::max(row - 1, 1);
        break;
    case Qt::Key_Down:
        row = std::min(row + 1, scene::OutputCount);
        break;
    case Qt::Key_Home:
        slot = 1;
        break;
    case Qt::Key_End:
        slot = scene::SlotsPerSecond;
        break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (shift)
            return false;
        SpotClick(current);
        return true;
    default:
        return false;
    }
    MakeSpotCurrent(row, slot);
    const bool arrow = event.key() != Qt::Key_Home && event.key() != Qt::Key_End;
    // Switching on is what the press-and-move of the mouse does; a level
    // spot only moves, so that no level is lost.
    if (shift && arrow && !scene::IsLevelOutput(row)) {
        spots_[row - 1][slot - 1]->SetColor(look::Blue);
        RecordSecondEdit(steps::SwitchOnStep);
    }
    return true;
}

bool TMainForm::RulerKey(const QKeyEvent &event) {
    if ((event.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    if (event.key() != Qt::Key_Left && event.key() != Qt::Key_Right)
        return false;
    currentLabel_ = std::clamp(currentLabel_ + (event.key() == Qt::Key_Right ? 1 : -1), 1, scene::SlotsPerSecond);
    FocusInRegion(timeLabels_[currentLabel_ - 1]);
    return true;
}
