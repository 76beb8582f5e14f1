#pragma once

#include "scene/EditSession.h"
#include "scene/FrameBuffer.h"

#include <QWidget>

#include <array>

class ClickableLabel;
class QKeyEvent;
class QLabel;
class SpotPanel;

// The spots as one table, for the keyboard and for screen readers: eight
// rows of thirty with one current spot, which the keys move and act on, as
// Qt's item views keep a current index; to a reader, the outputs are row
// headers, the ruler's slots column headers, and the table is named after
// the second it shows. It lies under the row panels, draws nothing and takes
// no mouse event; the spots stay in their rows for everything else.
class SpotGrid final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY(SpotGrid)
public:
    using Spots = std::array<std::array<SpotPanel *, scene::SlotsPerSecond>, scene::OutputCount>;
    using Labels = std::array<ClickableLabel *, scene::SlotsPerSecond>;
    using RowLabels = std::array<QLabel *, scene::OutputCount>;

    SpotGrid(QWidget *parent, const Spots &spots, const Labels &labels, const RowLabels &rowLabels);

    SpotPanel *Spot(int row, int slot) const { return spots_[row - 1][slot - 1]; }
    ClickableLabel *Label(int slot) const { return labels_[slot - 1]; }
    QLabel *RowLabel(int row) const { return rowLabels_[row - 1]; }
    // A row panel whose spots a grid will hold, marked before a reader
    // can have asked about it.
    static void HoldsSpotsOf(QWidget *row);
    // The grid of a spot, which it names as its table.
    static SpotGrid *Of(const SpotPanel *spot);

    // Shows the session's state of the spots the change names. Each row
    // that changed is repainted once: hundreds of separate spot updates
    // would cost more than the repaint itself.
    void ShowSpots(const scene::SessionChange &change);

    // A reader hears the new second: the table's name changes, and the
    // focused spot, if any, is announced again.
    void ShowSecond(int second);
    int Second() const { return second_; }

    // The spot the keys act on, kept while seconds change and while the
    // focus is elsewhere. A spot made current takes the focus from the one
    // that had it.
    SpotPanel *CurrentSpot() const { return Spot(currentRow_, currentSlot_); }
    void MakeCurrent(int row, int slot);
    bool HasFocus() const;

signals:
    // Space or Enter: what a click on the spot does.
    void SpotActivated(SpotPanel *spot);
    // Shift+arrow onto a switch's spot, which the press-and-move of the
    // mouse would switch on.
    void SwitchOnAsked(SpotPanel *spot);
    // Ctrl+E: the spot's slot is to mark the end of the scene.
    void EndOfSceneAsked(int slot);
    // The Menu key or Shift+F10: the row's pop-up menu, at the spot.
    void PopupAsked(SpotPanel *spot);
    // The current spot changed or was asked for again while the grid had
    // the focus; it has the focus now.
    void CurrentMoved(const QWidget *spot);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool SpotKey(const QKeyEvent &event);

    int second_ = 1;
    int currentRow_ = 1;
    int currentSlot_ = 1;
    Spots spots_;
    Labels labels_;
    RowLabels rowLabels_;
};
