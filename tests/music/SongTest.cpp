/*
 * Tests reading a song from a file or from memory, and what is worked out from it: loudness by
 * frame, beats, onsets and the marks made of them. Most tests write a computed signal into a
 * temporary folder, read it back and compare the result with figures that follow from the signal.
 * Others feed the reader files it must refuse and compare the reason it gives. Frames count from 1
 * at 30 a second, and a sample belongs to the frame its time rounds to, which many of the expected
 * numbers rest on.
 */
#include "music/Song.h"

#include "SongFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <string>
#include <vector>

namespace music {
namespace {

using namespace music::testing;

// The loudness of a frame in the middle of a second of the signal.
int MiddleLoudness(const SongFolder &folder, const std::vector<float> &samples, int rate = 48000,
                   int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT) {
    // The name has no extension, so the format has to be told from the file's contents. Frame 15
    // of a one-second signal lies clear of both ends, where a frame is only partly filled.
    const std::string path = folder / "song";
    WriteSong(path, rate, 1, samples, format);
    return ReadSong(path).Loudness(15);
}

// The sign flips at each sample, so the RMS equals the amplitude exactly and the decibels follow
// directly: 0.001 gives -60 dB.
std::vector<float> Square(double amplitude, int rate = 48000) {
    std::vector<float> samples(static_cast<std::size_t>(rate));
    for (std::size_t n = 0; n < samples.size(); ++n)
        samples[n] = float(n % 2 ? amplitude : -amplitude);
    return samples;
}

struct LoudnessCase {
    const char *name;
    std::vector<float> samples;
    int loudness;
};

class LoudnessTest : public ::testing::TestWithParam<LoudnessCase> {};

// Loudness is 127 x (60 + dB) / 60, rounded and held within 0 to 127. A sine of amplitude 0.5 has
// RMS 0.354, or -9.03 dB: 127 x 50.97 / 60 = 107.9, so 108. Square(4.0) is 12 dB over full scale
// and still gives 127.
TEST_P(LoudnessTest, IsTheFramesDecibelsOnASixtyDecibelScale) {
    const SongFolder folder;
    EXPECT_EQ(MiddleLoudness(folder, GetParam().samples), GetParam().loudness);
}

// RMS 0.001 is -60 dB; 0.0012 is -58.4 dB: 127 x 1.58 / 60 = 3.3.
INSTANTIATE_TEST_SUITE_P(Signals, LoudnessTest,
                         ::testing::Values(LoudnessCase{"Silence", std::vector<float>(48000, 0.0f), 0},
                                           LoudnessCase{"HalfSine", Sine(48000, 1, 1, 0.5), 108},
                                           LoudnessCase{"FullSine", Sine(48000, 1, 1, 1.0), 121},
                                           LoudnessCase{"FullSquare", Square(1.0), 127},
                                           LoudnessCase{"LouderThanFullScale", Square(4.0), 127},
                                           LoudnessCase{"AtTheFloor", Square(0.001), 0},
                                           LoudnessCase{"BelowTheFloor", Square(0.0001), 0},
                                           LoudnessCase{"AboveTheFloor", Square(0.0012), 3}),
                         [](const auto &info) { return std::string(info.param.name); });

struct FormatCase {
    const char *name;
    int format;
    int rate;
    int channels;
};

class FormatTest : public ::testing::TestWithParam<FormatCase> {};

// Reads the same two-second sine in each encoding, rate and channel count, first by path and then
// from the file's bytes. The mean of equal channels is the channel itself, so the loudness
// expected does not depend on their number.
TEST_P(FormatTest, ReadsEveryChannelsMeanFromFileAndFromMemory) {
    const auto &[name, format, rate, channels] = GetParam();
    const SongFolder folder;
    const std::string path = folder / "song";
    WriteSong(path, rate, channels, Sine(rate, channels, 2, 0.5, 440), format);
    const Song song = ReadSong(path);
    EXPECT_EQ(song.Path(), path);
    EXPECT_EQ(song.SampleRate(), rate);
    EXPECT_EQ(song.Channels(), channels);
    // The last sample, at 2 - 1 / rate s, is in frame round(60 - 30 / rate) + 1.
    EXPECT_EQ(song.LastFrame(), 61);
    EXPECT_EQ(song.LastSecond(), 2);
    EXPECT_FALSE(song.WasCut());
    // One step of leeway: a 440 Hz sine does not fit a frame in whole cycles, and Vorbis does not
    // give back the exact samples.
    for (const int frame : {2, 30, 60})
        EXPECT_NEAR(song.Loudness(frame), 108, 1) << "frame " << frame;
    // Frames before the first and after the last are silent rather than an error, so callers may
    // ask for frames the song does not reach.
    EXPECT_EQ(song.Loudness(0), 0);
    EXPECT_EQ(song.Loudness(62), 0);

    const std::vector<char> bytes = BytesOf(path);
    const Song fromMemory = ReadSongBytes(bytes.data(), bytes.size(), "in memory");
    EXPECT_EQ(fromMemory.Path(), "in memory");
    // Both ways in must agree exactly, including frames 0 and 62 just outside the song.
    for (int frame = 0; frame <= 62; ++frame)
        EXPECT_EQ(fromMemory.Loudness(frame), song.Loudness(frame));
}

INSTANTIATE_TEST_SUITE_P(Files, FormatTest,
                         ::testing::Values(FormatCase{"WavShort", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2},
                                           FormatCase{"WavFloat", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 1},
                                           FormatCase{"Flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 2},
                                           FormatCase{"Ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2},
                                           FormatCase{"EightChannels", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 48000, 8},
                                           FormatCase{"EightKilohertz", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1},
                                           FormatCase{"HundredNinetyTwoKilohertz", SF_FORMAT_WAV | SF_FORMAT_FLOAT,
                                                      192000, 2}),
                         [](const auto &info) { return std::string(info.param.name); });

// The channels are averaged before loudness and onsets are worked out. With each right sample the
// negative of the left, the mean is exactly 0, so even the highest sensitivity finds nothing, loud
// as either channel is alone.
TEST(ChannelMeanTest, OppositeChannelsCancel) {
    const SongFolder folder;
    std::vector<float> samples;
    for (const float left : Sine(44100, 1, 1, 0.5)) {
        samples.push_back(left);
        samples.push_back(-left);
    }
    WriteSong(folder / "song", 44100, 2, samples);
    const Song song = ReadSong(folder / "song");
    for (int frame = 1; frame <= song.LastFrame(); ++frame)
        EXPECT_EQ(song.Loudness(frame), 0) << "frame " << frame;
    EXPECT_TRUE(song.Onsets(HighestSensitivity).empty());
}

// Frames of 1/30 s meet at half a sixtieth: at 60 and 120 Hz a sample lies
// on that edge, and goes to the later frame.
struct EdgeCase {
    const char *name;
    int rate;
    int sample;
    int frame;
};

class FrameEdgeTest : public ::testing::TestWithParam<EdgeCase> {};

// One sample of sound in two seconds of silence shows which frame it was counted in: that frame
// alone may be above 0. The frame is the time times 30, rounded with halves going up, plus 1.
// Sample 122 at 120 Hz is at 30.5 frames, which rounds to 31 and gives frame 32.
TEST_P(FrameEdgeTest, ASampleBelongsToTheFrameItsTimeRoundsTo) {
    const auto &[name, rate, sample, frame] = GetParam();
    const SongFolder folder;
    std::vector<float> samples(std::size_t(2 * rate), 0.0f);
    samples[std::size_t(sample)] = 0.5f;
    WriteSong(folder / "song", rate, 1, samples);
    const Song song = ReadSong(folder / "song");
    for (int other = 1; other <= song.LastFrame(); ++other)
        EXPECT_EQ(song.Loudness(other) > 0, other == frame) << "frame " << other;
}

// At 60 Hz sample 1 is at 0.5 frames and goes to frame 2, as sample 2 does at exactly 1.0. At 120
// Hz sample 1 is at 0.25 and stays in frame 1.
INSTANTIATE_TEST_SUITE_P(Samples, FrameEdgeTest,
                         ::testing::Values(EdgeCase{"First", 60, 0, 1}, EdgeCase{"OnTheFirstEdge", 60, 1, 2},
                                           EdgeCase{"AfterTheEdge", 60, 2, 2}, EdgeCase{"OnTheNextEdge", 60, 3, 3},
                                           EdgeCase{"BeforeTheEdgeAt120", 120, 1, 1},
                                           EdgeCase{"OnTheEdgeAt120", 120, 2, 2},
                                           EdgeCase{"OnTheEdgeAfterOneSecond", 120, 122, 32}),
                         [](const auto &info) { return std::string(info.param.name); });

// The shortest song with any sound: a single sample fills one frame. Beats need an interval
// between sounds, so there are none, and the tempo is 0 rather than an error.
TEST(OddSongTest, OneSampleHasOneFrameAndNoBeat) {
    const SongFolder folder;
    WriteSong(folder / "song", 44100, 1, {0.5f});
    const Song song = ReadSong(folder / "song");
    EXPECT_EQ(song.LastFrame(), 1);
    EXPECT_EQ(song.LastSecond(), 1);
    EXPECT_GT(song.Loudness(1), 0);
    EXPECT_TRUE(song.Beats().empty());
    EXPECT_EQ(song.BeatsPerMinute(), 0);
}

// A valid file with a header and no samples is read, unlike a file of no bytes, which is refused
// as empty. LastSecond stays at 1 though no frame exists, so the span from second 1 to the last is
// never backwards.
TEST(OddSongTest, NoSamplesIsASilentSong) {
    const SongFolder folder;
    WriteSong(folder / "song", 44100, 1, {});
    const Song song = ReadSong(folder / "song");
    EXPECT_EQ(song.LastFrame(), 0);
    EXPECT_EQ(song.LastSecond(), 1);
    EXPECT_TRUE(song.Onsets().empty());
}

// Windows names files in UTF-16: a name there is never bytes that are no
// UTF-8.
#ifndef _WIN32
TEST(OddSongTest, ANameThatIsNoUtf8IsReadByItsBytes) {
    // The bytes FF and FE occur nowhere in UTF-8, so a reader that converted the name on its way
    // to opening the file would miss it or alter the path it reports.
    const SongFolder folder;
    const std::string path = folder / "song \xFF\xFE.wav";
    WriteSong(path, 8000, 1, Sine(8000, 1, 1, 0.5));
    const Song song = ReadSong(path);
    EXPECT_EQ(song.Path(), path);
    EXPECT_EQ(song.Loudness(15), 108);
}
#endif

// At 1,000 Hz, frame 43,690 ends before sample ceil(87,379,000 / 60).
TEST(LongSongTest, IsCutAfterTheLastFrameOfAScene) {
    constexpr int rate = 1000;
    // Frame 43,690 ends at 43,689.5 / 30 s. At 1,000 Hz that is sample 1,456,316.67, so samples 0
    // to 1,456,316 belong to the scene, 1,456,317 of them; one more falls into frame 43,691 and is
    // cut.
    constexpr int kept = 1'456'317;
    const SongFolder folder;
    for (const auto &[samples, cut] : {std::pair{kept, false}, std::pair{kept + 1, true}}) {
        std::vector<float> signal(std::size_t(samples), 0.0f);
        // Sound in the last sample alone tells the two lengths apart: it is heard in the last
        // frame when kept, and the whole song is silent when it is cut.
        signal.back() = 0.5f;
        WriteSong(folder / "long", rate, 1, signal, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        const Song song = ReadSong(folder / "long");
        EXPECT_EQ(song.WasCut(), cut) << samples << " samples";
        EXPECT_EQ(song.LastFrame(), scene::FrameCount);
        EXPECT_EQ(song.LastSecond(), scene::LastSecond);
        // The last sample, when it is kept, is the only sound.
        EXPECT_EQ(song.Loudness(scene::FrameCount) > 0, !cut);
    }
}

// Gives the error's text, or a text that matches no expected reason when the song was read, so
// that a file wrongly accepted fails the comparison. Only SongError is caught; another exception
// fails the test itself.
std::string ReasonReading(const std::string &path) {
    try {
        ReadSong(path);
    } catch (const SongError &error) {
        return error.what();
    }
    return "(read)";
}

TEST(UnreadableSongTest, SaysWhy) {
    const SongFolder folder;
    WriteBytes(folder / "empty", {});
    WriteBytes(folder / "text", {'L', 'a', ' ', 'l', 'a', '\n'});
    WriteSong(folder / "song.wav", 44100, 1, Sine(44100, 1, 1, 0.5), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    std::vector<char> header = BytesOf(folder / "song.wav");
    // A plain WAV file has 44 bytes before its samples, so 20 keep the opening RIFF and WAVE words
    // but not the whole format description.
    header.resize(20);
    WriteBytes(folder / "header cut", header);
    fs::create_directory(folder / "folder");
    const struct {
        const char *name;
        std::string path;
        const char *reason;
    } cases[] = {
        {"missing file", folder / "missing", "no such file"},
        {"missing folder", folder / "missing/song.wav", "no such folder"},
        {"folder", folder / "folder", "is a folder"},
        {"empty file", folder / "empty", "empty file"},
        {"text", folder / "text", "not a song"},
        {"header cut short", folder / "header cut", "not a song"},
    };
    for (const auto &[name, path, reason] : cases)
        EXPECT_EQ(ReasonReading(path), reason) << name;
}

#ifndef _WIN32
TEST(UnreadableSongTest, APipeIsRefusedWithoutWaitingForAWriter) {
    const SongFolder folder;
    const std::string path = folder / "pipe";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    // Opening a pipe for reading blocks until something opens it for writing. The read runs on a
    // thread of its own, so that a reader that does block is noticed here instead of hanging the
    // test.
    auto reason = std::async(std::launch::async, [&] { return ReasonReading(path); });
    // The future of std::async waits for its thread when destroyed, so the pipe has to be opened
    // for writing before FAIL returns; otherwise the test would never end.
    if (reason.wait_for(std::chrono::seconds(20)) == std::future_status::timeout) {
        // Lets the waiting read go, so that the test ends.
        const int writer = ::open(path.c_str(), O_WRONLY);
        ::close(writer);
        FAIL() << "the read waited for a writer";
    }
    EXPECT_EQ(reason.get(), "not a file");
}

// A device opens as a file does, and /dev/zero would read as an endless song.
TEST(UnreadableSongTest, ADeviceIsNoFile) { EXPECT_EQ(ReasonReading("/dev/zero"), "not a file"); }
#endif

// A song whose file ends before its header says it does is damaged: it is
// refused, so that a half-copied file never passes for the whole song.
TEST(CutShortSongTest, IsRefusedWithAReason) {
    const SongFolder folder;
    const struct {
        const char *name;
        int rate;
        int format;
    } cases[] = {
        {"WAV", 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16},
        {"FLAC", 44100, SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
        {"Ogg Vorbis", 44100, SF_FORMAT_OGG | SF_FORMAT_VORBIS},
        {"Opus", 48000, SF_FORMAT_OGG | SF_FORMAT_OPUS},
    };
    for (const auto &[name, rate, format] : cases) {
        WriteSong(folder / "song", rate, 1, Sine(rate, 1, 4, 0.5), format);
        std::vector<char> bytes = BytesOf(folder / "song");
        // The whole file must read first: only then does the refusal of its half come from the cut
        // and not from the format.
        ASSERT_NO_THROW(ReadSong(folder / "song")) << name;
        bytes.resize(bytes.size() / 2);
        WriteBytes(folder / "half", bytes);
        EXPECT_EQ(ReasonReading(folder / "half"), "damaged or cut short") << name;
    }
}

// The callback gets the fraction done and returns whether to go on. A full read tells 0 first and
// 1 last, never falls back, and reports at least once in between.
TEST(ProgressTest, RisesToOneAndCancelsWhenAsked) {
    const SongFolder folder;
    WriteSong(folder / "song", 44100, 2, Sine(44100, 2, 10, 0.5));
    std::vector<double> told;
    ReadSong(folder / "song", [&](double fraction) {
        told.push_back(fraction);
        return true;
    });
    ASSERT_GE(told.size(), 3u);
    EXPECT_EQ(told.front(), 0);
    EXPECT_EQ(told.back(), 1);
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));

    // With 0.0 the very first call, at fraction 0, already says stop; with 0.5 the first fraction
    // of a half or more does. Either way the read has to give up with SongReadCancelled before it
    // reports 1.
    for (const double stopAt : {0.0, 0.5}) {
        double last = -1;
        EXPECT_THROW(ReadSong(folder / "song",
                              [&](double fraction) {
                                  last = fraction;
                                  return fraction < stopAt;
                              }),
                     SongReadCancelled);
        EXPECT_GE(last, stopAt);
        EXPECT_LT(last, 1);
    }
}

// Clicks at known times: onsets within a few milliseconds, beats on them.
TEST(ClickTrackTest, GivesTheClicksAsOnsetsAndBeatsAtTheirTempo) {
    const struct {
        int rate;
        double beatsPerMinute;
        double start;
    } tracks[] = {{44100, 120, 1.0}, {8000, 97, 3.3}, {96000, 140, 0.2}};
    const SongFolder folder;
    for (const auto &[rate, beatsPerMinute, start] : tracks) {
        std::vector<double> clicks;
        for (double time = start; time < 18; time += 60 / beatsPerMinute)
            clicks.push_back(time);
        WriteSong(folder / "clicks", rate, 1, Clicks(rate, 20, clicks));
        const Song song = ReadSong(folder / "clicks");
        const std::vector<double> onsets = song.Onsets();
        // The counts have to agree before the loop pairs onset i with click i; a single extra
        // onset would shift all the pairs after it.
        ASSERT_EQ(onsets.size(), clicks.size()) << rate;
        for (std::size_t i = 0; i < clicks.size(); ++i)
            EXPECT_NEAR(onsets[i], clicks[i], 0.006) << rate << " Hz, click " << i;
        EXPECT_EQ(song.BeatsPerMinute(), std::lround(beatsPerMinute)) << rate;
        // One click may go without a beat, so beats cannot be paired by index. Each is held to its
        // nearest click instead, which also catches beats placed between clicks or after the last
        // one.
        ASSERT_GE(song.Beats().size(), clicks.size() - 1) << rate;
        for (const double beat : song.Beats()) {
            const auto nearest = std::min_element(clicks.begin(), clicks.end(), [&](double one, double other) {
                return std::abs(one - beat) < std::abs(other - beat);
            });
            EXPECT_NEAR(beat, *nearest, 0.020) << rate << " Hz";
        }
    }
}

TEST(ClickTrackTest, SilenceHasNoBeatsAndNoOnsets) {
    const SongFolder folder;
    WriteSong(folder / "silence", 22050, 1, std::vector<float>(22050 * 20, 0.0f));
    const Song song = ReadSong(folder / "silence");
    EXPECT_TRUE(song.Beats().empty());
    EXPECT_EQ(song.BeatsPerMinute(), 0);
    // Even the highest sensitivity with the shortest gap, the settings that let most through, must
    // find nothing in pure silence.
    for (const int sensitivity : {LowestSensitivity, DefaultSensitivity, HighestSensitivity})
        EXPECT_TRUE(song.Onsets(sensitivity, ShortestGapFrames).empty());
}

// Loud and soft bursts, close and far apart, over noise: what each setting
// lets through.
class OnsetSettingsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const SongFolder folder;
        // The loud bursts stand 0.04 s to 1 s apart, the closest only 1.2 frames. The soft ones
        // have an 80th of their amplitude, some 38 dB less, and come later, so no two kinds
        // overlap.
        std::vector<float> samples = Clicks(44100, 12, {0.5, 0.55, 0.6, 1.0, 1.04, 2.0, 2.2, 3.0});
        const std::vector<float> soft = Clicks(44100, 12, {4.0, 4.3, 4.35, 5.0, 6.0, 7.5}, 0.01);
        // Both signals start from the same noise seed and have the same length, so adding them
        // doubles the noise, to within 0.0002 of zero, instead of mixing two different ones.
        for (std::size_t n = 0; n < samples.size(); ++n)
            samples[n] += soft[n];
        WriteSong(folder / "song", 44100, 1, samples);
        song_ = new Song(ReadSong(folder / "song"));
    }
    static void TearDownTestSuite() { delete song_; }

    static Song *song_;
};

Song *OnsetSettingsTest::song_ = nullptr;

TEST_F(OnsetSettingsTest, AHigherSensitivityNeverFindsFewer) {
    for (const int gap : {1, 3, 10, LongestGapFrames}) {
        // The count starts afresh for each gap: the rule compares sensitivities at one gap, not
        // one gap with another.
        std::size_t before = 0;
        for (const int sensitivity : {1, 2, 10, 25, 40, 50, 60, 75, 90, 99, 100}) {
            const std::size_t count = song_->Onsets(sensitivity, gap).size();
            EXPECT_GE(count, before) << "sensitivity " << sensitivity << ", gap " << gap;
            before = count;
        }
    }
}

TEST_F(OnsetSettingsTest, OnsetsAreInOrderAtLeastTheGapApart) {
    for (const int gap : {1, 2, 3, 10, LongestGapFrames})
        for (const int sensitivity : {LowestSensitivity, DefaultSensitivity, HighestSensitivity}) {
            const std::vector<double> onsets = song_->Onsets(sensitivity, gap);
            // Differences are compared in whole millionths of a frame, so that floating-point
            // error cannot fail two onsets exactly the gap apart: a gap of 3 frames is 0.1 s, or
            // 3,000,000.
            for (std::size_t i = 1; i < onsets.size(); ++i)
                EXPECT_GE(std::llround((onsets[i] - onsets[i - 1]) * 30e6), gap * 1'000'000LL)
                    << "sensitivity " << sensitivity << ", gap " << gap;
        }
}

TEST_F(OnsetSettingsTest, TheDefaultSensitivityFindsLoudAndSoftBursts) {
    const std::vector<double> bursts = {0.5, 0.55, 0.6, 1.0, 1.04, 2.0, 2.2, 3.0, 4.0, 4.3, 4.35, 5.0, 6.0, 7.5};
    // The shortest gap is needed here: 1.0 and 1.04 s are 1.2 frames apart, and a gap of 2 frames
    // would let only one of them through.
    const std::vector<double> onsets = song_->Onsets(DefaultSensitivity, ShortestGapFrames);
    ASSERT_EQ(onsets.size(), bursts.size());
    for (std::size_t i = 0; i < bursts.size(); ++i)
        EXPECT_NEAR(onsets[i], bursts[i], 0.006) << "burst " << i;
}

TEST_F(OnsetSettingsTest, SettingsOutsideTheirRangesAreRefused) {
    // Each pair has one setting just outside its range and the other inside, so neither check can
    // stand in for the other.
    for (const auto &[sensitivity, gap] : {std::pair{0, 3}, std::pair{101, 3}, std::pair{50, 0}, std::pair{50, 31}})
        EXPECT_THROW(song_->Onsets(sensitivity, gap), std::out_of_range) << sensitivity << ", " << gap;
}

TEST(MarksAtTest, NamesAndPlacesEachTime) {
    // The times are deliberately out of order: marks keep the order given and are numbered by it,
    // so 1.016667 is Beat 4 though it comes before Beat 2. Its frame is 30.50001 rounded to 31,
    // plus 1, while 12.345678 s is 370.37 frames and gives 371.
    const std::vector<scene::TimingMark> marks = MarksAt({0, 1.5, 12.345678, 1.016667}, "Beat");
    ASSERT_EQ(marks.size(), 4u);
    const struct {
        const char *time;
        std::int64_t frame;
        const char *label;
    } expected[] = {{"0.000000", 1, "Beat 1"},
                    {"1.500000", 46, "Beat 2"},
                    {"12.345678", 371, "Beat 3"},
                    {"1.016667", 32, "Beat 4"}};
    for (std::size_t i = 0; i < marks.size(); ++i) {
        EXPECT_EQ(marks[i].time, expected[i].time);
        EXPECT_EQ(marks[i].frame, expected[i].frame);
        EXPECT_EQ(marks[i].label, expected[i].label);
    }
}

} // namespace
} // namespace music
