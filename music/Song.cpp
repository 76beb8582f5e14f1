#include "music/Song.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace music {

namespace {

// How far the analysis lags the audio: measured with clicks at known times,
// whose detection peaks come this much after the value that a frame centred
// on the click would take.
constexpr double DetectionLatencySteps = 0.65;
// The onset strength peaks as a sound enters its longer frame, before the
// frame is centred on it: this much, in steps, after the peak lie the
// clicks of the music tests (at 8 to 96 kHz, within 3 ms) and the notes of
// rendered drums, bass and piano (within 20 ms), whose softer attacks peak
// later.
constexpr double OnsetLeadSteps = 0.95;

constexpr std::size_t BeatsPerInterval = 8;

// Onsets: a peak must be the largest value this many values either side...
constexpr int PeakNeighbours = 2;
// ...and stand out from the median of the values around it, this many either
// side (about a quarter of a second at 11.6 ms a value)...
constexpr int MedianNeighbours = 11;
// ...by a factor and above a floor, both shrinking as the sensitivity rises.
constexpr double LargestMedianFactor = 2.2;
constexpr double LargestFloor = 0.5;   // of the song's mean detection value
constexpr double SmallestFloor = 1e-4; // at the highest sensitivity

double Median(std::vector<double> values) {
    const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// Indices of the values that are the largest around them, the first of
// equals.
std::vector<std::size_t> PeaksOf(const std::vector<double> &values) {
    std::vector<std::size_t> peaks;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i] <= 0)
            continue;
        const std::size_t first = i >= PeakNeighbours ? i - PeakNeighbours : 0;
        const std::size_t last = std::min(values.size() - 1, i + PeakNeighbours);
        bool largest = true;
        for (std::size_t j = first; j <= last && largest; ++j)
            largest = j < i ? values[j] < values[i] : values[j] <= values[i];
        if (largest)
            peaks.push_back(i);
    }
    return peaks;
}

// Where the top of a parabola through the peak and its neighbours lies,
// from -1/2 to 1/2 of a step from the peak.
double PeakOffset(const std::vector<double> &values, std::size_t peak) {
    if (peak == 0 || peak + 1 == values.size())
        return 0;
    const double before = values[peak - 1];
    const double after = values[peak + 1];
    const double curvature = before - 2 * values[peak] + after;
    return curvature < 0 ? std::clamp(0.5 * (before - after) / curvature, -0.5, 0.5) : 0;
}

} // namespace

int Song::LastSecond() const { return std::clamp(LastFrame() / scene::SlotsPerSecond, 1, scene::LastSecond); }

// Beats fall on steps of the detection function, 11.6 ms apart: intervals
// each spanning a few beats keep that from moving the tempo by a beat a
// minute.
int Song::BeatsPerMinute() const {
    if (beats_.size() < 2)
        return 0;
    const std::size_t span = std::min<std::size_t>(BeatsPerInterval, beats_.size() - 1);
    std::vector<double> intervals;
    for (std::size_t i = span; i < beats_.size(); ++i)
        intervals.push_back((beats_[i] - beats_[i - span]) / double(span));
    return int(std::lround(60.0 / Median(intervals)));
}

double Song::TimeOfValue(double index) const { return (index - DetectionLatencySteps) * detectionStep_; }

// The threshold falls at every value as the sensitivity rises, so the peaks
// above it only gain members; taking them earliest first, each at least the
// gap after the last one taken, keeps as many as any choice could, so a
// higher sensitivity never finds fewer onsets.
std::vector<double> Song::Onsets(int sensitivity, int shortestGapFrames) const {
    if (sensitivity < LowestSensitivity || sensitivity > HighestSensitivity)
        throw std::out_of_range("sensitivity " + std::to_string(sensitivity));
    if (shortestGapFrames < ShortestGapFrames || shortestGapFrames > LongestGapFrames)
        throw std::out_of_range("gap of " + std::to_string(shortestGapFrames) + " frames");
    if (onsetStrength_.empty())
        return {};
    const double strictness = double(HighestSensitivity - sensitivity) / (HighestSensitivity - LowestSensitivity);
    const double factor = 1 + (LargestMedianFactor - 1) * strictness;
    double mean = 0;
    for (const double value : onsetStrength_)
        mean += value;
    mean /= double(onsetStrength_.size());
    const double floor = mean * (SmallestFloor + (LargestFloor - SmallestFloor) * strictness * strictness);

    // Compared in whole microseconds, as the onsets are given, so that two
    // exactly the gap apart are never taken for closer.
    std::vector<std::int64_t> onsets;
    std::vector<double> around;
    for (const std::size_t peak : PeaksOf(onsetStrength_)) {
        const double index = double(peak) + PeakOffset(onsetStrength_, peak);
        const std::int64_t time = std::llround((index + OnsetLeadSteps) * detectionStep_ * 1e6);
        if (!onsets.empty() && (time - onsets.back()) * scene::SlotsPerSecond < shortestGapFrames * 1'000'000LL)
            continue;
        const std::size_t first = peak >= MedianNeighbours ? peak - MedianNeighbours : 0;
        const std::size_t end = std::min(onsetStrength_.size(), peak + MedianNeighbours + 1);
        around.assign(onsetStrength_.begin() + std::ptrdiff_t(first), onsetStrength_.begin() + std::ptrdiff_t(end));
        if (onsetStrength_[peak] > factor * Median(around) + floor)
            onsets.push_back(time);
    }
    std::vector<double> seconds;
    seconds.reserve(onsets.size());
    for (const std::int64_t time : onsets)
        seconds.push_back(double(time) / 1e6);
    return seconds;
}

std::vector<scene::TimingMark> MarksAt(const std::vector<double> &times, const std::string &prefix) {
    std::vector<scene::TimingMark> marks;
    marks.reserve(times.size());
    for (std::size_t i = 0; i < times.size(); ++i) {
        scene::TimingMark mark{scene::TimeOfMicroseconds(std::llround(times[i] * 1e6)), 0,
                               prefix + " " + std::to_string(i + 1)};
        scene::FrameOfTime(mark.time, mark.frame);
        marks.push_back(std::move(mark));
    }
    return marks;
}

} // namespace music
