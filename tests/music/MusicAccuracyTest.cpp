#include "music/Song.h"

#include "scene/TimingMarks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

// How well the music library finds beats and onsets, measured on the songs
// tests/music/test_songs.py renders from MIDI files, with the times of their
// beats and note onsets known. CTest names the songs' folder in
// SCENE_EDITOR_TEST_SONGS. The figures are printed, to be quoted.

namespace music {
namespace {

constexpr double Frame = 1.0 / 30;
// MIREX's window for a beat to count as found.
constexpr double BeatWindow = 0.070;
// Times are rounded to six decimals on both sides of a comparison.
constexpr double Rounding = 1e-6;

constexpr double LeastBeatsFMeasure = 0.93;
constexpr double LeastMeanBeatsFMeasure = 0.95;
constexpr double MostExtraOnsets = 0.05;

struct TestSong {
    const char *name;
    int beatsPerMinute;
};

// Every song with notes; "silence" has none.
const TestSong Songs[] = {
    {"steady-090", 90},
    {"steady-120", 120},
    {"steady-140", 140},
    {"steady-170", 170},
    // BeatsPerMinute takes the median interval: one of the 40 beats at 130, not of the 32 at 100.
    {"tempo-change-100-130", 130},
    {"lead-in-110", 110},
};

std::string SongsFolder() {
    const char *folder = std::getenv("SCENE_EDITOR_TEST_SONGS");
    return folder ? folder : "";
}

std::string SongFile(const std::string &name, const std::string &extension) {
    return SongsFolder() + "/" + name + "." + extension;
}

Song Read(const std::string &name, const std::string &extension) {
    const std::string path = SongFile(name, extension);
    try {
        return ReadSong(path);
    } catch (const SongError &error) {
        throw std::runtime_error("cannot read " + path + ": " + error.what() +
                                 " (SCENE_EDITOR_TEST_SONGS names the rendered songs' folder)");
    }
}

// The times of a song's label file of beats or onsets.
std::vector<double> Truth(const std::string &name, const std::string &kind) {
    const std::string path = SongFile(name, kind + ".txt");
    std::vector<double> times;
    for (const scene::TimingMark &mark : scene::ReadTimingMarksFile(path, path)) {
        double time = 0;
        std::from_chars(mark.time.data(), mark.time.data() + mark.time.size(), time);
        times.push_back(time);
    }
    return times;
}

// The pairs of one time of a and one of b at most window apart, each time in
// one pair at most: as both lists are in time order, taking the earliest
// pair each time gives the most pairs there can be.
std::vector<std::pair<double, double>> Matched(const std::vector<double> &a, const std::vector<double> &b,
                                               double window) {
    std::vector<std::pair<double, double>> pairs;
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (std::abs(a[i] - b[j]) <= window + Rounding)
            pairs.emplace_back(a[i++], b[j++]);
        else if (a[i] < b[j])
            ++i;
        else
            ++j;
    }
    return pairs;
}

double LargestDifference(const std::vector<std::pair<double, double>> &pairs) {
    double largest = 0;
    for (const auto &[a, b] : pairs)
        largest = std::max(largest, std::abs(a - b));
    return largest;
}

std::string FileName(const Song &song) { return song.Path().substr(SongsFolder().size() + 1); }

void PrintBeatsHeading() {
    std::printf("%-27s %6s %6s %6s %9s %6s %6s\n", "song", "beats", "found", "hits", "precision", "recall", "F");
}

// Checks a song's beats against its truth, prints a row of figures and
// gives the F-measure.
double CheckBeats(const TestSong &test, const Song &song) {
    SCOPED_TRACE(song.Path());
    const std::vector<double> truth = Truth(test.name, "beats");
    const std::vector<double> &beats = song.Beats();
    const std::size_t hits = Matched(truth, beats, BeatWindow).size();
    const double precision = beats.empty() ? 0 : double(hits) / double(beats.size());
    const double recall = double(hits) / double(truth.size());
    const double f = 2.0 * double(hits) / double(truth.size() + beats.size());
    std::printf("%-27s %6zu %6zu %6zu %9.3f %6.3f %6.3f\n", FileName(song).c_str(), truth.size(), beats.size(), hits,
                precision, recall, f);
    EXPECT_GE(f, LeastBeatsFMeasure);
    EXPECT_EQ(song.BeatsPerMinute(), test.beatsPerMinute);
    // Where the band is silent, before its first beat and after its last
    // bar, there is no beat to find, however many the others are.
    const double lastBar = truth.back() + (truth.back() - truth[truth.size() - 2]);
    for (double beat : beats) {
        EXPECT_GE(beat, truth.front() - BeatWindow);
        EXPECT_LE(beat, lastBar + BeatWindow);
    }
    return f;
}

void PrintOnsetsHeading() {
    std::printf("%-27s %6s %6s %6s %6s %7s %12s\n", "song", "notes", "marks", "found", "missed", "extra",
                "largest diff");
}

// Checks a song's onsets at the default settings against its notes' starts
// and prints a row of figures.
void CheckOnsets(const TestSong &test, const Song &song) {
    SCOPED_TRACE(song.Path());
    const std::vector<double> truth = Truth(test.name, "onsets");
    const std::vector<double> onsets = song.Onsets();
    const auto pairs = Matched(truth, onsets, Frame);
    const std::size_t extra = onsets.size() - pairs.size();
    std::printf("%-27s %6zu %6zu %6zu %6zu %6.1f%% %9.1f ms\n", FileName(song).c_str(), truth.size(), onsets.size(),
                pairs.size(), truth.size() - pairs.size(), 100.0 * double(extra) / double(truth.size()),
                1000 * LargestDifference(pairs));
    EXPECT_EQ(pairs.size(), truth.size()) << "notes whose start has no onset within a frame";
    EXPECT_LE(double(extra), MostExtraOnsets * double(truth.size())) << "onsets where no note starts";
    for (double onset : onsets)
        EXPECT_GE(onset, truth.front() - Frame) << "an onset in the silence before the first note";
}

TEST(MusicAccuracyTest, BeatsOfEachSongAreTheMusicsBeats) {
    PrintBeatsHeading();
    double sum = 0;
    for (const TestSong &test : Songs)
        sum += CheckBeats(test, Read(test.name, "wav"));
    const double mean = sum / double(std::size(Songs));
    std::printf("mean F-measure %.3f\n", mean);
    EXPECT_GE(mean, LeastMeanBeatsFMeasure);
}

TEST(MusicAccuracyTest, OnsetsOfEachSongAreItsNotesStarts) {
    PrintOnsetsHeading();
    for (const TestSong &test : Songs)
        CheckOnsets(test, Read(test.name, "wav"));
}

// Opus decodes a decaying hi-hat with a ripple the other encodings do not
// have, now and then enough for an onset of its own: its song is held to
// the targets, not to the others' marks.
TEST(MusicAccuracyTest, AnOpusSongMeetsTheTargets) {
    const Song song = Read(Songs[0].name, "opus");
    PrintBeatsHeading();
    CheckBeats(Songs[0], song);
    PrintOnsetsHeading();
    CheckOnsets(Songs[0], song);
}

// Each encoding of a song decodes to the same music, so it gives the same
// marks, within a frame: the lead-in's song too, whose silence an encoder
// may not keep silent.
TEST(MusicAccuracyTest, EveryEncodingOfASongGivesTheSameMarks) {
    const struct {
        const char *name;
        std::vector<std::string> extensions;
    } encodings[] = {
        {"steady-090", {"wav", "mp3", "ogg", "flac"}},
        {"lead-in-110", {"wav", "mp3", "ogg", "flac"}},
    };
    std::printf("%-12s %-10s %6s %6s %10s %6s %6s %10s\n", "song", "encodings", "beats", "paired", "largest", "onsets",
                "paired", "largest");
    for (const auto &[name, extensions] : encodings) {
        std::vector<Song> songs;
        for (const std::string &extension : extensions)
            songs.push_back(Read(name, extension));
        for (std::size_t a = 0; a < songs.size(); ++a)
            for (std::size_t b = a + 1; b < songs.size(); ++b) {
                const std::string pair = extensions[a] + "-" + extensions[b];
                SCOPED_TRACE(std::string(name) + " " + pair);
                const std::vector<double> &beatsA = songs[a].Beats();
                const std::vector<double> &beatsB = songs[b].Beats();
                const std::vector<double> onsetsA = songs[a].Onsets();
                const std::vector<double> onsetsB = songs[b].Onsets();
                const auto beats = Matched(beatsA, beatsB, Frame);
                const auto onsets = Matched(onsetsA, onsetsB, Frame);
                std::printf("%-12s %-10s %6zu %6zu %7.1f ms %6zu %6zu %7.1f ms\n", name, pair.c_str(), beatsA.size(),
                            beats.size(), 1000 * LargestDifference(beats), onsetsA.size(), onsets.size(),
                            1000 * LargestDifference(onsets));
                EXPECT_EQ(beatsA.size(), beatsB.size());
                EXPECT_EQ(beats.size(), std::min(beatsA.size(), beatsB.size()));
                EXPECT_EQ(onsetsA.size(), onsetsB.size());
                EXPECT_EQ(onsets.size(), std::min(onsetsA.size(), onsetsB.size()));
            }
    }
}

TEST(MusicAccuracyTest, SilenceHasNoBeatAndNoOnset) {
    for (const char *extension : {"wav", "mp3", "ogg", "flac"}) {
        SCOPED_TRACE(extension);
        const Song song = Read("silence", extension);
        EXPECT_GT(song.LastFrame(), 0);
        EXPECT_EQ(song.Beats(), std::vector<double>{});
        EXPECT_EQ(song.BeatsPerMinute(), 0);
        EXPECT_EQ(song.Onsets(), std::vector<double>{});
        EXPECT_EQ(song.Onsets(HighestSensitivity, ShortestGapFrames), std::vector<double>{});
    }
}

} // namespace
} // namespace music
