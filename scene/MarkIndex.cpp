/*
 * Keeps timing marks in the order they came and derives sorted lookup lists from them.
 * Construction and Shift both end in Index, which rebuilds every list, so the lists match the
 * marks whenever a query runs. The queries are binary searches over the sorted frames, using each
 * second's first and last frame as bounds.
 */
#include "MarkIndex.h"

#include <algorithm>

namespace scene {

MarkIndex::MarkIndex(std::vector<TimingMark> marks) : marks_(std::move(marks)) { Index(); }

// Marks outside the seconds stay in marks_, so a later shift can bring them back in.
void MarkIndex::Shift(std::int64_t frames) {
    ShiftTimingMarks(marks_, frames);
    Index();
}

void MarkIndex::Index() {
    frames_.clear();
    frames_.reserve(marks_.size());
    for (const TimingMark &mark : marks_)
        if (IsFrameOfASecond(mark.frame))
            frames_.push_back(int(mark.frame));
    // Counted before duplicates go: marks at frames 10, 45 and 45 leave one outside, not two.
    outside_ = marks_.size() - frames_.size();
    std::sort(frames_.begin(), frames_.end());
    frames_.erase(std::unique(frames_.begin(), frames_.end()), frames_.end());

    namedBy_.assign(frames_.size(), marks_.size());
    for (std::size_t mark = 0; mark < marks_.size(); ++mark)
        if (!marks_[mark].label.empty() && IsFrameOfASecond(marks_[mark].frame)) {
            // Finds the exact frame, since the same test put it into the list above.
            const auto frame = std::lower_bound(frames_.begin(), frames_.end(), int(marks_[mark].frame));
            std::size_t &namer = namedBy_[std::size_t(frame - frames_.begin())];
            // Only the first labelled mark claims the frame; later labels on it are passed over.
            if (namer == marks_.size())
                namer = mark;
        }

    seconds_.clear();
    // The frames are sorted, so comparing with the last second suffices: 45, 59 and 60 give
    // seconds 1 and 2.
    for (const int frame : frames_)
        if (seconds_.empty() || seconds_.back() != SecondOf(frame))
            seconds_.push_back(SecondOf(frame));
}

std::string_view MarkIndex::NameAt(std::size_t place) const {
    const std::size_t namer = namedBy_[place];
    return namer == marks_.size() ? std::string_view() : std::string_view(marks_[namer].label);
}

// With frames 45, 60, 75 and 90, second 2 spans 60 to 89 and gives {1, 3}; a second without marks
// gives two equal places.
std::pair<std::size_t, std::size_t> MarkIndex::PlacesOfSecond(int second) const {
    const auto first = std::lower_bound(frames_.begin(), frames_.end(), FrameOf(second, 1));
    const auto end = std::lower_bound(first, frames_.end(), FrameOf(second + 1, 1));
    return {std::size_t(first - frames_.begin()), std::size_t(end - frames_.begin())};
}

std::size_t MarkIndex::FramesInSeconds(int firstSecond, int lastSecond) const {
    const auto first = std::lower_bound(frames_.begin(), frames_.end(), FrameOf(firstSecond, 1));
    // Searching from first onwards makes the count 0 when lastSecond lies before firstSecond.
    const auto end = std::lower_bound(first, frames_.end(), FrameOf(lastSecond + 1, 1));
    return std::size_t(end - first);
}

std::string NoMarksText(int firstSecond, int lastSecond) {
    const std::string seconds = firstSecond == lastSecond ? "in second " + std::to_string(firstSecond)
                                                          : "between seconds " + std::to_string(firstSecond) + " and " +
                                                                std::to_string(lastSecond);
    return "No timing marks " + seconds + "; the scene is unchanged.";
}

int MarkIndex::SecondAfter(int second) const {
    const auto next = std::upper_bound(frames_.begin(), frames_.end(), FrameOf(second, SlotsPerSecond));
    return next == frames_.end() ? 0 : SecondOf(*next);
}

int MarkIndex::SecondBefore(int second) const {
    const auto after = std::lower_bound(frames_.begin(), frames_.end(), FrameOf(second, 1));
    // At begin no earlier frame exists, so the step back must not be taken.
    return after == frames_.begin() ? 0 : SecondOf(*std::prev(after));
}

} // namespace scene
