#pragma once

#include "scene/FrameBuffer.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace scene {

// What a scene holds, at a glance.
struct OutputSummary {
    int framesOn = 0;     // frames with the switch on, or with a level above 0
    int highestLevel = 0; // outputs 3 and 4 only
};

struct SceneSummary {
    std::vector<int> markedFrames;
    int lastSecondInUse = 0; // as LastSecondInUse tells it
    std::array<OutputSummary, OutputCount> outputs{};
    // Frames that belong to no second and hold anything: 1 to 29, and the
    // frames after the last second.
    std::vector<int> framesOutsideSecondsInUse;
};

SceneSummary Summarize(const FrameBuffer &scene);

// The last second with any byte set, the end-of-scene mark included, looking
// no later than second upTo; 0 if none is. What "in use" means wherever a
// scene is summarised or drawn.
int LastSecondInUse(const FrameBuffer &scene, int upTo = LastSecond);

inline constexpr int SecondsPerMinute = 60;

// The seconds an overview of a scene shows, 1 to this: the last second in use
// rounded up to whole minutes, at least one minute and at most LastSecond.
constexpr int OverviewSpan(int lastSecondInUse) {
    const int minutes = lastSecondInUse <= 0 ? 1 : (lastSecondInUse + SecondsPerMinute - 1) / SecondsPerMinute;
    return minutes * SecondsPerMinute < LastSecond ? minutes * SecondsPerMinute : LastSecond;
}

// Columns first to end - 1 of an overview.
struct ColumnRange {
    int first = 0;
    int end = 0;
    bool Empty() const { return end <= first; }
    int Count() const { return Empty() ? 0 : end - first; }
    friend bool operator==(const ColumnRange &, const ColumnRange &) = default;
};

// How an overview lays seconds 1 to span across a number of columns. Second
// s starts at column (s - 1) x columns / span rounded up, so that every
// column lies in the second SecondAt names; a frame lies in the column where
// it starts, so a column can hold the end of one second and the start of the
// next.
struct OverviewScale {
    int span = SecondsPerMinute;
    int columns = 1;

    int FirstColumnOf(int second) const;
    // The second whose time a column starts in, kept between 1 and span for
    // columns outside the overview.
    int SecondAt(int column) const;
    int ColumnOfFrame(int frame) const;
    // The first frame in a column; the column holds the frames up to the
    // next column's first.
    int FirstFrameOf(int column) const;
    // The columns that hold frames of seconds first to last, as far as the
    // span reaches; empty if first is beyond it.
    ColumnRange ColumnsOfSeconds(int first, int last) const;
    friend bool operator==(const OverviewScale &, const OverviewScale &) = default;
};

// What one column of an overview shows of the frames it holds.
struct OverviewColumn {
    std::uint8_t switches = 0;  // the bits (SwitchMask) of the switch outputs on in any of its frames
    std::uint8_t out3Level = 0; // the highest level in its frames
    std::uint8_t out4Level = 0;
    bool marked = false; // one of its frames is marked as the end of the scene

    bool SwitchOn(int output) const { return (switches & SwitchMask(output)) != 0; }
    int HighestLevel(int output) const { return output == 3 ? out3Level : out4Level; }
    friend bool operator==(const OverviewColumn &, const OverviewColumn &) = default;
};

OverviewColumn SummarizeColumn(const FrameBuffer &scene, const OverviewScale &scale, int column);
// Every column; lastSecondInUse, where the caller knows it (LastSecondInUse),
// spares reading the empty seconds after it.
std::vector<OverviewColumn> SummarizeColumns(const FrameBuffer &scene, const OverviewScale &scale,
                                             int lastSecondInUse = LastSecond);

// Bytes as people read them in a dump: "0c 40 00".
std::string HexBytes(std::span<const std::uint8_t> bytes);

// Where a frame lies, for people, as second:slot: "frame 94 (3:05)" is slot
// 5 of second 3; or "frame 7 (outside any second)".
std::string DescribeFrame(int frame);

// How two scenes differ, grouped by second and output, one line each:
// "second 12, output 3: slots 4-9 level 64 -> 0". Empty when they are equal.
std::vector<std::string> DescribeDifferences(const FrameBuffer &before, const FrameBuffer &after);

} // namespace scene
