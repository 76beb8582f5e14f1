#pragma once

#include "scene/FrameBuffer.h"
#include "scene/TimingMarks.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace music {

// What the editor keeps of a song once it has read it: figures per frame of
// 1/30 s and the song's detection function, never its samples, so that a
// long song costs little more than a short one. Frame f holds the samples at
// the times t (seconds from the song's start, the timing marks' time 0) with
// round(30 t) + 1 = f, halves away from zero: the timing marks' rule. Only
// frames 1 to scene::FrameCount are read; a longer song is cut there.

inline constexpr int LowestSensitivity = 1;
inline constexpr int HighestSensitivity = 100;
inline constexpr int DefaultSensitivity = 50;
inline constexpr int ShortestGapFrames = 1;
inline constexpr int LongestGapFrames = scene::SlotsPerSecond;
inline constexpr int DefaultGapFrames = 3;
inline constexpr int LoudestFrame = 127;

// A file that cannot be read as a song. what() is the reason alone, worded
// for "cannot read NAME: REASON" ("not a song", "no such file", ...).
class SongError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reading a song was cancelled through its progress callback.
class SongReadCancelled final : public std::exception {
public:
    const char *what() const noexcept override { return "cancelled"; }
};

// Told the fraction read so far, from 0 to 1, now and then while a song is
// read; returns false to cancel the read.
using SongProgress = std::function<bool(double fraction)>;

class Song {
public:
    // The name the song was opened under, as given.
    const std::string &Path() const { return path_; }

    int SampleRate() const { return sampleRate_; }
    int Channels() const { return channels_; }

    // The last frame that holds a sample of the song, 0 for a song without
    // samples; at most scene::FrameCount.
    int LastFrame() const { return int(loudness_.size()); }
    // The song went on past scene::FrameCount and was cut there.
    bool WasCut() const { return wasCut_; }
    // The second that holds LastFrame, at least 1 and at most
    // scene::LastSecond.
    int LastSecond() const;

    // 0 to LoudestFrame: round(127 (L + 60) / 60) held to that range, where
    // L = 20 log10 of the RMS of the frame's mono samples; 0 for digital
    // silence and for frames outside 1..LastFrame. Inline: Levels from Song
    // reads it for every frame of the scene.
    std::uint8_t Loudness(int frame) const {
        return frame >= 1 && frame <= LastFrame() ? loudness_[std::size_t(frame - 1)] : 0;
    }

    // The beats, in seconds from the song's start, rounded to six decimals,
    // in time order; none that fall in a silent lead-in or tail.
    const std::vector<double> &Beats() const { return beats_; }
    // 60 / the median interval between beats, rounded to whole beats, each
    // interval the mean over eight beats (fewer in a short song); 0 with
    // fewer than two beats.
    int BeatsPerMinute() const;

    // Peaks of the onset strength that the sensitivity (LowestSensitivity
    // to HighestSensitivity; a higher one never finds fewer) lets through, at
    // least shortestGapFrames frames apart, in seconds rounded to six decimals.
    // Throws std::out_of_range for settings outside their ranges.
    std::vector<double> Onsets(int sensitivity = DefaultSensitivity, int shortestGapFrames = DefaultGapFrames) const;

private:
    friend class SongBuilder;

    // The time of the audio a detection value describes.
    double TimeOfValue(double index) const;

    std::string path_;
    int sampleRate_ = 0;
    int channels_ = 0;
    bool wasCut_ = false;
    std::vector<std::uint8_t> loudness_; // index 0 is frame 1
    double detectionStep_ = 0;           // seconds between detection values
    std::vector<double> onsetStrength_;  // a value for each detection step
    std::vector<double> beats_;
};

// Reads the song at path as Load opens a scene (a pipe, a folder or a device
// is refused at once). Throws SongError with the reason, or SongReadCancelled.
Song ReadSong(const std::string &path, const SongProgress &progress = {});

// The same for a song's file already in memory; name is its Path().
Song ReadSongBytes(const void *bytes, std::size_t size, const std::string &name);

// Timing marks at the given times (seconds, rounded to six decimals), named
// prefix + " 1", prefix + " 2", ...: "Beat 1", "Onset 1".
std::vector<scene::TimingMark> MarksAt(const std::vector<double> &times, const std::string &prefix);

} // namespace music
