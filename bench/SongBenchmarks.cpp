// Opening a song (decoding, loudness per frame, the detection function and
// the beats) against the floor of any such analysis: the same file decoded
// to mono with libsndfile and one real FFT of 1,024 samples every 512 (see
// PairedComparison.h); for reference, also against the DSP library's
// detection function in place of the FFT, the library's share of the
// analysis. The songs are written once, into a folder of their own. The only
// benchmark to include the DSP library, whose headers put the names of std
// at global scope: it includes no Qt header.
#include "PairedComparison.h"
#include "SynthesisedSong.h"
#include "music/Song.h"

#include <benchmark/benchmark.h>
#include <dsp/onsets/DetectionFunction.h>
#include <dsp/transforms/FFT.h>
#include <sndfile.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace paired;

constexpr int SongSeconds = 4 * 60;
constexpr int FloorFrame = 1024;
constexpr int FloorStep = 512;
// Samples read at once, as the reader reads them.
constexpr std::size_t BlockSamples = 1 << 16;

fs::path folder;

std::string SongAt(int rate) { return (folder / ("song-" + std::to_string(rate) + ".wav")).string(); }

void OpenSong(int rate) {
    const music::Song song = music::ReadSong(SongAt(rate));
    if (song.Beats().empty())
        std::abort(); // the figure would not be what it is named
    benchmark::DoNotOptimize(song.Beats().data());
}

// Reads the song's samples with libsndfile, mixed to mono, and hands a frame
// of 1,024 of them to frameDone every 512 samples.
template <typename FrameDone> void DecodeInFrames(int rate, FrameDone frameDone) {
    SF_INFO info{};
    SNDFILE *file = sf_open(SongAt(rate).c_str(), SFM_READ, &info);
    if (!file)
        std::abort();
    const std::size_t channels = std::size_t(info.channels);
    std::vector<float> block(BlockSamples / channels * channels);
    std::vector<double> frame(FloorFrame);
    std::size_t filled = 0;
    sf_count_t got = 0;
    while ((got = sf_readf_float(file, block.data(), sf_count_t(block.size() / channels))) > 0) {
        for (std::size_t at = 0; at < std::size_t(got) * channels; at += channels) {
            float mono = 0;
            for (std::size_t channel = 0; channel < channels; ++channel)
                mono += block[at + channel];
            frame[filled++] = double(mono / float(channels));
            if (filled == frame.size()) {
                frameDone(frame.data());
                std::copy(frame.begin() + FloorStep, frame.end(), frame.begin());
                filled -= FloorStep;
            }
        }
    }
    sf_close(file);
}

// The floor: the two things an analysis cannot do without, the samples read
// and a spectrum at every step.
void DecodeAndTransform(int rate) {
    static FFTReal transform(FloorFrame);
    std::vector<double> real(FloorFrame), imaginary(FloorFrame);
    double sum = 0;
    DecodeInFrames(rate, [&](const double *frame) {
        transform.forward(frame, real.data(), imaginary.data());
        sum += real[1];
    });
    benchmark::DoNotOptimize(sum);
}

// For reference: the DSP library's detection function alone, as the reader
// sets it up at 44.1 kHz, in place of the FFT.
void DecodeAndDetect(int rate) {
    DFConfig config{};
    config.stepSize = FloorStep;
    config.frameLength = FloorFrame;
    config.DFType = DF_COMPLEXSD;
    config.dbRise = 3;
    config.whiteningRelaxCoeff = -1;
    config.whiteningFloor = -1;
    DetectionFunction function(config);
    double sum = 0;
    DecodeInFrames(rate, [&](const double *frame) { sum += function.processTimeDomain(frame); });
    benchmark::DoNotOptimize(sum);
}

} // namespace

int main(int argc, char *argv[]) {
    benchmark::Initialize(&argc, argv);
    std::string pattern = (fs::temp_directory_path() / "song-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return 1;
    folder = pattern;
    for (const int rate : {44'100, 48'000})
        songbench::WriteSong(SongAt(rate), rate, 2, SongSeconds);

    // Nine iterations of a second or two give steady medians, where Google
    // Benchmark's growing trial runs would take minutes.
    std::vector<Comparison> comparisons = {
        {"open a 4-minute song", "decode + FFT 1024/512", [] { OpenSong(44'100); }, [] { DecodeAndTransform(44'100); },
         2.0},
        {"open it at 48 kHz", "decode + FFT 1024/512", [] { OpenSong(48'000); }, [] { DecodeAndTransform(48'000); },
         2.0},
        {"open a 4-minute song", "decode + qm-dsp's DF", [] { OpenSong(44'100); }, [] { DecodeAndDetect(44'100); }, 0},
    };
    RegisterComparisons(comparisons, 9);
    benchmark::RunSpecifiedBenchmarks();
    ReportComparisons(comparisons);
    std::printf("(4-minute 16-bit stereo WAV files written by the benchmark)\n");
    fs::remove_all(folder);
    benchmark::Shutdown();
    return missed == 0 ? 0 : 1;
}
