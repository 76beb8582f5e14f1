#include "SpotPanel.h"

#include "scene/EditSession.h"
#include "scene/FrameBuffer.h"
#include "ui/support/AccessibleFactory.h"
#include "ui/support/Controls.h"
#include "ui/support/ReaderActions.h"
#include "ui/support/WindowLook.h"
#include "ui/view/SpotGrid.h"
#include "ui/widgets/ClickableLabel.h"
#include "ui/widgets/FocusRing.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace {

// The spot's name and state are read when a screen reader asks for them, so
// they always tell the current state and cost nothing while no reader
// listens. A switch spot is checkable and its Toggle action is a click; a
// level spot's Press action opens the brightness dialog, after the action
// has returned, so that the reader's call does not wait for the dialog.
class AccessibleSpot final : public QAccessibleWidget, public QAccessibleTableCellInterface {
public:
    explicit AccessibleSpot(SpotPanel *spot) : QAccessibleWidget(spot, QAccessible::Cell) {}

    const SpotPanel *Spot() const { return static_cast<const SpotPanel *>(widget()); }
    int Row() const { return Spot()->Row(); }
    int Slot() const { return Spot()->Slot(); }

    void *interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TableCellInterface && SpotGrid::Of(Spot()))
            return static_cast<QAccessibleTableCellInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // The grid's table, not the row panel, holds the spot.
    QAccessibleInterface *parent() const override {
        if (SpotGrid *grid = SpotGrid::Of(Spot()))
            return QAccessible::queryAccessibleInterface(grid);
        return QAccessibleWidget::parent();
    }

    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    int columnIndex() const override { return Slot() - 1; }
    int rowIndex() const override { return Row() - 1; }
    bool isSelected() const override { return false; }
    QList<QAccessibleInterface *> columnHeaderCells() const override {
        return {QAccessible::queryAccessibleInterface(SpotGrid::Of(Spot())->Label(Slot()))};
    }
    QList<QAccessibleInterface *> rowHeaderCells() const override {
        return {QAccessible::queryAccessibleInterface(SpotGrid::Of(Spot())->RowLabel(Row()))};
    }
    QAccessibleInterface *table() const override { return parent(); }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name)
            return Spot()->AccessibleName();
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.focusable = true;
        if (!Spot()->IsLevelSpot()) {
            state.checkable = true;
            state.checked = Spot()->Color() == look::Blue;
        }
        return state;
    }

    QStringList actionNames() const override { return {Spot()->IsLevelSpot() ? pressAction() : toggleAction()}; }

    void doAction(const QString &action) override {
        if (!actionNames().contains(action))
            return;
        auto *spot = static_cast<SpotPanel *>(widget());
        QueueReaderAction(spot, [spot] { emit spot->Clicked(spot); });
    }

    QStringList keyBindingsForAction(const QString &) const override { return {QStringLiteral("Space")}; }
};

} // namespace

SpotPanel::SpotPanel(QWidget *parent, scene::EditSession &session, int row, int slot)
    : BevelPanel(parent, Bevel::Raised), session_(session), row_(row), slot_(slot),
      levelSpot_(scene::IsLevelOutput(row)) {
    InstallAccessibleFactory(AccessibleInterfaceOf<SpotPanel, AccessibleSpot>);
    setFocusPolicy(Qt::NoFocus);
    // The pop-up opens on release of the right button, not on Qt's context
    // menu event.
    setContextMenuPolicy(Qt::PreventContextMenu);
    Refresh();
}

bool SpotPanel::Refresh() {
    const scene::WorkingSpot &spot = session_.Spot(row_, slot_);
    const bool levelChanged = spot.level != tag_;
    if (levelChanged) {
        tag_ = spot.level;
        StateChanged();
    }
    if (!levelSpot_)
        return AssignColor(spot.on ? look::Blue : look::White);
    // A step shows sixty level spots again: their hints are made anew only
    // when they change.
    if (levelChanged || spot.hintShowsLevel == hint_.isEmpty())
        hint_ = spot.hintShowsLevel ? QString::number(spot.level) : QString();
    // A drag keeps the level's number on the spot it turns blue.
    const bool showsLevel = (spot.on || spot.draggedOver) && spot.hintShowsLevel && spot.level != 0;
    bool changed = AssignColor(spot.on ? look::Yellow : spot.draggedOver ? look::Blue : look::White);
    changed |= AssignCaption(showsLevel ? hint_ : QString());
    return changed;
}

template <typename Change> void SpotPanel::ChangeSpot(Change change) {
    scene::WorkingSpot spot = session_.Spot(row_, slot_);
    change(spot);
    session_.SetSpot(row_, slot_, spot);
    if (Refresh())
        update();
}

void SpotPanel::SetColor(const QColor &color) {
    ChangeSpot([&](scene::WorkingSpot &spot) {
        spot.on = color == (levelSpot_ ? look::Yellow : look::Blue);
        spot.draggedOver = levelSpot_ && color == look::Blue;
    });
}

void SpotPanel::SetTag(int tag) {
    ChangeSpot([&](scene::WorkingSpot &spot) { spot.level = tag; });
}

void SpotPanel::SetHint(const QString &hint) {
    ChangeSpot([&](scene::WorkingSpot &spot) { spot.hintShowsLevel = !hint.isEmpty(); });
}

QString SpotPanel::AccessibleName() const {
    const QString slot = controls::ZeroPadded(slot_, 2);
    QString state;
    if (!levelSpot_)
        state = Color() == look::Blue ? QStringLiteral("on") : QStringLiteral("off");
    else if (Color() == look::Yellow)
        state = QStringLiteral("level %1").arg(Tag());
    else
        state = Color() == look::Blue ? QStringLiteral("off, dragged over") : QStringLiteral("off");
    return QStringLiteral("Output %1, slot %2: %3").arg(row_).arg(slot, state);
}

void SpotPanel::StateChanged() {
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent changed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
    if (!IsLevelSpot()) {
        QAccessible::State checked;
        checked.checked = true;
        QAccessibleStateChangeEvent stateChanged(this, checked);
        QAccessible::updateAccessibility(&stateChanged);
    }
}

void SpotPanel::paintEvent(QPaintEvent *event) {
    BevelPanel::paintEvent(event);
    if (!hasFocus())
        return;
    QPainter painter(this);
    DrawFocusRing(painter, rect().adjusted(1, 1, -1, -1));
}

void SpotPanel::focusInEvent(QFocusEvent *) { update(); }

void SpotPanel::focusOutEvent(QFocusEvent *) { update(); }

bool SpotPanel::event(QEvent *event) {
    if (event->type() != QEvent::ToolTip)
        return BevelPanel::event(event);
    if (hint_.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
    } else {
        QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), hint_, this);
    }
    return true;
}

// Qt grabs the mouse for the pressed widget until every button is released,
// so moves while the left button is held come here wherever the pointer is.
void SpotPanel::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton)
        leftPressed_ = true;
}

// The second press of a double click on this spot is no press, and its
// release is no click: a double click acts as a single click. The main window
// lets through only double clicks whose two presses hit the same control.
void SpotPanel::mouseDoubleClickEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton)
        leftPressed_ = false;
}

void SpotPanel::mouseMoveEvent(QMouseEvent *event) { emit MouseMoved(this, event->buttons()); }

void SpotPanel::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || !leftPressed_)
        return;
    leftPressed_ = false;
    if (rect().contains(event->position().toPoint()))
        emit Clicked(this);
}
