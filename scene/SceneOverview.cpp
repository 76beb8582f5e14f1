#include "SceneOverview.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace scene {

namespace {

constexpr int FrameAtByte(std::size_t offset) { return static_cast<int>(offset / sizeof(FrameRecord)) + 1; }

// The first and the last frame of any second in which two scenes differ, or
// {0, 0} when their seconds are equal. Equal stretches are passed over in
// blocks, which memcmp reads many bytes at a time: most changes are small,
// and the whole scene is compared on every step from second to second.
std::pair<int, int> DifferingFrames(const FrameBuffer &before, const FrameBuffer &after) {
    const std::uint8_t *a = before.Bytes().data();
    const std::uint8_t *b = after.Bytes().data();
    std::size_t begin = OffsetOfSecond(1);
    std::size_t end = OffsetOfSecond(LastSecond + 1);
    if (std::memcmp(a + begin, b + begin, end - begin) == 0)
        return {0, 0};
    constexpr std::size_t block = 1024;
    while (end - begin > block && std::memcmp(a + begin, b + begin, block) == 0)
        begin += block;
    while (a[begin] == b[begin])
        ++begin;
    while (end - begin > block && std::memcmp(a + end - block, b + end - block, block) == 0)
        end -= block;
    while (a[end - 1] == b[end - 1])
        --end;
    return {FrameAtByte(begin), FrameAtByte(end - 1)};
}

} // namespace

SceneOverview::SceneOverview(int columns)
    : scale_{OverviewSpan(0), columns}, columns_(static_cast<std::size_t>(columns)) {}

SceneOverview::Change SceneOverview::Show(const FrameBuffer &scene) {
    const auto [first, last] = DifferingFrames(scene_, scene);
    if (first == 0)
        return {};
    std::copy(&scene.Frame(first), &scene.Frame(last) + 1, &scene_.Frame(first));
    return Summarize(SecondOf(first), SecondOf(last));
}

SceneOverview::Change SceneOverview::ShowSecond(int second, std::span<const FrameRecord, SlotsPerSecond> frames) {
    FrameRecord *shown = &scene_.Frame(FrameOf(second, 1));
    if (std::memcmp(shown, frames.data(), frames.size_bytes()) == 0)
        return {};
    std::copy(frames.begin(), frames.end(), shown);
    return Summarize(second, second);
}

SceneOverview::Change SceneOverview::SetColumns(int columns) {
    scale_.columns = columns;
    columns_ = SummarizeColumns(scene_, scale_, lastSecondInUse_);
    return {{0, columns}, true};
}

SceneOverview::Change SceneOverview::SetReach(int second) {
    reach_ = second;
    return Rescale() ? Change{{0, scale_.columns}, true} : Change{};
}

bool SceneOverview::Rescale() {
    const int span = OverviewSpan(std::max(lastSecondInUse_, reach_));
    if (span == scale_.span)
        return false;
    scale_.span = span;
    columns_ = SummarizeColumns(scene_, scale_, lastSecondInUse_);
    return true;
}

SceneOverview::Change SceneOverview::Summarize(int firstSecond, int lastSecond) {
    // Seconds after lastSecond did not change, so only a change that reaches
    // the last second in use can move it.
    if (lastSecond >= lastSecondInUse_)
        lastSecondInUse_ = LastSecondInUse(scene_, lastSecond);
    if (Rescale())
        return {{0, scale_.columns}, true};
    const ColumnRange reached = scale_.ColumnsOfSeconds(firstSecond, lastSecond);
    ColumnRange changed;
    for (int column = reached.first; column < reached.end; ++column) {
        const OverviewColumn summary = SummarizeColumn(scene_, scale_, column);
        OverviewColumn &shown = columns_[static_cast<std::size_t>(column)];
        if (summary == shown)
            continue;
        shown = summary;
        if (changed.Empty())
            changed.first = column;
        changed.end = column + 1;
    }
    return {changed, false};
}

} // namespace scene
