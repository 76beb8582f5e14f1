#pragma once

#include "scene/FrameBuffer.h"
#include "scene/SceneOverview.h"

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <span>
#include <vector>

// The whole scene at a glance: seconds 1 to the overview's span across, one
// column a pixel, the eight outputs as bands in the grid's row order (under
// the song's loudness while one is open), marked frames as red lines,
// minutes ticked along the top and the visible second outlined. A press or a
// drag in it asks for the second under the pointer.
class OverviewStrip final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY(OverviewStrip)
public:
    // One column for each pixel of its width.
    explicit OverviewStrip(QWidget *parent);

    // The scene as the buffer holds it, the second the grid shows and the
    // seconds selected, which the span reaches, as it reaches the last
    // second in use and the last marked one.
    void Show(const scene::FrameBuffer &scene, int visibleSecond, scene::SecondSpan selected);
    // The frames of the visible second as the grid would store them now.
    void SecondEdited(int second, std::span<const scene::FrameRecord, scene::SlotsPerSecond> frames);

    // The seconds that hold a timing mark, in order, each once; the span
    // reaches the last of them.
    void ShowTimingMarks(std::vector<int> markedSeconds);

    // The loudest frame of each second of the open song, index 0 for second
    // 1, as a band above Output 1's that shares the bands' rows; none without
    // a song.
    void ShowSong(std::vector<std::uint8_t> loudestOfSeconds);

    const scene::SceneOverview &Overview() const { return overview_; }
    int VisibleSecond() const { return visibleSecond_; }
    // The last second the keys reach: the span's, or the visible one beyond it.
    int LastSecondReached() const;

signals:
    // A second was pressed on, or another one dragged to.
    void SecondChosen(int second);
    // The same with Shift held at the press.
    void SelectionStretched(int second);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    // What a change leaves to be painted.
    QRegion Redrawn(const scene::SceneOverview::Change &change);
    QRegion OutlineMoved(int visibleSecond);
    QRegion SelectionChanged(scene::SecondSpan selected);
    scene::ColumnRange ShadedColumns() const;
    QRect OutlineRect() const;
    void Choose(QPointF position, bool evenTheVisible);
    bool PointerHeld() const;
    void ReachWanted();
    int ReachDue() const;
    QPointF ExactPosition(const QMouseEvent &event) const;
    bool PictureIsCurrent() const;
    void DrawPicture();
    void DrawColumns(scene::ColumnRange columns);
    void PlaceTimingMarks();
    void PlaceSong();

    scene::SceneOverview overview_{1};
    int visibleSecond_ = 1;
    scene::SecondSpan selected_;
    bool stretching_ = false; // the pointer was pressed with Shift held
    // While the button is held, the span stays as it was at the press, so
    // that the pointer stays over the second it chose; the reach the
    // selection asks for waits for the release.
    bool pointerHeld_ = false;
    int wantedReach_ = 0;
    // The scene's columns, ticks and marks in device pixels; the outline is
    // drawn over it, so that moving it redraws no column.
    QImage picture_;
    bool pictureStale_ = true;
    std::vector<bool> ticks_;
    std::vector<int> markedSeconds_;
    std::vector<bool> timingMarks_; // the columns where a marked second begins
    std::vector<std::uint8_t> songSeconds_;
    std::vector<std::uint8_t> songColumns_; // the loudest of each column's seconds
    // What DrawColumns keeps between calls: a row of colours for each kind of
    // row, and the kind of each row of the strip.
    std::vector<QRgb> rowColours_;
    std::vector<int> rowKinds_;
};
