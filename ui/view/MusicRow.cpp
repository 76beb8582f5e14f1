/*
 * Draws one second of a song's loudness as a row of bars and describes the same row to screen
 * readers as a table. MusicRow asks the song session for each slot's loudness and hands it to the
 * cells, which keep it and paint themselves. The accessible classes hold no data: they read names,
 * indexes and headers from the widgets whenever a reader asks. A widget must therefore store its
 * new value before it sends an accessibility event, or a reader answering the event would get the
 * old one.
 */
#include "MusicRow.h"

#include "music/SongSession.h"
#include "ui/support/AccessibleFactory.h"
#include "ui/support/Controls.h"
#include "ui/support/WindowLook.h"
#include "ui/widgets/ClickableLabel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>

#include <cmath>

namespace {

// The row as a reader finds it: a table of one row, the ruler's slots as
// its column headers, whose cells tell their loudness and take no action.
class AccessibleMusicRow final : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit AccessibleMusicRow(MusicRow *row) : QAccessibleWidget(row, QAccessible::Table) {}

    const MusicRow *Row() const { return static_cast<const MusicRow *>(widget()); }
    static QAccessibleInterface *Of(QObject *object) { return QAccessible::queryAccessibleInterface(object); }

    // The cast to the interface comes before the pointer turns into void: with two base classes
    // their addresses differ, and the caller casts the void pointer straight back to the
    // interface.
    void *interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name)
            return QStringLiteral("Music, second %1").arg(Row()->Second());
        if (kind == QAccessible::Description)
            return Row()->toolTip();
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        return state;
    }

    int childCount() const override { return scene::SlotsPerSecond; }
    // Readers count children from 0 and slots count from 1, so index 0 is slot 1. An index out of
    // range gives null, which cellAt relies on for its column.
    QAccessibleInterface *child(int index) const override {
        return index >= 0 && index < childCount() ? Of(Row()->Cell(index + 1)) : nullptr;
    }
    // The reverse of child(): slot 7 gives index 6. An object that is no music cell, or a cell of
    // another row, gives -1.
    int indexOfChild(const QAccessibleInterface *child) const override {
        const auto *cell = qobject_cast<const MusicCell *>(child->object());
        return cell && cell->parentWidget() == Row() ? cell->Slot() - 1 : -1;
    }

    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    int columnCount() const override { return scene::SlotsPerSecond; }
    int rowCount() const override { return 1; }
    QString columnDescription(int column) const override { return Row()->ColumnLabel(column + 1)->text(); }
    QString rowDescription(int) const override { return Row()->RowLabel()->text(); }
    QAccessibleInterface *cellAt(int row, int column) const override { return row == 0 ? child(column) : nullptr; }
    int selectedCellCount() const override { return 0; }
    QList<QAccessibleInterface *> selectedCells() const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    // False tells the reader that the request changed nothing, in keeping with the empty selection
    // reported above.
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    // Nothing to update: the table keeps one row and the same number of columns for its whole
    // life.
    void modelChange(QAccessibleTableModelChangeEvent *) override {}
};

// One cell of that table. Its column follows from the slot, and its headers are the labels that
// the table's descriptions read too, so both ways of asking agree.
class AccessibleMusicCell final : public QAccessibleWidget, public QAccessibleTableCellInterface {
public:
    explicit AccessibleMusicCell(MusicCell *cell) : QAccessibleWidget(cell, QAccessible::Cell) {}

    const MusicCell *Cell() const { return static_cast<const MusicCell *>(widget()); }
    const MusicRow *Row() const { return static_cast<const MusicRow *>(Cell()->parentWidget()); }

    void *interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // The name is built at each request, so it carries the loudness the cell holds at that moment.
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name)
            return Cell()->AccessibleName();
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        return state;
    }

    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    int columnIndex() const override { return Cell()->Slot() - 1; }
    int rowIndex() const override { return 0; }
    bool isSelected() const override { return false; }
    QList<QAccessibleInterface *> columnHeaderCells() const override {
        return {QAccessible::queryAccessibleInterface(Row()->ColumnLabel(Cell()->Slot()))};
    }
    QList<QAccessibleInterface *> rowHeaderCells() const override {
        return {QAccessible::queryAccessibleInterface(Row()->RowLabel())};
    }
    // The cell's parent widget is the row, so the parent interface is the table itself.
    QAccessibleInterface *table() const override { return parent(); }
};

} // namespace

MusicCell::MusicCell(QWidget *parent, int slot) : QWidget(parent), slot_(slot) {
    InstallAccessibleFactory(AccessibleInterfaceOf<MusicCell, AccessibleMusicCell>);
    // Painted whole by paintEvent: the row behind it need not be.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
}

// A new cell holds 0, so a first loudness of 0 counts as no change and brings neither an event nor
// a repaint.
bool MusicCell::AssignLoudness(std::uint8_t loudness) {
    if (loudness == loudness_)
        return false;
    loudness_ = loudness;
    // The event is built only while an assistive tool is listening; this runs for every cell whose
    // loudness changes with the second.
    if (QAccessible::isActive()) {
        QAccessibleEvent renamed(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&renamed);
    }
    return true;
}

// Scales in floating point and rounds to the nearest pixel, as an integer division would cut the
// fraction off. In a cell 24 pixels high, loudness 0 gives 0 and music::LoudestFrame gives the
// full 24.
int MusicCell::BarHeight(int loudness, int cellHeight) {
    return int(std::lround(double(loudness) * cellHeight / music::LoudestFrame));
}

QString MusicCell::AccessibleName() const {
    return QStringLiteral("Music, slot %1: %2").arg(controls::ZeroPadded(slot_, 2)).arg(loudness_);
}

void MusicCell::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const int bar = BarHeight(loudness_, height());
    // The two fills must cover the cell without a gap, since Qt does not clear the background of
    // an opaque widget. With a height of 20 and a bar of 5, white takes rows 0 to 14 and grey rows
    // 15 to 19.
    painter.fillRect(0, 0, width(), height() - bar, look::White);
    painter.fillRect(0, height() - bar, width(), bar, look::MusicGrey);
}

// The session is kept by reference and must outlive the row. The labels are only pointed to; the
// row neither creates nor deletes them.
MusicRow::MusicRow(QWidget *parent, const music::SongSession &music, int spotSize, const ColumnLabels &columnLabels,
                   QLabel *rowLabel)
    : BevelPanel(parent, Bevel::Lowered), music_(music), columnLabels_(columnLabels), rowLabel_(rowLabel) {
    InstallAccessibleFactory(AccessibleInterfaceOf<MusicRow, AccessibleMusicRow>);
    setObjectName(QStringLiteral("MusicPanel"));
    SetColor(palette().color(QPalette::Button));
    resize((spotSize + 1) * scene::SlotsPerSecond, spotSize + 2);
    for (int slot = 1; slot <= scene::SlotsPerSecond; ++slot) {
        auto *cell = new MusicCell(this, slot);
        cell->setObjectName(QStringLiteral("MusicCell%1").arg(slot));
        // Cells sit one pixel apart, starting one pixel in: with a spotSize of 20, slot 1 is at x
        // = 1, slot 2 at 22 and slot 3 at 43. A different step here would shift the bars from the
        // spots' columns.
        cell->setGeometry(1 + (slot - 1) * (spotSize + 1), 1, spotSize, spotSize);
        cells_[std::size_t(slot - 1)] = cell;
    }
}

// With no song open, the tool tip and description stay as they were.
void MusicRow::ShowSong() {
    const music::Song *song = music_.Current();
    if (!song)
        return;
    QString text = QStringLiteral("Song: ") + QFileInfo(QString::fromStdString(song->Path())).fileName();
    // A tempo needs the interval between two beats; with fewer, the text is the file name alone.
    if (song->Beats().size() >= 2)
        text += QStringLiteral(", about %1 beats a minute").arg(song->BeatsPerMinute());
    controls::SetHint(this, text);
    if (QAccessible::isActive()) {
        QAccessibleEvent described(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&described);
    }
}

// The cells are compared before the check for the same second, because the loudness can differ
// while the second stays, as when another song is opened.
void MusicRow::ShowSecond(int second) {
    // Each cell paints itself: an update of the row leaves its opaque
    // children out.
    for (MusicCell *cell : cells_)
        if (cell->AssignLoudness(music_.Loudness(second, cell->Slot())))
            cell->update();
    if (second == second_)
        return;
    // The row's accessible name contains the second, hence the event. second_ starts at 0, so
    // showing second 1 for the first time is announced too.
    second_ = second;
    if (QAccessible::isActive()) {
        QAccessibleEvent renamed(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&renamed);
    }
}
