// The one file that includes the DSP library: its headers put names of std
// at global scope, which must reach no other file.
#include "music/SongAnalysis.h"

#include <dsp/onsets/DetectionFunction.h>
#include <dsp/tempotracking/TempoTrackV2.h>

#include <algorithm>
#include <cmath>

namespace music {

namespace {

// The tempo tracker's windows count detection values, tuned for 512 samples
// at 44.1 kHz: other rates keep the step's length in time.
constexpr double StepSeconds = 512.0 / 44100.0;
// The frame must be even and the FFT needs a few points.
constexpr int ShortestStep = 2;

int StepOf(int sampleRate) { return std::max(ShortestStep, int(std::lround(sampleRate * StepSeconds))); }

DFConfig ConfigOf(int step) {
    DFConfig config{};
    config.stepSize = unsigned(step);
    config.frameLength = unsigned(2 * step);
    config.DFType = DF_COMPLEXSD;
    config.dbRise = 3;
    config.adaptiveWhitening = false;
    config.whiteningRelaxCoeff = -1;
    config.whiteningFloor = -1;
    return config;
}

// The tracker looks at 512 values (about 6 s) at a time; a shorter function
// holds no tempo it could find.
constexpr std::size_t ShortestTrackedFunction = 512;

} // namespace

struct DetectionStream::Analyser {
    explicit Analyser(int step) : function(ConfigOf(step)) {}
    DetectionFunction function;
};

// The first frame is centred on the first sample: its first half is silence.
DetectionStream::DetectionStream(int sampleRate)
    : step_(StepOf(sampleRate)), frame_(std::size_t(2 * step_), 0.0), filled_(std::size_t(step_)),
      analyser_(std::make_unique<Analyser>(step_)) {}

DetectionStream::~DetectionStream() = default;

void DetectionStream::Push(const float *mono, std::size_t count) {
    while (count > 0) {
        const std::size_t taken = std::min(count, frame_.size() - filled_);
        std::copy(mono, mono + taken, frame_.begin() + std::ptrdiff_t(filled_));
        filled_ += taken;
        mono += taken;
        count -= taken;
        if (filled_ == frame_.size())
            Analyse();
    }
}

void DetectionStream::Analyse() {
    const double value = analyser_->function.processTimeDomain(frame_.data());
    detection_.values.push_back(std::isfinite(value) ? value : 0);
    double squares = 0;
    for (const double sample : frame_)
        squares += sample * sample;
    detection_.power.push_back(float(squares / double(frame_.size())));
    std::copy(frame_.begin() + step_, frame_.end(), frame_.begin());
    filled_ = std::size_t(step_);
}

Detection DetectionStream::Finish() {
    // Samples wait in the frame's second half; two frames of silence move
    // them past its middle.
    const std::size_t pending = filled_ - std::size_t(step_);
    const std::vector<float> silence(std::size_t(step_), 0.0f);
    for (int frame = 0; frame < (pending > 0 ? 2 : 1); ++frame)
        Push(silence.data(), frame_.size() - filled_);
    return std::move(detection_);
}

std::vector<double> BeatSteps(const std::vector<double> &detection, int sampleRate, int step) {
    if (detection.size() < ShortestTrackedFunction)
        return {};
    TempoTrackV2 tracker{float(sampleRate), std::size_t(step)};
    // The tracker writes one period for each value without growing the vector.
    std::vector<double> periods(detection.size());
    std::vector<double> tempi;
    tracker.calculateBeatPeriod(detection, periods, tempi);
    std::vector<double> beats;
    tracker.calculateBeats(detection, periods, beats);
    return beats;
}

} // namespace music
