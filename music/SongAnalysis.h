#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace music {

// What the analysis keeps of a song, a value for each step: the detection
// function the tempo tracker reads, and the onset strength that onsets are
// picked from.
struct Detection {
    std::vector<double> values;
    std::vector<double> onsetStrength;
};

// The song's detection function (complex spectral difference) and onset
// strength (spectral flux of log magnitudes), made as the mono samples
// stream in, and the beats a tempo tracker finds in the former. Value i
// describes the audio around sample i x Step(): the analysis frames are
// centred there. The DSP library stays behind this header.
class DetectionStream final {
public:
    explicit DetectionStream(int sampleRate);
    DetectionStream(const DetectionStream &) = delete;
    DetectionStream &operator=(const DetectionStream &) = delete;
    ~DetectionStream();

    // Samples between two values: about 11.6 ms, 512 at 44.1 kHz.
    int Step() const { return step_; }

    void Push(const float *mono, std::size_t count);
    // The values so far and those of the last samples, padded with silence
    // until every sample has passed the middle of a frame.
    Detection Finish();

private:
    struct Analyser;
    void Analyse();

    int step_;
    // The last 4 x step_ samples: the onset strength's frame, the middle
    // half of it the detection function's.
    std::vector<double> frame_;
    std::size_t filled_;
    std::size_t taken_ = 0; // samples pushed so far
    Detection detection_;
    std::unique_ptr<Analyser> analyser_;
};

// Beat positions in steps of the detection function (fractions possible), in
// order; none when the function is too short to hold a tempo.
std::vector<double> BeatSteps(const std::vector<double> &detection, int sampleRate, int step);

} // namespace music
