/*
 * Lays one widget over the rows of spots to give them a keyboard position and to present them to
 * screen readers as a single table. Key presses on any spot are filtered into SpotKey, which moves
 * the current row and slot or emits a signal for the owner to act on; no spot's content is changed
 * here. ShowSpots repaints what a session change touched, and ShowSecond tells an active reader
 * that the same spots now stand for another second. The rows have to be tagged through
 * HoldsSpotsOf, since both the accessible factory and Of recognise them by that tag.
 */
#include "SpotGrid.h"

#include "ui/support/AccessibleFactory.h"
#include "ui/view/SpotPanel.h"
#include "ui/widgets/ClickableLabel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>

#include <algorithm>

namespace {

// Tag set by HoldsSpotsOf. It should be in place before a reader first asks about a row, because
// Qt keeps the accessible object it has made for a widget.
const char *RowProperty = "holdsGridSpots";

// Presents the spots as direct children and cells of the grid, though as widgets they belong to
// the row panels. Readers count rows and columns from 0 and the grid from 1, so each call across
// that border adds or takes away one.
class AccessibleSpotGrid final : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit AccessibleSpotGrid(SpotGrid *grid) : QAccessibleWidget(grid, QAccessible::Table) {}

    const SpotGrid *Grid() const { return static_cast<const SpotGrid *>(widget()); }
    static QAccessibleInterface *Of(QObject *object) { return QAccessible::queryAccessibleInterface(object); }

    void *interface_cast(QAccessible::InterfaceType type) override {
        // Readers find the table methods through this cast; without it they would see a plain
        // widget with many children.
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name)
            return QStringLiteral("Spots, second %1").arg(Grid()->Second());
        return QAccessibleWidget::text(kind);
    }

    int childCount() const override { return scene::OutputCount * scene::SlotsPerSecond; }
    QAccessibleInterface *child(int index) const override {
        if (index < 0 || index >= childCount())
            return nullptr;
        // Children run row by row: index 0 is row 1, slot 1, and index SlotsPerSecond is row 2,
        // slot 1. indexOfChild is the inverse and has to keep the same order.
        return Of(Grid()->Spot(index / scene::SlotsPerSecond + 1, index % scene::SlotsPerSecond + 1));
    }
    int indexOfChild(const QAccessibleInterface *child) const override {
        for (int row = 1; row <= scene::OutputCount; ++row)
            for (int slot = 1; slot <= scene::SlotsPerSecond; ++slot)
                if (child->object() == Grid()->Spot(row, slot))
                    return (row - 1) * scene::SlotsPerSecond + slot - 1;
        return -1;
    }

    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    int columnCount() const override { return scene::SlotsPerSecond; }
    int rowCount() const override { return scene::OutputCount; }
    QString columnDescription(int column) const override { return Grid()->Label(column + 1)->text(); }
    QString rowDescription(int row) const override { return QStringLiteral("Output %1").arg(row + 1); }
    QAccessibleInterface *cellAt(int row, int column) const override {
        if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
            return nullptr;
        return Of(Grid()->Spot(row + 1, column + 1));
    }
    // The table offers no selection: the queries report none and the requests to select are
    // refused.
    int selectedCellCount() const override { return 0; }
    QList<QAccessibleInterface *> selectedCells() const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    // The numbers of rows and columns are constants and no cell is cached, so a model change
    // leaves nothing to update.
    void modelChange(QAccessibleTableModelChangeEvent *) override {}
};

// The rows hold the spots on screen only: to a reader the spots are the
// table's, once each.
class AccessibleRowPanel final : public QAccessibleWidget {
public:
    explicit AccessibleRowPanel(QWidget *row) : QAccessibleWidget(row, QAccessible::Pane) {}
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
};

// Qt asks with the object's own class name and then with those of its base classes, so a panel
// derived from BevelPanel gets here too; the tag singles out the rows. Null lets Qt go on to other
// factories.
QAccessibleInterface *AccessibleGridFactory(const QString &className, QObject *object) {
    if (!object->isWidgetType())
        return nullptr;
    if (className == QLatin1String("SpotGrid"))
        return new AccessibleSpotGrid(static_cast<SpotGrid *>(object));
    if (className == QLatin1String("BevelPanel") && object->property(RowProperty).toBool())
        return new AccessibleRowPanel(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace

SpotGrid::SpotGrid(QWidget *parent, const Spots &spots, const Labels &labels, const RowLabels &rowLabels)
    : QWidget(parent), spots_(spots), labels_(labels), rowLabels_(rowLabels) {
    InstallAccessibleFactory(AccessibleGridFactory);
    setObjectName(QStringLiteral("SpotGrid"));
    // The grid covers the same area as the rows, so pointer events have to pass through it to
    // reach the spots.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    QRect area;
    // The panels' geometry is in their parent's coordinates, so the rows must be children of the
    // grid's own parent and be placed before the grid is made. Of depends on the same parentage.
    for (const auto &row : spots_)
        area |= row.front()->parentWidget()->geometry();
    setGeometry(area);
    // Lowest, it is also the first child a reader's hit test tries, before
    // the row panels that hold its spots on screen but not for a reader.
    lower();
    for (const auto &row : spots_)
        for (SpotPanel *spot : row)
            spot->installEventFilter(this);
}

// With the focus elsewhere only the position is stored; the focus is not taken and CurrentMoved is
// not sent. The spot then waits as the one CurrentSpot returns.
void SpotGrid::MakeCurrent(int row, int slot) {
    const bool focused = HasFocus();
    currentRow_ = row;
    currentSlot_ = slot;
    if (!focused)
        return;
    CurrentSpot()->setFocus(Qt::OtherFocusReason);
    emit CurrentMoved(CurrentSpot());
}

// The window's focus, which it keeps while another window is active.
void SpotGrid::ShowSpots(const scene::SessionChange &change) {
    // A lone spot repaints just itself, while a wider change repaints each affected row panel
    // once, along with the spots in it.
    const bool oneSpot = change.spotRows.count() == 1 && change.spotSlots.count() == 1;
    for (int row = 1; row <= scene::OutputCount; ++row) {
        if (!change.spotRows[std::size_t(row - 1)])
            continue;
        bool rowChanged = false;
        for (int slot = 1; slot <= scene::SlotsPerSecond; ++slot) {
            // Rows and slots are separate sets, so every crossing is visited: rows 1 and 3 with
            // slots 2 and 5 make four spots, even if fewer changed. Refresh's result sorts out
            // those that need no repaint.
            if (!change.spotSlots[std::size_t(slot - 1)] || !Spot(row, slot)->Refresh())
                continue;
            if (oneSpot)
                Spot(row, slot)->update();
            else
                rowChanged = true;
        }
        if (rowChanged)
            Spot(row, 1)->parentWidget()->update();
    }
}

bool SpotGrid::HasFocus() const {
    auto *focused = qobject_cast<SpotPanel *>(window()->focusWidget());
    // A spot of another grid in the same window does not count.
    return focused && Of(focused) == this;
}

bool SpotGrid::eventFilter(QObject *watched, QEvent *event) {
    // A key that SpotKey handles stops here; one it turns down goes on to the spot.
    if (event->type() == QEvent::KeyPress && qobject_cast<SpotPanel *>(watched))
        return SpotKey(*static_cast<QKeyEvent *>(event));
    return QWidget::eventFilter(watched, event);
}

bool SpotGrid::SpotKey(const QKeyEvent &event) {
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    // Shift alone; together with Ctrl or Alt the key is turned down further on.
    const bool shift = modifiers == Qt::ShiftModifier;
    if (modifiers == Qt::ControlModifier && event.key() == Qt::Key_E) {
        emit EndOfSceneAsked(currentSlot_);
        return true;
    }
    // The spots turn Qt's context-menu event off, so these keys come here.
    if ((modifiers == Qt::NoModifier && event.key() == Qt::Key_Menu) || (shift && event.key() == Qt::Key_F10)) {
        emit PopupAsked(CurrentSpot());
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
        // Shift is let through above for the sake of the moving keys only, so Shift with an
        // activating key is left to the spot.
        if (shift)
            return false;
        emit SpotActivated(CurrentSpot());
        return true;
    default:
        return false;
    }
    // Taken before MakeCurrent overwrites the old position. Shift+Left on slot 1 gives max(0, 1) =
    // 1, so moved is false and nothing is switched on, but the key is still consumed.
    const bool moved = row != currentRow_ || slot != currentSlot_;
    MakeCurrent(row, slot);
    // Home and End can jump across many spots, and with Shift they move just as they do without
    // it.
    const bool arrow = event.key() != Qt::Key_Home && event.key() != Qt::Key_End;
    // Against an edge nothing is moved onto, so nothing is switched on. A
    // level spot only moves, so that no level is lost.
    if (shift && arrow && moved && !scene::IsLevelOutput(row))
        emit SwitchOnAsked(CurrentSpot());
    return true;
}

void SpotGrid::HoldsSpotsOf(QWidget *row) { row->setProperty(RowProperty, true); }

// Finds the grid as a sibling of the spot's row. Null means that the row is untagged, has no
// parent, or has no grid beside it. The first grid found is returned, so one parent should hold
// one grid.
SpotGrid *SpotGrid::Of(const SpotPanel *spot) {
    const QWidget *row = spot->parentWidget();
    if (!row->property(RowProperty).toBool() || !row->parentWidget())
        return nullptr;
    return row->parentWidget()->findChild<SpotGrid *>(QString(), Qt::FindDirectChildrenOnly);
}

// Nothing is made for a reader until one asks: a name set on the widget
// would make its accessible object at start.
void SpotGrid::ShowSecond(int second) {
    if (second == second_)
        return;
    // Stored even when no reader is active, since the table's name is built from it whenever it is
    // asked for.
    second_ = second;
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent renamed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&renamed);
    // This is the application's focus, unlike the window's in HasFocus, so a grid in an inactive
    // window announces no spot.
    auto *focused = qobject_cast<SpotPanel *>(QApplication::focusWidget());
    if (!focused || Of(focused) != this)
        return;
    // The focus has not moved, but its spot now belongs to another second; a repeated Focus event
    // prompts the reader to read it again.
    QAccessibleEvent announced(focused, QAccessible::Focus);
    QAccessible::updateAccessibility(&announced);
}
