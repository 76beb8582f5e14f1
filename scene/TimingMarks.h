#pragma once

#include "scene/FrameBuffer.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace scene {

// Timing marks: moments of the music that a show follows, read from the
// label text that audio editors export, one label a line:
//   start [end [label]]
// separated by one tab, or by runs of spaces on a line without a tab.
// Marks belong to the music, not to the scene: nothing here touches one.

inline constexpr std::size_t LargestLabelFile = 32u << 20;
inline constexpr std::size_t MostTimingMarks = 100'000;
inline constexpr std::size_t LongestMarkLabel = 1'000;

struct TimingMark {
    // The start time as written, with a decimal point: "12.500000".
    std::string time;
    // The frame that plays at the start time: the time x 30, rounded to the
    // nearest integer with halves away from zero, + 1, on the decimal value
    // as written. It may lie outside the frames of any second, or below 1.
    std::int64_t frame = 0;
    std::string label; // UTF-8, at most LongestMarkLabel bytes
};

// A label file that is not one: the message names the file and the line.
class TimingMarksError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The marks of a label file's text in the file's order; name is how the
// messages call the file. Throws TimingMarksError for a bad line, a text
// larger than LargestLabelFile, more than MostTimingMarks marks or none.
std::vector<TimingMark> ParseTimingMarks(std::string_view text, const std::string &name);

// The marks of a label file, opened as Load opens a scene; name is how the
// messages call the file. Reads no further than one byte past LargestLabelFile. Throws SceneFileError when
// the file cannot be read, TimingMarksError when it is no label file.
std::vector<TimingMark> ReadTimingMarksFile(const std::string &path, const std::string &name);

// The frame of a time written as label files write it; false when the text
// is no such time.
bool FrameOfTime(std::string_view time, std::int64_t &frame);

// A time as label files write it, with six decimals: 12345678 gives
// "12.345678", -1 gives "-0.000001".
std::string TimeOfMicroseconds(std::int64_t microseconds);

// The marks as a label file, one line a mark in the order of their frames
// (marks on one frame as given), also those outside the seconds:
// "start<TAB>start<TAB>label<LF>". The start is the mark's time moved by the
// frames it was shifted, to six decimals, or the start of its frame where
// that time would fall on another; either way ParseTimingMarks gives the
// marks back on their frames. A line end in a label, which no parsed mark
// holds, would start a new line, so it is written as a space. A mark moved
// beyond 999,999,999 s, more than a label file holds, is written but not
// read back.
std::string LabelFileText(const std::vector<TimingMark> &marks);

// The marks moved by frames, which may take them out of or into the seconds.
void ShiftTimingMarks(std::vector<TimingMark> &marks, std::int64_t frames);

// Whether a frame belongs to a second from 1 to LastSecond.
bool IsFrameOfASecond(std::int64_t frame);

// What Pulse at Timing Marks does.
struct PulseSettings {
    std::vector<int> outputs; // 1 to 8, each once, in the order of the chase
    int frames = 3;           // 1 to SlotsPerSecond
    int level = 127;          // 1 to 127, for outputs 3 and 4
    int every = 1;            // 1 to 16: every mark, every second mark, ...
    int firstSecond = 1;
    int lastSecond = LastSecond;
};

inline constexpr int MostPulseFrames = SlotsPerSecond;
inline constexpr int HighestPulseLevel = 127;
inline constexpr int LongestPulseStride = 16;

// Counting the marked frames (a MarkIndex's Frames) within the seconds, it
// takes the first and then every every-th; at the i-th one taken it switches
// output i mod n of the list on (outputs 3 and 4: to the level) for the
// frames from the mark on, ending with the last second. Nothing is switched
// off and no end-of-scene bit changes. Bad settings throw std::out_of_range
// and change nothing.
void PulseAtMarks(FrameBuffer &scene, const std::vector<int> &markedFrames, const PulseSettings &settings);

// The outputs of a pulse as people type them: "1" or "1, 2, 5"; empty when
// the text is no such list.
std::vector<int> PulseOutputsFromText(std::string_view text);

} // namespace scene
