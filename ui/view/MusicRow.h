#pragma once

#include "scene/FrameBuffer.h"
#include "ui/widgets/BevelPanel.h"

#include <array>
#include <cstdint>

class ClickableLabel;
class QLabel;

namespace music {
class SongSession;
}

// One cell of the Music row: a slot of the visible second, its frame's
// loudness as a dark grey bar rising from the cell's bottom on white.
class MusicCell final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY(MusicCell)
public:
    MusicCell(QWidget *parent, int slot);

    int Slot() const { return slot_; }
    std::uint8_t Loudness() const { return loudness_; }
    // Takes the loudness without repainting; true when it changed, for the
    // row that repaints its cells once.
    bool AssignLoudness(std::uint8_t loudness);
    // The bar's height in pixels for a loudness, in a cell of this height.
    static int BarHeight(int loudness, int cellHeight);
    // What a screen reader says of the cell: "Music, slot 07: 63".
    QString AccessibleName() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const int slot_;
    std::uint8_t loudness_ = 0;
};

// The open song's loudness under the outputs, the visible second's thirty
// frames at the spots' places. It shows and takes nothing else: it is not
// one of the spots' rows, the grid's keys do not enter it, and to a screen
// reader it is a read-only table of its own, named after the second.
class MusicRow final : public BevelPanel {
    Q_OBJECT
    Q_DISABLE_COPY(MusicRow)
public:
    using ColumnLabels = std::array<ClickableLabel *, scene::SlotsPerSecond>;

    // Cells of spotSize pixels; the ruler's labels head its columns and
    // rowLabel its row, for a reader.
    MusicRow(QWidget *parent, const music::SongSession &music, int spotSize, const ColumnLabels &columnLabels,
             QLabel *rowLabel);

    // The song's name and tempo, as the row's tool tip and description.
    void ShowSong();
    // The second's loudness; the row is repainted once when a cell changed.
    void ShowSecond(int second);
    int Second() const { return second_; }

    MusicCell *Cell(int slot) const { return cells_[std::size_t(slot - 1)]; }
    ClickableLabel *ColumnLabel(int slot) const { return columnLabels_[std::size_t(slot - 1)]; }
    QLabel *RowLabel() const { return rowLabel_; }

private:
    const music::SongSession &music_;
    std::array<MusicCell *, scene::SlotsPerSecond> cells_{};
    ColumnLabels columnLabels_;
    QLabel *rowLabel_;
    int second_ = 0; // none shown yet
};
