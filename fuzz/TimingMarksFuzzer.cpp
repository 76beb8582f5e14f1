// Reads arbitrary text as an audio editor's label file: it must give marks or
// a TimingMarksError naming the file, never crash, hang or throw anything
// else. Each mark must sit on the frame its own time gives, however many
// zeros follow it, keep a label no longer than allowed and cut on a whole
// character, and come back the same when written out again as a label file.
#include "scene/TimingMarks.h"

#include "scene/MarkIndex.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

const std::string Name = "fuzz.txt";

void Check(bool condition, const char *what) {
    if (!condition) {
        std::fprintf(stderr, "timing marks broken: %s\n", what);
        std::abort();
    }
}

// Whether every character is a lead byte followed by as many continuation
// bytes as it announces; overlong forms pass, as they survive a cut alike.
bool IsWholeUtf8(std::string_view text) {
    std::size_t following = 0;
    for (const char character : text) {
        const auto byte = static_cast<unsigned char>(character);
        if (following > 0) {
            if ((byte & 0xC0) != 0x80)
                return false;
            --following;
        } else if (byte >= 0xF8 || (byte & 0xC0) == 0x80) {
            return false;
        } else {
            following = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC0 ? 1 : 0;
        }
    }
    return following == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    std::vector<scene::TimingMark> marks;
    try {
        marks = scene::ParseTimingMarks(text, Name);
    } catch (const scene::TimingMarksError &error) {
        Check(std::string_view(error.what()).find(Name) != std::string_view::npos, "a refusal names the file");
        return 0;
    }
    Check(!marks.empty() && marks.size() <= scene::MostTimingMarks, "the number of marks");

    const bool wholeText = IsWholeUtf8(text);
    std::string written;
    for (const scene::TimingMark &mark : marks) {
        Check(mark.label.size() <= scene::LongestMarkLabel, "a label's length");
        Check(!wholeText || IsWholeUtf8(mark.label), "a label cut inside a character");
        Check(mark.label.find_first_of("\r\n") == std::string::npos, "a label reaching into the next line");
        std::int64_t frame = 0;
        Check(scene::FrameOfTime(mark.time, frame), "a mark's time reads as a time");
        Check(frame == mark.frame, "a mark's frame is its time's frame");
        Check(mark.time.find(',') == std::string::npos, "a time keeps a decimal comma");
        // Zeros after the last digit change no value, however many there are.
        std::string padded = mark.time;
        if (padded.find('.') == std::string::npos)
            padded += '.';
        padded.append(20, '0');
        Check(scene::FrameOfTime(padded, frame) && frame == mark.frame, "trailing zeros move a mark");
        written += mark.time + '\t' + mark.time + '\t' + mark.label + '\n';
    }

    const std::vector<scene::TimingMark> again = scene::ParseTimingMarks(written, Name);
    Check(again.size() == marks.size(), "the marks written out give as many marks");
    for (std::size_t i = 0; i < marks.size(); ++i)
        Check(again[i].time == marks[i].time && again[i].frame == marks[i].frame && again[i].label == marks[i].label,
              "a mark written out comes back the same");

    // As a label file written from the marks, moved a few frames, each comes
    // back on its frame with its label, unless one was moved past the nine
    // digits of seconds that a label file holds.
    std::vector<scene::TimingMark> moved = marks;
    scene::ShiftTimingMarks(moved, std::int64_t(size % 61) - 30);
    constexpr std::int64_t FarthestReadFrame = 999'999'999LL * scene::SlotsPerSecond;
    if (std::any_of(moved.begin(), moved.end(), [](const scene::TimingMark &mark) {
            return mark.frame > FarthestReadFrame || mark.frame < -FarthestReadFrame;
        }))
        return 0;
    const std::vector<scene::TimingMark> fromLabels = scene::ParseTimingMarks(scene::LabelFileText(moved), Name);
    std::vector<std::pair<std::int64_t, std::string>> expected, found;
    for (const scene::TimingMark &mark : moved)
        expected.emplace_back(mark.frame, mark.label);
    std::stable_sort(expected.begin(), expected.end(),
                     [](const auto &one, const auto &other) { return one.first < other.first; });
    for (const scene::TimingMark &mark : fromLabels)
        found.emplace_back(mark.frame, mark.label);
    Check(found == expected, "marks written as label text come back elsewhere");

    const scene::MarkIndex index(marks);
    const std::vector<int> &frames = index.Frames();
    for (std::size_t i = 0; i < frames.size(); ++i) {
        Check(scene::IsFrameOfASecond(frames[i]), "a marked frame outside the seconds");
        Check(i == 0 || frames[i - 1] < frames[i], "marked frames in order, once each");
    }
    return 0;
}
