/*
 * Compares the levels LevelsFromSong writes into a scene with those the song's loudness calls for,
 * frame by frame. One song is made, read and kept for a whole suite, while the scenes belong to
 * the tests and cases that fill them. Rising, inverted and flat ranges are tried, then arguments
 * that must be refused, then a span as long as the scene.
 */
#include "music/Levels.h"

#include "music/Song.h"

#include "SongFiles.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace music {
namespace {

using namespace music::testing;

// Two seconds of a sine of amplitude 0.5 (loudness 108 in frames 1 to 60,
// frame 61 holding its last sample), then nothing.
class LevelsFromSongTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The folder goes when this function returns, so the tests work from the Song in memory
        // alone. A 480 Hz cycle is 100 samples and a full frame 1,600, so 16 whole cycles fit and
        // full frames are equally loud.
        const SongFolder folder;
        WriteSong(folder / "song", 48000, 1, Sine(48000, 1, 2, 0.5, 480));
        song_ = new Song(ReadSong(folder / "song"));
    }
    static void TearDownTestSuite() { delete song_; }

    static Song *song_;
};

Song *LevelsFromSongTest::song_ = nullptr;

struct LevelsCase {
    const char *name;
    int lowest;
    int highest;
    int loudLevel; // of frames where the song's loudness is 108
};

class LevelsTableTest : public LevelsFromSongTest, public ::testing::WithParamInterface<LevelsCase> {};

TEST_P(LevelsTableTest, FollowsTheLoudnessAndChangesNothingElse) {
    const auto &[name, lowest, highest, loudLevel] = GetParam();
    ASSERT_EQ(song_->Loudness(45), 108);
    scene::FrameBuffer scene;
    // Output 3 holds 7 throughout, to show that filling output 4 leaves its neighbour alone.
    for (int frame = 1; frame <= scene::FrameCount; ++frame)
        scene.SetLevel(frame, 3, 7);
    LevelsFromSong(scene, *song_, 4, {1, 3}, lowest, highest);
    for (int frame = 1; frame <= scene::FrameCount; ++frame) {
        EXPECT_EQ(scene.Level(frame, 3), 7);
        int expected = 0; // frames outside the seconds stay as they were
        // Silence inside the span takes the lowest level, not 0: for Inverted that is 100.
        if (frame >= scene::FrameOf(1, 1) && frame <= scene::FrameOf(3, 30))
            expected = song_->Loudness(frame) == 108 ? loudLevel : lowest;
        if (frame == 61) // the song's last sample alone
            continue;
        EXPECT_EQ(scene.Level(frame, 4), expected) << "frame " << frame;
    }
}

// 108 x 90 / 127 = 76.5: rounded half away from zero either way.
INSTANTIATE_TEST_SUITE_P(Levels, LevelsTableTest,
                         ::testing::Values(LevelsCase{"Rising", 10, 100, 87}, LevelsCase{"Inverted", 100, 10, 23},
                                           LevelsCase{"FullRange", 0, 127, 108}, LevelsCase{"Flat", 64, 64, 64},
                                           LevelsCase{"ToZero", 127, 0, 19}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(LevelsFromSongTest, BadArgumentsChangeNothing) {
    const struct {
        const char *name;
        int output;
        scene::SecondSpan seconds;
        int lowest;
        int highest;
    } cases[] = {
        {"a switch output", 2, {1, 2}, 0, 127},   {"no output", 0, {1, 2}, 0, 127},
        {"second 0", 3, {0, 2}, 0, 127},          {"past the last second", 3, {1, scene::LastSecond + 1}, 0, 127},
        {"backwards", 3, {5, 4}, 0, 127},         {"lowest below 0", 3, {1, 2}, -1, 127},
        {"highest above 127", 4, {1, 2}, 0, 128}, {"lowest above 127", 4, {1, 2}, 128, 0},
    };
    for (const auto &[name, output, seconds, lowest, highest] : cases) {
        scene::FrameBuffer scene;
        // A level already in the scene would show a refused call that had cleared it first.
        scene.SetLevel(scene::FrameOf(1, 1), 3, 5);
        const scene::FrameBuffer before = scene;
        EXPECT_THROW(LevelsFromSong(scene, *song_, output, seconds, lowest, highest), std::out_of_range) << name;
        EXPECT_TRUE(scene == before) << name;
    }
}

TEST_F(LevelsFromSongTest, TheWholeSceneCanFollowTheSong) {
    scene::FrameBuffer scene;
    LevelsFromSong(scene, *song_, 3, {1, scene::LastSecond}, 1, 127);
    // 1 + 108 x 126 / 127 = 108.15, so 108; the last second lies long after the song's end and
    // takes lowest.
    EXPECT_EQ(scene.Level(scene::FrameOf(1, 5), 3), 108);
    EXPECT_EQ(scene.Level(scene::FrameOf(scene::LastSecond, 30), 3), 1);
}

} // namespace
} // namespace music
