#pragma once

#include "FrameBuffer.h"

#include <QWidget>

#include <array>

class ClickableLabel;
class SpotPanel;

// The spots as one table for screen readers: eight rows of thirty, the
// outputs as row headers and the ruler's slots as column headers, named
// after the second they show. It lies under the row panels, draws nothing
// and takes no mouse event; the spots stay in their rows for everything else.
class SpotGrid final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY(SpotGrid)
public:
    using Spots = std::array<std::array<SpotPanel *, scene::SlotsPerSecond>, scene::OutputCount>;
    using Labels = std::array<ClickableLabel *, scene::SlotsPerSecond>;

    SpotGrid(QWidget *parent, const Spots &spots, const Labels &labels);

    SpotPanel *Spot(int row, int slot) const { return spots_[row - 1][slot - 1]; }
    ClickableLabel *Label(int slot) const { return labels_[slot - 1]; }
    // A row panel whose spots a grid will hold, marked before a reader
    // can have asked about it.
    static void HoldsSpotsOf(QWidget *row);
    // The grid of a spot, which it names as its table.
    static SpotGrid *Of(const SpotPanel *spot);

    // A reader hears the new second: the table's name changes, and the
    // focused spot, if any, is announced again.
    void ShowSecond(int second);
    int Second() const { return second_; }

private:
    int second_ = 1;
    Spots spots_;
    Labels labels_;
};
