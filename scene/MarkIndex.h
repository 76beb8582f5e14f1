#pragma once

#include "scene/TimingMarks.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace scene {

// How a mark's time becomes a frame, in the words the window and scenetool
// both show, in two lines.
inline constexpr std::string_view FrameRule =
    "A mark falls on the frame that plays at its time: the time x 30, rounded half away from zero, + 1.\n"
    "Frame 30 x S + K - 1 is slot K of second S, from second 1 to 1455.";

// What a pulse says when none of its seconds holds a mark: "No timing marks
// between seconds 5 and 8; the scene is unchanged." ("in second 5" for one).
std::string NoMarksText(int firstSecond, int lastSecond);

// The timing marks in use, as everything that follows them reads them: the
// frames of the seconds that hold one, each once and in order, the name each
// is known by, the seconds that hold one, and how many lie outside the
// seconds, where nothing uses them.
class MarkIndex final {
public:
    MarkIndex() = default;
    explicit MarkIndex(std::vector<TimingMark> marks);

    // In the order they were read.
    const std::vector<TimingMark> &Marks() const { return marks_; }
    std::size_t OutsideCount() const { return outside_; }

    const std::vector<int> &Frames() const { return frames_; }
    // The name of the frame at this place of Frames(): the label of the first
    // of its marks, in the order they were read, that has one; empty for none.
    std::string_view NameAt(std::size_t place) const;
    // Once each, in order.
    const std::vector<int> &Seconds() const { return seconds_; }

    // The places in Frames() of the frames of a second: [first, end).
    std::pair<std::size_t, std::size_t> PlacesOfSecond(int second) const;
    // How many frames of these seconds hold a mark.
    std::size_t FramesInSeconds(int firstSecond, int lastSecond) const;
    // The first second after, or the last before, this one that holds a
    // mark; 0 for none.
    int SecondAfter(int second) const;
    int SecondBefore(int second) const;

    // Every mark moved by frames, which may take them out of or into the seconds.
    void Shift(std::int64_t frames);

private:
    void Index();

    std::vector<TimingMark> marks_;
    std::size_t outside_ = 0;
    std::vector<int> frames_;
    // For each frame, the place in marks_ of the mark that names it, or
    // marks_.size() for none.
    std::vector<std::size_t> namedBy_;
    std::vector<int> seconds_;
};

} // namespace scene
