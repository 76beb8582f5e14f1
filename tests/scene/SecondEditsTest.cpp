/*
 * Runs edits that insert, delete, copy, paste, clear and fade over a patterned scene and compares
 * the result with the scene as it was. The tests keep an untouched copy named before, edit a
 * second copy named after, and give ExpectFrames a function that works out from before what a
 * frame must hold. That function covers frames outside any second too, so a write that strays
 * beyond the edited range fails the test. Edits with a bad position, count or level must throw
 * out_of_range and leave the scene equal to its copy.
 */
#include "scene/SecondEdits.h"

#include "PatternedScene.h"
#include "scene/SceneSummary.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>

namespace scene {
namespace {

using fixtures::OutputsOver;
using fixtures::Patterned;
using fixtures::SameFrame;

// Checks every frame of after against what the expected function says of it.
void ExpectFrames(const FrameBuffer &before, const FrameBuffer &after,
                  const std::function<FrameRecord(int frame)> &expected) {
    // Stops after five wrong frames, since an edit that is off by one second can spoil nearly the
    // whole scene and would flood the output. The loop runs over frame numbers rather than
    // seconds, so it reaches frames that belong to no second.
    int wrong = 0;
    for (int frame = 1; frame <= FrameCount && wrong < 5; ++frame) {
        const FrameRecord want = expected(frame);
        if (!SameFrame(after.Frame(frame), want)) {
            ++wrong;
            // The int() casts make the fields print as numbers; a stream would write a byte-sized
            // field as a character.
            ADD_FAILURE() << DescribeFrame(frame) << ": got " << int(after.Frame(frame).OutputBits) << ' '
                          << int(after.Frame(frame).Out3Level) << ' ' << int(after.Frame(frame).Out4Level)
                          << ", expected " << int(want.OutputBits) << ' ' << int(want.Out3Level) << ' '
                          << int(want.Out4Level) << " (was " << int(before.Frame(frame).OutputBits) << ')';
        }
    }
}

struct MoveCase {
    const char *name;
    int at;
    int count;
};

class MoveSecondsTest : public testing::TestWithParam<MoveCase> {};

// ReachingTheEnd starts at 1453 with three seconds, so nothing lies behind the range: inserting
// and deleting there both just empty 1453 to 1455.
const MoveCase MoveCases[] = {
    {"FirstSecond", 1, 1},        {"LastSecond", LastSecond, 1},         {"AllSeconds", 1, LastSecond},
    {"ThreeInTheMiddle", 700, 3}, {"ReachingTheEnd", LastSecond - 2, 3},
};

TEST_P(MoveSecondsTest, InsertMovesLaterSecondsAndEmptiesTheInsertedOnes) {
    const auto [name, at, count] = GetParam();
    const FrameBuffer before = Patterned();
    FrameBuffer after = before;
    InsertSeconds(after, at, count);
    // The init captures copy the structured bindings, which a lambda could not capture by name
    // before C++20.
    ExpectFrames(before, after, [&, at = at, count = count](int frame) {
        // SecondOf gives 0 for a frame outside any second. Such frames must stay put, hence the
        // test for 0 beside the one for seconds ahead of the insertion.
        const int second = SecondOf(frame);
        if (second == 0 || second < at)
            return before.Frame(frame);
        if (second < at + count)
            return FrameRecord{};
        // With three seconds inserted at 700, second 703 holds what 700 held, 90 frames earlier.
        // What stood in 1453 to 1455 has no place left and is lost.
        return before.Frame(frame - SlotsPerSecond * count);
    });
}

TEST_P(MoveSecondsTest, DeleteMovesLaterSecondsBackAndEmptiesTheLast) {
    const auto [name, at, count] = GetParam();
    const FrameBuffer before = Patterned();
    FrameBuffer after = before;
    DeleteSeconds(after, at, count);
    ExpectFrames(before, after, [&, at = at, count = count](int frame) {
        const int second = SecondOf(frame);
        if (second == 0 || second < at)
            return before.Frame(frame);
        // With three seconds deleted at 700, second 700 takes the frames of 703, and 1452 is the
        // last that still has a source; 1453 to 1455 come out empty.
        if (second <= LastSecond - count)
            return before.Frame(frame + SlotsPerSecond * count);
        return FrameRecord{};
    });
}

INSTANTIATE_TEST_SUITE_P(Seconds, MoveSecondsTest, testing::ValuesIn(MoveCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Follows one mark through several edits, so the order matters: 10 becomes 11 by the insertion,
// then 9 when seconds 3 and 4 go, and deleting 9 removes it. FirstMarkedSecond gives 0 when no
// mark is left.
TEST(MoveSecondsTest, TheMarkMovesWithItsSecondOrGoesWithIt) {
    FrameBuffer scene;
    scene.MarkEndOfScene(10, 5);
    InsertSeconds(scene, 10);
    EXPECT_EQ(scene.FirstMarkedSecond(), 11);
    EXPECT_TRUE(scene.IsMarked(FrameOf(11, 5)));
    DeleteSeconds(scene, 3, 2);
    EXPECT_TRUE(scene.IsMarked(FrameOf(9, 5)));
    DeleteSeconds(scene, 9);
    EXPECT_EQ(scene.FirstMarkedSecond(), 0);

    scene.MarkEndOfScene(LastSecond, 30);
    InsertSeconds(scene, 1);
    EXPECT_EQ(scene.FirstMarkedSecond(), 0) << "a mark pushed past the last second drops off the end";
}

struct CopyCase {
    const char *name;
    int first;
    int last;
    int to;
    int times;
};

class CopySecondsTest : public testing::TestWithParam<CopyCase> {};

// The expected outputs are read from before, not from after, so a copy that reads a source second
// it has already overwritten fails on the overlapping ranges.
TEST_P(CopySecondsTest, CopiesTheOutputsAsTheyWereAndKeepsTheTargetsMarks) {
    const auto [name, first, last, to, times] = GetParam();
    const FrameBuffer before = Patterned();
    FrameBuffer after = before;
    CopySeconds(after, first, last, to, times);
    const int length = last - first + 1;
    ExpectFrames(before, after, [&, first = first, to = to, times = times](int frame) {
        const int second = SecondOf(frame);
        if (second < to || second >= to + length * times)
            return before.Frame(frame);
        // The remainder starts the source range again for each repetition. For seconds 1 to 3
        // copied twice to 2, the target is 2 to 7: second 4 takes source 3, and second 5 is back
        // at source 1.
        const int source = first + (second - to) % length;
        return OutputsOver(before.Frame(frame), before.Frame(FrameOf(source, SlotOf(frame))));
    });
}

INSTANTIATE_TEST_SUITE_P(Ranges, CopySecondsTest,
                         testing::Values(CopyCase{"OneSecondOnce", 1, 1, 2, 1}, CopyCase{"OntoItself", 5, 5, 5, 1},
                                         CopyCase{"OverlappingLater", 1, 3, 2, 2},
                                         CopyCase{"OverlappingEarlier", 4, 8, 2, 1},
                                         CopyCase{"LastOntoFirst", LastSecond, LastSecond, 1, 1},
                                         CopyCase{"ReachingTheEnd", 1, 10, LastSecond - 9, 1},
                                         CopyCase{"OneSecondIntoEvery", 7, 7, 1, LastSecond},
                                         CopyCase{"BlockRepeatedToTheEnd", 1, 5, 1451, 1}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PasteOutputsTest, FillsTheRangeWithTheOutputsAndKeepsMarks) {
    const FrameBuffer before = Patterned();
    FrameBuffer after = before;
    const SecondFrames source = FramesOfSecond(before, 3);
    PasteOutputs(after, 1400, LastSecond, source);
    ExpectFrames(before, after, [&](int frame) {
        const int second = SecondOf(frame);
        // SecondFrames counts from 0 while slots count from 1, hence the subtraction.
        return second >= 1400 ? OutputsOver(before.Frame(frame), source[std::size_t(SlotOf(frame) - 1)])
                              : before.Frame(frame);
    });
}

TEST(ClearSecondsTest, SwitchesEveryOutputOffAndKeepsMarks) {
    const FrameBuffer before = Patterned();
    FrameBuffer after = before;
    ClearSeconds(after, 1, 2);
    ExpectFrames(before, after, [&](int frame) {
        const int second = SecondOf(frame);
        return second == 1 || second == 2 ? OutputsOver(before.Frame(frame), FrameRecord{}) : before.Frame(frame);
    });
}

struct BadRangeCase {
    const char *name;
    std::function<void(FrameBuffer &)> edit;
};

class BadRangeTest : public testing::TestWithParam<BadRangeCase> {};

// The comparison with the copy matters as much as the exception: an edit has to check its whole
// range before it writes the first frame.
TEST_P(BadRangeTest, ThrowsAndChangesNothing) {
    const FrameBuffer before = Patterned();
    FrameBuffer after = before;
    EXPECT_THROW(GetParam().edit(after), std::out_of_range);
    EXPECT_TRUE(after == before);
}

// The cases sit just past a limit where they can: copying two seconds three times to 1451 would
// end at 1456, one too far. The INT_MAX counts are there because adding them to second 5 overflows
// an int, so a range check built on that sum cannot be relied on.
INSTANTIATE_TEST_SUITE_P(
    Edits, BadRangeTest,
    testing::Values(BadRangeCase{"InsertAtZero", [](FrameBuffer &s) { InsertSeconds(s, 0); }},
                    BadRangeCase{"InsertPastTheEnd", [](FrameBuffer &s) { InsertSeconds(s, LastSecond, 2); }},
                    BadRangeCase{"InsertNone", [](FrameBuffer &s) { InsertSeconds(s, 5, 0); }},
                    BadRangeCase{"InsertEndlessly", [](FrameBuffer &s) { InsertSeconds(s, 5, INT_MAX); }},
                    BadRangeCase{"DeleteEndlessly", [](FrameBuffer &s) { DeleteSeconds(s, 5, INT_MAX); }},
                    BadRangeCase{"DeleteAfterTheLast", [](FrameBuffer &s) { DeleteSeconds(s, LastSecond + 1); }},
                    BadRangeCase{"DeletePastTheEnd", [](FrameBuffer &s) { DeleteSeconds(s, 2, LastSecond); }},
                    BadRangeCase{"CopyBackwardsRange", [](FrameBuffer &s) { CopySeconds(s, 5, 4, 10); }},
                    BadRangeCase{"CopyRunningPastTheEnd", [](FrameBuffer &s) { CopySeconds(s, 1, 2, 1451, 3); }},
                    BadRangeCase{"CopyNoTimes", [](FrameBuffer &s) { CopySeconds(s, 1, 1, 2, 0); }},
                    BadRangeCase{"ClearPastTheEnd", [](FrameBuffer &s) { ClearSeconds(s, 1, LastSecond + 1); }},
                    BadRangeCase{"FadeOfASwitch",
                                 [](FrameBuffer &s) {
                                     // Output 5 is a switch and has no level to fade.
                                     Fade(s, 5, {1, 1, 0}, {1, 2, 9});
                                 }},
                    BadRangeCase{"FadeAboveTheTop",
                                 [](FrameBuffer &s) {
                                     // A fade ends at 127, although the level fields themselves
                                     // take values up to 255.
                                     Fade(s, 3, {1, 1, 0}, {1, 2, 128});
                                 }},
                    BadRangeCase{"FadeBelowZero",
                                 [](FrameBuffer &s) {
                                     Fade(s, 4, {1, 1, -1}, {1, 2, 9});
                                 }},
                    BadRangeCase{"FadeSlotThirtyOne",
                                 [](FrameBuffer &s) {
                                     Fade(s, 3, {1, 31, 0}, {2, 2, 9});
                                 }},
                    BadRangeCase{"FadePastTheLastSecond",
                                 [](FrameBuffer &s) {
                                     Fade(s, 3, {1, 1, 0}, {LastSecond + 1, 1, 9});
                                 }}),
    [](const auto &info) { return std::string(info.param.name); });

struct FadeCase {
    const char *name;
    int output;
    FadeEnd from;
    FadeEnd to;
    int firstFrame;
    std::vector<int> levels; // from firstFrame on
};

class FadeTest : public testing::TestWithParam<FadeCase> {};

TEST_P(FadeTest, SetsTheLevelsOnTheLineAndNothingElse) {
    const FadeCase &c = GetParam();
    const FrameBuffer before = Patterned();
    FrameBuffer after = before;
    Fade(after, c.output, c.from, c.to);
    const int lastFrame = c.firstFrame + int(c.levels.size()) - 1;
    ExpectFrames(before, after, [&](int frame) {
        // Starting from the old record means that the other outputs and the marks of a faded frame
        // are compared as well, not just the level.
        FrameRecord want = before.Frame(frame);
        if (frame >= c.firstFrame && frame <= lastFrame)
            SetLevel(want, c.output, static_cast<std::uint8_t>(c.levels[std::size_t(frame - c.firstFrame)]));
        return want;
    });
}

// An end is given as second, slot and level. Backwards names the later end first and must give the
// same ramp as UpWithinASecond. In OneFrame both ends are the same frame, there is no line to
// follow, and the second end's 90 wins over 50.
INSTANTIATE_TEST_SUITE_P(
    Fades, FadeTest,
    testing::Values(
        // 31.75, 63.5 and 95.25 on the line: the half goes up.
        FadeCase{"UpWithinASecond", 3, {2, 1, 0}, {2, 5, 127}, FrameOf(2, 1), {0, 32, 64, 95, 127}},
        FadeCase{"Backwards", 3, {2, 5, 127}, {2, 1, 0}, FrameOf(2, 1), {0, 32, 64, 95, 127}},
        // 127 - 31.75 = 95.25, 63.5, 31.75.
        FadeCase{"Down", 4, {2, 1, 127}, {2, 5, 0}, FrameOf(2, 1), {127, 95, 64, 32, 0}},
        FadeCase{"AcrossSeconds", 4, {1, 29, 10}, {2, 2, 40}, FrameOf(1, 29), {10, 20, 30, 40}},
        FadeCase{"OneFrame", 3, {3, 7, 50}, {3, 7, 90}, FrameOf(3, 7), {90}},
        FadeCase{"Flat", 3, {5, 28, 64}, {6, 1, 64}, FrameOf(5, 28), {64, 64, 64, 64}},
        FadeCase{"LastFrames", 4, {LastSecond, 29, 1}, {LastSecond, 30, 2}, FrameOf(LastSecond, 29), {1, 2}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(FadeTest, EveryFrameOfALongFadeLiesOnTheLine) {
    FrameBuffer scene;
    Fade(scene, 3, {1, 1, 0}, {LastSecond, 30, 127});
    const int first = FrameOf(1, 1);
    // The seconds lie one after another, so this is 1455 * 30 - 1 = 43649 steps for 127 levels,
    // and a level holds for about 344 frames. Rounding to the nearest level allows an error of one
    // half; a step added up frame by frame could drift beyond it.
    const int steps = FrameOf(LastSecond, 30) - first;
    for (int frame = first; frame <= first + steps; ++frame) {
        const double exact = 127.0 * (frame - first) / steps;
        ASSERT_LE(std::abs(scene.Level(frame, 3) - exact), 0.5) << "frame " << frame;
    }
}

} // namespace
} // namespace scene
