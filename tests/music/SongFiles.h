/*
 * Makes the song files the music tests read: a signal is computed as interleaved floats, encoded
 * to a path inside a temporary folder, and can be read back as raw bytes to be cut or damaged. The
 * folder object owns everything in it, so it must outlive whatever still opens those files.
 * Signals are computed the same way each time, noise included, so a test sees the same input on
 * each run.
 */
#pragma once

// Songs the tests make: signals written with libsndfile into a folder of
// their own, which goes when the test ends.
#include <sndfile.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

namespace music::testing {

namespace fs = std::filesystem;

constexpr double Pi = 3.14159265358979323846;

class SongFolder {
public:
    SongFolder() {
        // The counter keeps folders of one process apart, the process number those of processes
        // running at once.
        static std::atomic<int> made{0};
        // Each test case is a process of its own, and ctest runs two at once.
#ifdef _WIN32
        const int process = ::_getpid();
#else
        const int process = ::getpid();
#endif
        const std::string name = "music-test-" + std::to_string(made++) + "-" + std::to_string(process);
        path_ = fs::temp_directory_path() / name;
        // A process number can come round again, so what an earlier run left under this name goes
        // first.
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    // A copy would delete the folder while the other still used it.
    SongFolder(const SongFolder &) = delete;
    SongFolder &operator=(const SongFolder &) = delete;
    ~SongFolder() {
        // The overload with an error code does not throw for a failed removal, which in a
        // destructor would end the program.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    std::string operator/(const std::string &name) const { return (path_ / name).string(); }
    std::string Path() const { return path_.string(); }

private:
    fs::path path_;
};

// Interleaved samples, frames x channels.
inline void WriteSong(const std::string &path, int rate, int channels, const std::vector<float> &samples,
                      int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE *file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    // libsndfile counts frames here, not samples: 96,000 samples in 2 channels are 48,000 frames.
    EXPECT_EQ(sf_writef_float(file, samples.data(), sf_count_t(samples.size()) / channels),
              sf_count_t(samples.size()) / channels);
    sf_close(file);
}

inline std::vector<char> BytesOf(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::string &path, const std::vector<char> &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// The same sine in every channel.
inline std::vector<float> Sine(int rate, int channels, double seconds, double amplitude, double hertz = 441) {
    std::vector<float> samples;
    const auto frames = std::size_t(std::llround(seconds * rate));
    samples.reserve(frames * std::size_t(channels));
    for (std::size_t n = 0; n < frames; ++n)
        for (int channel = 0; channel < channels; ++channel)
            samples.push_back(float(amplitude * std::sin(2 * Pi * hertz * double(n) / rate)));
    return samples;
}

// Short decaying tone bursts at the given times, over faint noise.
inline std::vector<float> Clicks(int rate, double seconds, const std::vector<double> &times, double amplitude = 0.8) {
    std::vector<float> samples(std::size_t(std::llround(seconds * rate)));
    unsigned noise = 1;
    for (float &sample : samples) {
        // Unsigned arithmetic wraps, and the fixed seed repeats the sequence. The top 24 bits of a
        // 32-bit value become a fraction from 0 to 1, then noise within 0.0001 of zero.
        noise = noise * 1664525u + 1013904223u;
        sample = float((double(noise >> 8) / double(1 << 24) - 0.5) * 2e-4);
    }
    for (const double time : times) {
        // Rounding up starts a burst at the first sample not before its time. It lasts 20 ms,
        // fading by a factor e every 3 ms, and is cut where the signal ends.
        const auto first = std::size_t(std::ceil(time * rate));
        for (std::size_t k = 0; k < std::size_t(rate / 50) && first + k < samples.size(); ++k)
            samples[first + k] +=
                float(amplitude * std::exp(-double(k) / (rate * 0.003)) * std::sin(2 * Pi * 1000 * double(k) / rate));
    }
    return samples;
}

} // namespace music::testing
