// The one file that includes the DSP library: its headers put names of std
// at global scope, which must reach no other file.
#include "music/SongAnalysis.h"

#include <dsp/onsets/DetectionFunction.h>
#include <dsp/tempotracking/TempoTrackV2.h>
#include <dsp/transforms/FFT.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace music {

namespace {

// The tempo tracker's windows count detection values, tuned for 512 samples
// at 44.1 kHz: other rates keep the step's length in time, near enough.
constexpr double StepSeconds = 512.0 / 44100.0;
// The frame must be even and the FFT needs a few points.
constexpr int ShortestStep = 2;

bool HasOnlySmallFactors(int number) {
    for (const int factor : {2, 3, 5})
        while (number % factor == 0)
            number /= factor;
    return number == 1;
}

// The FFT of a frame whose length has a large prime factor costs as many
// operations as the square of that factor: 557 samples, the step of exactly
// 11.6 ms at 48 kHz, made the analysis ten times slower than at 44.1 kHz.
// The step is the nearest length of factors 2, 3 and 5 instead, at most
// a few per cent off in time.
int StepOf(int sampleRate) {
    const double exact = std::max(double(ShortestStep), sampleRate * StepSeconds);
    int below = std::max(ShortestStep, int(std::floor(exact)));
    while (below > ShortestStep && !HasOnlySmallFactors(below))
        --below;
    int above = std::max(ShortestStep, int(std::ceil(exact)));
    while (!HasOnlySmallFactors(above))
        ++above;
    return exact - below <= above - exact ? below : above;
}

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

// Log magnitudes weigh a soft note's start as much as a loud one's, where a
// hi-hat between the beats barely moves the spectrum's linear sum. Below
// 1/Compression of full scale, about the noise of 16-bit samples, nothing
// counts: a song's hiss rising out of the silence before it is no onset.
constexpr double Compression = 5e4;
// The bins hold natural logs of their power, log(max(1, (Compression |X|)^2)),
// twice the natural log of the compressed magnitude, and the rise is scaled
// once a frame to the log10 of magnitudes it is defined in: a hypot and a
// log10 for every bin took a quarter of reading a song, this a fifth of that.
constexpr double CompressionSquared = Compression * Compression;
constexpr double LogPowerToLog10 = 0.5 / std::numbers::ln10;

} // namespace

// The onset strength of a frame is how much the log magnitudes rose from the
// frame before, each bin against the largest of its neighbours there, so
// that a tone that glides by a bin does not count as a new one. Its frame
// is twice the detection function's (46 ms): a finer spectrum keeps a soft
// note apart from the sounds it starts over.
struct DetectionStream::Analyser {
    explicit Analyser(int step)
        : function(ConfigOf(step)), transform(4 * step), window(std::size_t(4 * step)), windowed(window.size()),
          real(window.size()), imaginary(window.size()), before(window.size() / 2 + 1, 0.0), now(before.size()) {
        // Hann, scaled so that a full-scale sine's bin is 1.
        const double pi = std::acos(-1.0);
        for (std::size_t n = 0; n < window.size(); ++n)
            window[n] = 2 * (1 - std::cos(2 * pi * double(n) / double(window.size()))) / double(window.size());
    }

    double OnsetStrength(const double *frame) {
        for (std::size_t n = 0; n < window.size(); ++n)
            windowed[n] = frame[n] * window[n];
        transform.forward(windowed.data(), real.data(), imaginary.data());
        for (std::size_t bin = 0; bin < now.size(); ++bin) {
            const double power = real[bin] * real[bin] + imaginary[bin] * imaginary[bin];
            now[bin] = std::log(std::max(1.0, CompressionSquared * power));
        }
        double rise = 0;
        for (std::size_t bin = 0; bin < now.size(); ++bin) {
            const double lower = bin > 0 ? before[bin - 1] : before[bin];
            const double higher = bin + 1 < before.size() ? before[bin + 1] : before[bin];
            rise += std::max(0.0, now[bin] - std::max({lower, before[bin], higher}));
        }
        std::swap(before, now);
        return rise * LogPowerToLog10;
    }

    DetectionFunction function;
    FFTReal transform;
    std::vector<double> window, windowed, real, imaginary;
    std::vector<double> before, now; // log magnitudes of the last frame and this one
};

// The first frame is centred on the first sample: its first half is silence.
DetectionStream::DetectionStream(int sampleRate)
    : step_(StepOf(sampleRate)), frame_(std::size_t(4 * step_), 0.0), filled_(std::size_t(2 * step_)),
      analyser_(std::make_unique<Analyser>(step_)) {}

DetectionStream::~DetectionStream() = default;

void DetectionStream::Push(const float *mono, std::size_t count) {
    while (count > 0) {
        const std::size_t taken = std::min(count, frame_.size() - filled_);
        std::copy(mono, mono + taken, frame_.begin() + std::ptrdiff_t(filled_));
        filled_ += taken;
        taken_ += taken;
        mono += taken;
        count -= taken;
        if (filled_ == frame_.size())
            Analyse();
    }
}

void DetectionStream::Analyse() {
    const double value = analyser_->function.processTimeDomain(frame_.data() + step_);
    detection_.values.push_back(std::isfinite(value) ? value : 0);
    const double strength = analyser_->OnsetStrength(frame_.data());
    detection_.onsetStrength.push_back(std::isfinite(strength) ? strength : 0);
    std::copy(frame_.begin() + step_, frame_.end(), frame_.begin());
    filled_ = std::size_t(3 * step_);
}

Detection DetectionStream::Finish() {
    // Samples wait in the frame's second half; silence moves them past its
    // middle, up to the first value centred on or after the last sample.
    const std::size_t step = std::size_t(step_);
    const std::size_t values = (taken_ + step - 1) / step + 1;
    const std::vector<float> silence(frame_.size(), 0.0f);
    while (detection_.values.size() < values)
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
