#include "OverviewStrip.h"

#include "music/Song.h"
#include "ui/support/AccessibleFactory.h"
#include "ui/support/ReaderActions.h"
#include "ui/support/WindowLook.h"
#include "ui/widgets/FocusRing.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace {

// Rows from the top: the ticks, then for each band a gap of the window's
// sky blue above it, and one more gap at the bottom. The bands are the song's
// while one is open, then the outputs'. Timing marks show in the tick rows
// below the first, which the outline's top edge covers.
constexpr int TickRows = 5;
enum RowKind { TickRow, MarkTickRow, GapRow, SongBandRow, FirstBandRow };
constexpr int RowKinds = FirstBandRow + scene::OutputCount;

// The kind of each row of a strip of this height.
std::vector<int> RowKindsOf(int height, bool song) {
    std::vector<int> kinds(static_cast<std::size_t>(std::max(height, 0)), GapRow);
    std::fill_n(kinds.begin(), std::min(TickRows, height), MarkTickRow);
    if (height > 0)
        kinds.front() = TickRow;
    const int bandRows = height - TickRows - 1;
    const int bands = scene::OutputCount + (song ? 1 : 0);
    const int firstKind = song ? FirstBandRow - 1 : FirstBandRow;
    static_assert(SongBandRow == FirstBandRow - 1);
    for (int band = 0; band < bands && bandRows > 0; ++band)
        for (int y = TickRows + band * bandRows / bands + 1; y < TickRows + (band + 1) * bandRows / bands; ++y)
            kinds[std::size_t(y)] = firstKind + band;
    return kinds;
}

// The window's colours as pixels, and a shade for every level: white at 0,
// the spots' yellow from 127 up, in a straight line between. Made once, as a
// whole strip takes thousands of them.
struct Pixels {
    QRgb white = look::White.rgb();
    QRgb blue = look::Blue.rgb();
    QRgb red = look::Red.rgb();
    QRgb black = look::Black.rgb();
    QRgb gap = look::SkyBlue.rgb();
    QRgb timingMark = look::TimingMarkGreen.rgb();
    QRgb selectedWhite = look::SelectedWhite.rgb();
    std::array<QRgb, 256> levels{};
    // A song's loudness: white for silence, black for its loudest frames.
    std::array<QRgb, music::LoudestFrame + 1> loudness{};

    Pixels() {
        for (int frame = 0; frame < int(loudness.size()); ++frame) {
            const int grey = 255 - static_cast<int>(std::lround(255.0 * frame / music::LoudestFrame));
            loudness[std::size_t(frame)] = qRgb(grey, grey, grey);
        }
        for (int level = 0; level < int(levels.size()); ++level) {
            const double part = std::min(level, 127) / 127.0;
            const auto channel = [part](int white, int yellow) {
                return white + static_cast<int>(std::lround((yellow - white) * part));
            };
            levels[std::size_t(level)] =
                qRgb(channel(look::White.red(), look::Yellow.red()), channel(look::White.green(), look::Yellow.green()),
                     channel(look::White.blue(), look::Yellow.blue()));
        }
    }
};

QRgb ColourOf(const Pixels &pixels, int kind, const scene::OverviewColumn &column, bool tick, bool timingMark,
              std::uint8_t loudness) {
    if (column.marked)
        return pixels.red;
    if (kind == TickRow || kind == MarkTickRow)
        return tick ? pixels.black : kind == MarkTickRow && timingMark ? pixels.timingMark : pixels.white;
    if (kind == GapRow)
        return pixels.gap;
    if (kind == SongBandRow)
        return pixels.loudness[std::min<std::size_t>(loudness, music::LoudestFrame)];
    const int output = kind - FirstBandRow + 1;
    if (scene::IsLevelOutput(output))
        return pixels.levels[std::size_t(column.HighestLevel(output))];
    return column.SwitchOn(output) ? pixels.blue : pixels.white;
}

// A slider of seconds for screen readers: its value is the visible second,
// its range the seconds the keys reach. Setting the value chooses a second
// as a click does.
class AccessibleOverview final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit AccessibleOverview(OverviewStrip *strip) : QAccessibleWidget(strip, QAccessible::Slider) {}

    const OverviewStrip *Strip() const { return static_cast<const OverviewStrip *>(widget()); }

    void *interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.focusable = true;
        return state;
    }

    QVariant currentValue() const override { return Strip()->VisibleSecond(); }
    void setCurrentValue(const QVariant &value) override {
        auto *strip = static_cast<OverviewStrip *>(widget());
        const int second = std::clamp(value.toInt(), 1, Strip()->LastSecondReached());
        QueueReaderAction(strip, [strip, second] { emit strip->SecondChosen(second); });
    }
    QVariant maximumValue() const override { return Strip()->LastSecondReached(); }
    QVariant minimumValue() const override { return 1; }
    QVariant minimumStepSize() const override { return 1; }
};

} // namespace

int OverviewStrip::LastSecondReached() const { return std::max(overview_.Scale().span, visibleSecond_); }

// Whatever the user works on shows, even where the scene holds nothing yet:
// the seconds selected, the visible one among them, and the marks.
int OverviewStrip::ReachDue() const {
    return std::max({selected_.last, visibleSecond_, markedSeconds_.empty() ? 0 : markedSeconds_.back()});
}

OverviewStrip::OverviewStrip(QWidget *parent) : QWidget(parent) {
    InstallAccessibleFactory(AccessibleInterfaceOf<OverviewStrip, AccessibleOverview>);
    // Opaque, it is left out when the grid above repaints the parent.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QStringLiteral("Scene overview"));
    Redrawn({{0, overview_.Scale().columns}, true});
}

void OverviewStrip::Show(const scene::FrameBuffer &scene, int visibleSecond, scene::SecondSpan selected) {
    QRegion changed = SelectionChanged(selected) + OutlineMoved(visibleSecond);
    scene::SceneOverview::Change change = overview_.Show(scene);
    wantedReach_ = ReachDue();
    if (!PointerHeld())
        change.rescaled |= overview_.SetReach(wantedReach_).rescaled;
    changed += Redrawn(change);
    // A new span redraws the whole strip, and a change of many seconds (a
    // pulse on every beat, a fade over the scene) a quarter of it or more;
    // such a change is painted at once, in a pass of its own: painted in the
    // same pass as the rows of the grid, it cost 140 us more than alone
    // (offscreen), nearly all of it in Qt's flush bookkeeping
    // (QWidgetRepaintManager::markNeedsFlush adding each painted spot to a
    // region that then holds the strip too). Small changes, a second's column
    // or two, wait for the next pass with the rest of the window.
    if (change.rescaled || change.columns.Count() * 4 >= overview_.Scale().columns)
        repaint(changed);
    else
        update(changed);
}

void OverviewStrip::SecondEdited(int second, std::span<const scene::FrameRecord, scene::SlotsPerSecond> frames) {
    update(Redrawn(overview_.ShowSecond(second, frames)));
}

void OverviewStrip::resizeEvent(QResizeEvent *) {
    if (overview_.Scale().columns != std::max(width(), 1))
        Redrawn(overview_.SetColumns(std::max(width(), 1)));
    pictureStale_ = true;
}

QRegion OverviewStrip::Redrawn(const scene::SceneOverview::Change &change) {
    if (change.rescaled) {
        const scene::OverviewScale &scale = overview_.Scale();
        const int every = scale.span == scene::SecondsPerMinute ? 10 : scene::SecondsPerMinute;
        ticks_.assign(std::size_t(scale.columns), false);
        for (int second = every; second < scale.span; second += every)
            if (const int column = scale.FirstColumnOf(second + 1); column < scale.columns)
                ticks_[std::size_t(column)] = true;
        setAccessibleDescription(QStringLiteral("Seconds 1 to %1").arg(scale.span));
        PlaceTimingMarks();
        PlaceSong();
        pictureStale_ = true;
        return rect();
    }
    if (change.columns.Empty())
        return {};
    if (PictureIsCurrent())
        DrawColumns(change.columns);
    return QRect(change.columns.first, 0, change.columns.Count(), height());
}

void OverviewStrip::ShowTimingMarks(std::vector<int> markedSeconds) {
    if (markedSeconds == markedSeconds_)
        return;
    markedSeconds_ = std::move(markedSeconds);
    wantedReach_ = ReachDue();
    if (!PointerHeld())
        Redrawn(overview_.SetReach(wantedReach_));
    PlaceTimingMarks();
    pictureStale_ = true;
    update();
}

void OverviewStrip::PlaceTimingMarks() {
    const scene::OverviewScale &scale = overview_.Scale();
    timingMarks_.assign(std::size_t(scale.columns), false);
    // The column that holds the second's first frame: the first column that
    // starts within the second would lie past the strip for its last second.
    for (const int second : markedSeconds_)
        if (const scene::ColumnRange columns = scale.ColumnsOfSeconds(second, second); !columns.Empty())
            timingMarks_[std::size_t(columns.first)] = true;
}

void OverviewStrip::ShowSong(std::vector<std::uint8_t> loudestOfSeconds) {
    songSeconds_ = std::move(loudestOfSeconds);
    PlaceSong();
    rowKinds_.clear(); // the bands share the rows anew
    pictureStale_ = true;
    update();
}

// Each column shows the loudest frame of the seconds its frames belong to.
void OverviewStrip::PlaceSong() {
    if (songSeconds_.empty()) {
        songColumns_.clear();
        return;
    }
    const scene::OverviewScale &scale = overview_.Scale();
    const auto secondOf = [](int frame) { return (frame - scene::FrameOf(1, 1)) / scene::SlotsPerSecond + 1; };
    songColumns_.assign(std::size_t(scale.columns), 0);
    for (int column = 0; column < scale.columns; ++column) {
        const int first = secondOf(scale.FirstFrameOf(column));
        const int last = std::max(first, secondOf(scale.FirstFrameOf(column + 1) - 1));
        for (int second = std::max(first, 1); second <= last && second <= int(songSeconds_.size()); ++second)
            songColumns_[std::size_t(column)] =
                std::max(songColumns_[std::size_t(column)], songSeconds_[std::size_t(second - 1)]);
    }
}

QRegion OverviewStrip::OutlineMoved(int visibleSecond) {
    if (visibleSecond == visibleSecond_)
        return {};
    QRegion moved = OutlineRect();
    visibleSecond_ = visibleSecond;
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent changed(this, visibleSecond);
        QAccessible::updateAccessibility(&changed);
    }
    return moved + OutlineRect();
}

// Only the columns that changed between shaded and plain are drawn again, so
// that stretching a long selection by a second costs a column or two.
QRegion OverviewStrip::SelectionChanged(scene::SecondSpan selected) {
    const scene::ColumnRange before = ShadedColumns();
    selected_ = selected;
    const scene::ColumnRange after = ShadedColumns();
    if (before == after)
        return {};
    QRegion changed;
    const auto redraw = [&](int first, int end) {
        if (first >= end)
            return;
        if (PictureIsCurrent())
            DrawColumns({first, end});
        changed += QRect(first, 0, end - first, height());
    };
    if (before.Empty() || after.Empty()) {
        const scene::ColumnRange &shown = before.Empty() ? after : before;
        redraw(shown.first, shown.end);
        return changed;
    }
    redraw(std::min(before.first, after.first), std::max(before.first, after.first));
    redraw(std::min(before.end, after.end), std::max(before.end, after.end));
    return changed;
}

scene::ColumnRange OverviewStrip::ShadedColumns() const {
    if (selected_.Count() < 2)
        return {};
    return overview_.Scale().ColumnsOfSeconds(selected_.first, selected_.last);
}

// A frame of one pixel just outside the columns that hold the visible second's
// frames, so that even a second narrower than a column shows it; none when the
// second lies beyond the span.
QRect OverviewStrip::OutlineRect() const {
    const scene::ColumnRange columns = overview_.Scale().ColumnsOfSeconds(visibleSecond_, visibleSecond_);
    return columns.Empty() ? QRect() : QRect(columns.first - 1, 0, columns.Count() + 2, height());
}

bool OverviewStrip::PictureIsCurrent() const {
    const qreal ratio = devicePixelRatioF();
    return !pictureStale_ && picture_.devicePixelRatio() == ratio &&
           picture_.size() == QSize(qRound(width() * ratio), qRound(height() * ratio));
}

void OverviewStrip::DrawPicture() {
    const qreal ratio = devicePixelRatioF();
    const QSize size(qRound(width() * ratio), qRound(height() * ratio));
    if (picture_.size() != size || picture_.devicePixelRatio() != ratio) {
        picture_ = QImage(size, QImage::Format_RGB32);
        picture_.setDevicePixelRatio(ratio);
    }
    pictureStale_ = false;
    if (!picture_.isNull())
        DrawColumns({0, overview_.Scale().columns});
}

// Writes the pixels directly: each kind of row is coloured once across the
// columns, then copied to every device row of that kind. Whole logical
// pixels map to whole device pixels, which keeps the picture sharp at any
// density. The rows are kept between calls: an undo of a New draws every
// column within the step's time.
void OverviewStrip::DrawColumns(scene::ColumnRange columns) {
    const qreal ratio = picture_.devicePixelRatio();
    const auto device = [ratio](int logical) { return qRound(logical * ratio); };
    const int left = device(columns.first);
    const std::size_t width = std::size_t(device(columns.end) - left);
    if (rowColours_.size() < RowKinds * width)
        rowColours_.resize(RowKinds * width);
    QRgb *const rows = rowColours_.data();
    static const Pixels pixels;
    const std::vector<scene::OverviewColumn> &summary = overview_.Columns();
    const scene::ColumnRange shaded = ShadedColumns();
    // Neighbouring columns mostly look alike, a whole empty or full scene
    // entirely: their colours are found again, and the rows filled, only
    // where a column differs from the one before.
    struct Look {
        scene::OverviewColumn shown;
        bool tick = false;
        bool timingMark = false;
        bool selected = false;
        std::uint8_t loudness = 0;
        bool operator==(const Look &) const = default;
    };
    std::optional<Look> coloured;
    std::array<QRgb, RowKinds> colours{};
    int runFrom = 0; // where the columns coloured alike begin
    const auto fillRun = [&](int to) {
        for (std::size_t kind = 0; kind < colours.size(); ++kind)
            std::fill(rows + kind * width + std::size_t(runFrom), rows + kind * width + std::size_t(to), colours[kind]);
        runFrom = to;
    };
    for (int column = columns.first; column < columns.end; ++column) {
        const Look look{summary[std::size_t(column)], ticks_[std::size_t(column)], timingMarks_[std::size_t(column)],
                        column >= shaded.first && column < shaded.end,
                        songColumns_.empty() ? std::uint8_t(0) : songColumns_[std::size_t(column)]};
        if (look == coloured)
            continue;
        fillRun(device(column) - left);
        for (int kind = 0; kind < RowKinds; ++kind) {
            const QRgb colour = ColourOf(pixels, kind, look.shown, look.tick, look.timingMark, look.loudness);
            colours[std::size_t(kind)] = look.selected && colour == pixels.white ? pixels.selectedWhite : colour;
        }
        coloured = look;
    }
    fillRun(int(width));
    if (int(rowKinds_.size()) != height())
        rowKinds_ = RowKindsOf(height(), !songSeconds_.empty());
    for (int y = 0; y < height(); ++y) {
        const QRgb *const row = rows + std::size_t(rowKinds_[std::size_t(y)]) * width;
        for (int deviceY = device(y); deviceY < device(y + 1) && deviceY < picture_.height(); ++deviceY)
            std::copy(row, row + width, reinterpret_cast<QRgb *>(picture_.scanLine(deviceY)) + left);
    }
}

void OverviewStrip::paintEvent(QPaintEvent *event) {
    if (!PictureIsCurrent())
        DrawPicture();
    QPainter painter(this);
    const QRectF area = event->rect();
    const qreal ratio = picture_.devicePixelRatio();
    painter.drawImage(area, picture_,
                      QRectF(area.x() * ratio, area.y() * ratio, area.width() * ratio, area.height() * ratio));
    const QRect outline = OutlineRect();
    if (outline.isNull()) {
        if (hasFocus())
            DrawFocusRing(painter, rect());
        return;
    }
    painter.fillRect(outline.left(), 0, outline.width(), 1, look::Black);
    painter.fillRect(outline.left(), height() - 1, outline.width(), 1, look::Black);
    painter.fillRect(outline.left(), 0, 1, height(), look::Black);
    painter.fillRect(outline.right(), 0, 1, height(), look::Black);
    if (hasFocus())
        DrawFocusRing(painter, rect());
}

// A press chooses even the visible second, which ends a selection; a drag
// asks only when it reaches another second.
void OverviewStrip::Choose(QPointF position, bool evenTheVisible) {
    const int second = overview_.Scale().SecondAt(static_cast<int>(std::floor(position.x())));
    if (second == visibleSecond_ && !evenTheVisible)
        return;
    if (stretching_)
        emit SelectionStretched(second);
    else
        emit SecondChosen(second);
}

// Qt rounds a widget's own mouse position to whole logical pixels; on a
// scaled screen the pointer may be on the right half of a column and would
// count as the next one. The position in the window is kept exact.
QPointF OverviewStrip::ExactPosition(const QMouseEvent &event) const {
    return event.scenePosition() - QPointF(mapTo(window(), QPoint(0, 0)));
}

bool OverviewStrip::PointerHeld() const { return pointerHeld_ && (QGuiApplication::mouseButtons() & Qt::LeftButton); }

void OverviewStrip::ReachWanted() {
    pointerHeld_ = false;
    const scene::SceneOverview::Change change = overview_.SetReach(wantedReach_);
    if (change.rescaled)
        update(Redrawn(change));
}

void OverviewStrip::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton)
        return;
    stretching_ = event->modifiers() & Qt::ShiftModifier;
    pointerHeld_ = true;
    Choose(ExactPosition(*event), true);
}

void OverviewStrip::mouseMoveEvent(QMouseEvent *event) {
    if (event->buttons() & Qt::LeftButton)
        Choose(ExactPosition(*event), false);
}

// The last move before the release may not have reached the strip.
void OverviewStrip::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton)
        return;
    Choose(ExactPosition(*event), false);
    ReachWanted();
}

// Each key chooses a second as a click does, even the visible one at an end,
// which ends a selection; with Shift it stretches the selection instead.
void OverviewStrip::keyPressEvent(QKeyEvent *event) {
    const int last = LastSecondReached();
    int second = 0;
    switch (event->key()) {
    case Qt::Key_Right:
        second = visibleSecond_ + 1;
        break;
    case Qt::Key_Left:
        second = visibleSecond_ - 1;
        break;
    case Qt::Key_Up:
        second = visibleSecond_ + scene::SecondsPerMinute;
        break;
    case Qt::Key_Down:
        second = visibleSecond_ - scene::SecondsPerMinute;
        break;
    case Qt::Key_Home:
        second = 1;
        break;
    case Qt::Key_End:
        second = last;
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::NoModifier && modifiers != Qt::ShiftModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    second = std::clamp(second, 1, last);
    if (modifiers == Qt::ShiftModifier)
        emit SelectionStretched(second);
    else
        emit SecondChosen(second);
}

void OverviewStrip::focusInEvent(QFocusEvent *) { update(); }

void OverviewStrip::focusOutEvent(QFocusEvent *) { update(); }

bool OverviewStrip::event(QEvent *event) {
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    const auto *help = static_cast<QHelpEvent *>(event);
    const scene::OverviewScale &scale = overview_.Scale();
    const int second = scale.SecondAt(help->pos().x());
    // The tip stays while the pointer is over the same second.
    const QRect columns(scale.FirstColumnOf(second), 0, scale.FirstColumnOf(second + 1) - scale.FirstColumnOf(second),
                        height());
    QToolTip::showText(help->globalPos(), QStringLiteral("Second %1").arg(second), this, columns);
    return true;
}
