/*
 * Checks how a scene's frames are condensed into a row of columns and how that row is kept current
 * while the scene is edited. The tests build on one another: first the last second in use, then
 * the span rounded up from it, then the scale that maps seconds and frames to columns, then the
 * one-pass column summary. SceneOverview comes last, because its results are compared with a fresh
 * SummarizeColumns at the expected scale. Each test fills its own FrameBuffer, and an overview
 * learns of an edit only through a later Show or ShowSecond call.
 */
#include "scene/SceneOverview.h"
#include "scene/SceneSummary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace scene {
namespace {

// ---------------------------------------------------------------------------
// The last second in use: one definition for scenetool info and the overview.

struct InUseCase {
    // Becomes the end of the generated test's name, so it must be unique in the list and made of
    // letters and digits.
    const char *name;
    std::function<void(FrameBuffer &)> fill;
    // The last second the search may look at. A case with LastSecond here is also checked against
    // Summarize.
    int upTo;
    // 0 means that no second up to the limit is in use, as seconds count from 1.
    int expected;
    // GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it a
    // failing case would be shown as the raw bytes of the struct.
    friend void PrintTo(const InUseCase &c, std::ostream *out) { *out << c.name; }
};

class LastSecondInUseTest : public testing::TestWithParam<InUseCase> {};

TEST_P(LastSecondInUseTest, IsTheLastSecondWithAnyByteSet) {
    FrameBuffer scene;
    GetParam().fill(scene);
    EXPECT_EQ(LastSecondInUse(scene, GetParam().upTo), GetParam().expected);
    // Summarize takes no limit, so its answer is comparable only when the search covers the whole
    // scene. In the case with limit 99, second 100 is in use and the two would differ.
    if (GetParam().upTo == LastSecond) {
        EXPECT_EQ(Summarize(scene).lastSecondInUse, GetParam().expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, LastSecondInUseTest,
    testing::Values(
        InUseCase{"Empty", [](FrameBuffer &) {}, LastSecond, 0},
        InUseCase{"FirstFrameOfFirstSecond", [](FrameBuffer &s) { s.SetSwitch(FrameOf(1, 1), 8, true); }, LastSecond,
                  1},
        InUseCase{"OnlyTheEndOfSceneMark", [](FrameBuffer &s) { s.MarkEndOfScene(7, 30); }, LastSecond, 7},
        InUseCase{"OneStrayMarkBit", [](FrameBuffer &s) { s.Frame(FrameOf(9, 2)).OutputBits = EndOfSceneSecondBit; },
                  LastSecond, 9},
        InUseCase{"LevelInTheLastFrameOfTheLastSecond",
                  [](FrameBuffer &s) { s.SetLevel(FrameOf(LastSecond, 30), 4, 1); }, LastSecond, LastSecond},
        InUseCase{"OnlyFramesOutsideAnySecond",
                  [](FrameBuffer &s) {
                      // The four frames are the first and last of each stretch outside the
                      // seconds: before second 1 and after the last second. A search that runs one
                      // frame too far at either end would report a second here instead of 0.
                      s.Frame(1) = {0xFF, 1, 1};
                      s.Frame(FrameOf(1, 1) - 1) = {0xFF, 1, 1};
                      s.Frame(LastFrameInASecond + 1) = {0xFF, 1, 1};
                      s.Frame(FrameCount) = {0xFF, 1, 1};
                  },
                  LastSecond, 0},
        // The empty end is passed over in blocks of 1,024 bytes counted
        // back from the last second's end; a byte just before one counts.
        InUseCase{"ByteJustBeforeASkippedBlock",
                  [](FrameBuffer &s) { s.Bytes()[OffsetOfSecond(LastSecond + 1) - 1024 - 1] = 1; }, LastSecond, 1444},
        InUseCase{"LaterSecondsAreNotLookedAt",
                  [](FrameBuffer &s) {
                      s.SetSwitch(FrameOf(12, 30), 1, true);
                      // Second 100 is the first one past the limit of 99, so including it by
                      // mistake would give 100 instead of 12.
                      s.SetSwitch(FrameOf(100, 1), 1, true);
                  },
                  99, 12},
        InUseCase{"UpToTheSecondInUse", [](FrameBuffer &s) { s.SetLevel(FrameOf(100, 30), 3, 5); }, 100, 100},
        InUseCase{"UpToNoSecond", [](FrameBuffer &s) { s.SetSwitch(FrameOf(1, 1), 1, true); }, 0, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(OverviewSpanTest, RoundsUpToWholeMinutesWithinTheScene) {
    // An empty scene still gets one minute. A full minute stays as it is (60 gives 60) and one
    // second more adds a minute (61 gives 120). Past 1440 the next whole minute would be 1500,
    // beyond the last second, so the span stops at 1455.
    const struct {
        int lastSecondInUse;
        int span;
    } cases[] = {{0, 60},    {1, 60},      {60, 60},     {61, 120},   {200, 240},
                 {240, 240}, {1440, 1440}, {1441, 1455}, {1455, 1455}};
    for (const auto &c : cases)
        EXPECT_EQ(OverviewSpan(c.lastSecondInUse), c.span) << "last second in use " << c.lastSecondInUse;
}

// ---------------------------------------------------------------------------
// The scale: where seconds and frames fall among the columns.

TEST(OverviewScaleTest, ColumnsAndSecondsOfTheWindowsStrip) {
    // Over 60 seconds each second is 750 / 60 = 12.5 columns wide: column 12 starts 0.96 seconds
    // in and goes to second 1, column 13 starts 1.04 seconds in and goes to second 2. Columns off
    // either end are clamped to the first or last second that an end column gives.
    const struct {
        int span;
        int column;
        int second;
    } atColumn[] = {
        {60, 0, 1},      {60, 12, 1},     {60, 13, 2},     {60, 749, 60},
        {240, 374, 120}, {240, 375, 121}, {240, 749, 240}, {1455, 749, 1454}, // second 1455 is narrower than a column
        {1455, 0, 1},    {240, -1, 1},    {240, 750, 240}, {240, 10000, 240},
    };
    for (const auto &c : atColumn)
        EXPECT_EQ((OverviewScale{c.span, 750}.SecondAt(c.column)), c.second)
            << "span " << c.span << ", column " << c.column;

    // The start is rounded up to a whole column: second 2 starts at 12.5, so its first column is
    // 13. Second 1455 starts at about 749.5 of 750 columns, which rounds up to 750, one past the
    // last column; no column starts inside that second.
    const struct {
        int span;
        int second;
        int firstColumn;
    } starts[] = {{60, 1, 0}, {60, 2, 13}, {60, 60, 738}, {240, 121, 375}, {1455, 1455, 750}};
    for (const auto &c : starts)
        EXPECT_EQ((OverviewScale{c.span, 750}.FirstColumnOf(c.second)), c.firstColumn)
            << "span " << c.span << ", second " << c.second;
}

// The parameterized tests register under the prefix Spans/, so they form a suite apart from the
// plain test that uses the same suite name.
class OverviewScaleTest : public testing::TestWithParam<OverviewScale> {};

// A column goes to the second whose columns start at or before it and end
// after it, so that a click anywhere on a second's columns finds it.
TEST_P(OverviewScaleTest, EveryColumnLiesInTheSecondItGoesTo) {
    const OverviewScale scale = GetParam();
    for (int column = 0; column < scale.columns; ++column) {
        const int second = scale.SecondAt(column);
        ASSERT_LE(scale.FirstColumnOf(second), column) << "column " << column;
        // For the last second of the span this asks for the start of second span + 1, which must
        // therefore be answered with a value above the last column.
        ASSERT_GT(scale.FirstColumnOf(second + 1), column) << "column " << column;
    }
}

TEST_P(OverviewScaleTest, EveryFrameOfTheSpanLiesInExactlyOneColumn) {
    const OverviewScale scale = GetParam();
    EXPECT_EQ(scale.FirstFrameOf(0), FrameOf(1, 1));
    // The column after the last one has a first frame too, the one just past the span. Loops over
    // a column's frames rely on it as their end.
    EXPECT_EQ(scale.FirstFrameOf(scale.columns), FrameOf(scale.span + 1, 1));
    for (int frame = FrameOf(1, 1); frame <= FrameOf(scale.span, SlotsPerSecond); ++frame) {
        const int column = scale.ColumnOfFrame(frame);
        ASSERT_GE(column, 0) << "frame " << frame;
        ASSERT_LT(column, scale.columns) << "frame " << frame;
        // A column owns the frames from its own first frame up to, but not including, the first
        // frame of the next. With both bounds met for each frame, none is lost or counted twice.
        ASSERT_LE(scale.FirstFrameOf(column), frame) << "frame " << frame;
        ASSERT_GT(scale.FirstFrameOf(column + 1), frame) << "frame " << frame;
    }
    EXPECT_EQ(scale.ColumnsOfSeconds(1, scale.span), (ColumnRange{0, scale.columns}));
    // Seconds past the span are cut off, not refused, so a range up to LastSecond ends at the last
    // column whatever the span.
    EXPECT_EQ(scale.ColumnsOfSeconds(1, LastSecond), (ColumnRange{0, scale.columns}));
    // A range that starts past the span has nothing left after the cut and must be empty, not the
    // last column.
    EXPECT_TRUE(scale.ColumnsOfSeconds(scale.span + 1, LastSecond).Empty());
    // Even a second narrower than a column gets one here, since the range covers the columns its
    // frames fall in. At span 1455 on 750 columns, second 1455 lies within column 749, although
    // FirstColumnOf puts its start at 750.
    const ColumnRange last = scale.ColumnsOfSeconds(scale.span, scale.span);
    EXPECT_EQ(last.end, scale.columns);
    EXPECT_GE(last.Count(), 1);
}

// The scales cover seconds wider than a column (12.5 columns each at 60 on 750), seconds narrower
// than one (1455 on 750), and divisions that leave a remainder, such as 60 on 7 and 1455 on 13.
INSTANTIATE_TEST_SUITE_P(Spans, OverviewScaleTest,
                         testing::Values(OverviewScale{60, 750}, OverviewScale{240, 750}, OverviewScale{1455, 750},
                                         OverviewScale{60, 7}, OverviewScale{1455, 13}),
                         [](const auto &info) {
                             return "Span" + std::to_string(info.param.span) + "In" +
                                    std::to_string(info.param.columns) + "Columns";
                         });

// ---------------------------------------------------------------------------
// The column summary.

// Six columns of ten seconds each over the first minute.
TEST(SummarizeColumnsTest, EachColumnShowsWhatAnyOfItsFramesHolds) {
    FrameBuffer scene;
    scene.SetSwitch(FrameOf(10, 30), 1, true); // the last frame of column 0
    scene.SetLevel(FrameOf(11, 1), 3, 50);
    // Column 1 covers seconds 11 to 20, so it holds both 50 and 200 for output 3 and must show the
    // higher.
    scene.SetLevel(FrameOf(12, 1), 3, 200);
    scene.SetLevel(FrameOf(20, 30), 4, 7);
    scene.Frame(FrameOf(25, 1)).OutputBits = EndOfSceneFirstBit; // a stray bit is no mark
    scene.MarkEndOfScene(35, 3);
    scene.SetSwitch(FrameOf(35, 3), 8, true);
    // Output n has bit n - 1, so outputs 2, 5, 6 and 7 give 0x02 + 0x10 + 0x20 + 0x40 = 0x72. They
    // sit in seconds 52 to 57, all within column 5.
    for (const int output : {2, 5, 6, 7})
        scene.SetSwitch(FrameOf(50 + output, 1), output, true);
    // These two frames border the span on both sides. If either were read, column 0 or column 5
    // would show levels of 9 and extra switches.
    scene.Frame(FrameOf(1, 1) - 1) = {0xF3, 9, 9}; // outside any second
    scene.Frame(FrameOf(61, 1)) = {0xF3, 9, 9};    // beyond the span

    const std::vector<OverviewColumn> expected{
        {0x01, 0, 0, false}, {0x00, 200, 7, false}, {0x00, 0, 0, false},
        {0x80, 0, 0, true},  {0x00, 0, 0, false},   {0x72, 0, 0, false},
    };
    EXPECT_EQ(SummarizeColumns(scene, {60, 6}), expected);
    EXPECT_TRUE(expected[5].SwitchOn(7));
    EXPECT_FALSE(expected[5].SwitchOn(1));
    EXPECT_EQ(expected[1].HighestLevel(3), 200);
    EXPECT_EQ(expected[1].HighestLevel(4), 7);
}

// With 750 columns over a minute a column holds 2.4 frames: frames 1 to 3
// of second 1 start in column 0, frame 4 in column 1.
TEST(SummarizeColumnsTest, AFrameShowsInTheColumnItStartsIn) {
    FrameBuffer scene;
    scene.SetSwitch(FrameOf(1, 3), 1, true);
    scene.SetSwitch(FrameOf(1, 4), 2, true);
    const std::vector<OverviewColumn> columns = SummarizeColumns(scene, {60, 750});
    EXPECT_EQ(columns[0].switches, 0x01);
    EXPECT_EQ(columns[1].switches, 0x02);
    EXPECT_EQ(columns[2].switches, 0x00);
}

// Random scenes, with marks and stray mark bits at every place of a
// column, read frame by frame through the buffer's own accessors.
TEST(SummarizeColumnsTest, AgreesWithReadingEveryFrame) {
    // The fixed seed makes a failure repeatable. The standard does not fix how
    // uniform_int_distribution maps the engine's numbers, so another standard library may produce
    // other scenes.
    std::mt19937 random(7u);
    FrameBuffer scene;
    for (auto &byte : scene.Bytes()) {
        const int roll = std::uniform_int_distribution<int>(0, 99)(random);
        // Nine bytes in ten are zero. With denser data a wide column would have nearly every
        // switch on and high levels, and a frame counted in the wrong column would hardly show.
        byte = roll < 90 ? 0 : static_cast<std::uint8_t>(std::uniform_int_distribution<int>(1, 255)(random));
    }
    for (const OverviewScale scale :
         {OverviewScale{60, 750}, OverviewScale{1455, 750}, OverviewScale{240, 13}, OverviewScale{1455, 7}}) {
        const std::vector<OverviewColumn> columns = SummarizeColumns(scene, scale);
        for (int column = 0; column < scale.columns; ++column) {
            OverviewColumn expected;
            for (int frame = scale.FirstFrameOf(column); frame < scale.FirstFrameOf(column + 1); ++frame) {
                // Only switch outputs go into the mask. Bits of the level outputs are left out, so
                // stray mark bits may not appear as switches in the summary.
                for (int output = 1; output <= OutputCount; ++output)
                    if (!IsLevelOutput(output) && scene.SwitchOn(frame, output))
                        expected.switches |= SwitchMask(output);
                expected.out3Level = std::max(expected.out3Level, scene.Level(frame, 3));
                expected.out4Level = std::max(expected.out4Level, scene.Level(frame, 4));
                expected.marked = expected.marked || scene.IsMarked(frame);
            }
            ASSERT_EQ(columns[std::size_t(column)], expected)
                << "span " << scale.span << ", " << scale.columns << " columns, column " << column;
        }
    }
}

// ---------------------------------------------------------------------------
// The overview kept current.

SceneOverview::Change ShowSecondOf(SceneOverview &overview, const FrameBuffer &scene, int second) {
    return overview.ShowSecond(
        second, std::span<const FrameRecord, SlotsPerSecond>(&scene.Frame(FrameOf(second, 1)), SlotsPerSecond));
}

TEST(SceneOverviewTest, AnEditInsideTheSpanRenewsOnlyItsColumns) {
    FrameBuffer scene;
    scene.SetSwitch(FrameOf(200, 1), 1, true);
    SceneOverview overview(750);
    EXPECT_TRUE(overview.Show(scene).rescaled);
    EXPECT_EQ(overview.Scale().span, 240);

    // At span 240 a column holds 7200 / 750 = 9.6 frames. Second 121 starts exactly at column 375,
    // whose share is slots 1 to 10, so an edit in slot 9 touches that column alone.
    scene.SetSwitch(FrameOf(121, 9), 6, true);
    SceneOverview::Change change = ShowSecondOf(overview, scene, 121);
    EXPECT_FALSE(change.rescaled);
    EXPECT_EQ(change.columns, (ColumnRange{375, 376}));
    EXPECT_TRUE(overview.Columns()[375].SwitchOn(6));

    change = ShowSecondOf(overview, scene, 121);
    EXPECT_TRUE(change.columns.Empty()) << "nothing changed";
    scene.SetSwitch(FrameOf(121, 9), 6, false);
    // A whole-scene Show also reports only the columns that came out different, not the full
    // width.
    EXPECT_EQ(overview.Show(scene).columns, (ColumnRange{375, 376}));
    EXPECT_FALSE(overview.Columns()[375].SwitchOn(6));
}

TEST(SceneOverviewTest, TheSpanFollowsTheLastSecondInUseBothWays) {
    FrameBuffer scene;
    SceneOverview overview(750);
    EXPECT_EQ(overview.Scale().span, 60);
    // The steps add up on one scene, so their order matters. Moving the mark to second 2 gives
    // 120, not 60, because the switch in second 61 is still on; the span drops to 60 only when
    // that is cleared as well.
    const struct {
        const char *what;
        std::function<void(FrameBuffer &)> edit;
        int span;
    } steps[] = {
        {"a switch in second 61", [](FrameBuffer &s) { s.SetSwitch(FrameOf(61, 1), 1, true); }, 120},
        {"the mark in second 1441", [](FrameBuffer &s) { s.MarkEndOfScene(1441, 30); }, 1455},
        {"the mark moved to second 2", [](FrameBuffer &s) { s.MarkEndOfScene(2, 1); }, 120},
        {"second 61 cleared", [](FrameBuffer &s) { s.SetSwitch(FrameOf(61, 1), 1, false); }, 60},
        {"a level in the last frame", [](FrameBuffer &s) { s.SetLevel(FrameOf(LastSecond, 30), 4, 1); }, 1455},
        {"New", [](FrameBuffer &s) { s.Clear(); }, 60},
    };
    int spanBefore = 60;
    for (const auto &step : steps) {
        step.edit(scene);
        const SceneOverview::Change change = overview.Show(scene);
        EXPECT_EQ(overview.Scale().span, step.span) << step.what;
        EXPECT_EQ(change.rescaled, step.span != spanBefore) << step.what;
        spanBefore = step.span;
    }
}

// A selection reaches past the seconds in use: the span takes the larger of
// the two, and falls back once the reach is gone.
TEST(SceneOverviewTest, TheSpanReachesASecondBeyondThoseInUse) {
    FrameBuffer scene;
    scene.SetSwitch(FrameOf(61, 1), 1, true);
    SceneOverview overview(750);
    overview.Show(scene);
    // The larger of 61, the last second in use, and the reach is rounded up: 100 stays within 120,
    // 121 needs 180. A reach of 30 or 0 is below 61 and leaves the span at 120.
    const struct {
        int reach;
        int span;
    } steps[] = {{100, 120}, {121, 180}, {1441, 1455}, {30, 120}, {0, 120}};
    int spanBefore = 120;
    for (const auto &step : steps) {
        const SceneOverview::Change change = overview.SetReach(step.reach);
        EXPECT_EQ(overview.Scale().span, step.span) << "reach " << step.reach;
        EXPECT_EQ(change.rescaled, step.span != spanBefore) << "reach " << step.reach;
        // SetReach is not handed the scene, so after a change of span the columns must be rebuilt
        // from what the last Show supplied.
        EXPECT_EQ(overview.Columns(), SummarizeColumns(scene, overview.Scale())) << "reach " << step.reach;
        spanBefore = step.span;
    }
    // The scene's own last second still moves the span under a reach.
    overview.SetReach(100);
    // The scene is now empty and the reach of 100 alone holds the span at 120. The switch in
    // second 300 then outweighs the reach.
    scene.SetSwitch(FrameOf(61, 1), 1, false);
    overview.Show(scene);
    EXPECT_EQ(overview.Scale().span, 120);
    scene.SetSwitch(FrameOf(300, 1), 1, true);
    overview.Show(scene);
    EXPECT_EQ(overview.Scale().span, 300);
}

TEST(SceneOverviewTest, FramesOutsideAnySecondChangeNothing) {
    FrameBuffer scene;
    SceneOverview overview(750);
    scene.Frame(5) = {0xFF, 1, 1};
    scene.Frame(FrameCount) = {0xFF, 1, 1};
    const SceneOverview::Change change = overview.Show(scene);
    EXPECT_TRUE(change.columns.Empty());
    EXPECT_FALSE(change.rescaled);
    EXPECT_EQ(overview.Columns(), SummarizeColumns(FrameBuffer(), {60, 750}));
}

TEST(SceneOverviewTest, MoreColumnsSummariseTheSameSceneAgain) {
    FrameBuffer scene;
    scene.SetSwitch(FrameOf(100, 1), 2, true);
    // Starting from a single column shows that the 750 columns come from the frames themselves, as
    // one column's summary could not be split up again.
    SceneOverview overview(1);
    overview.Show(scene);
    const SceneOverview::Change change = overview.SetColumns(750);
    // The span stays at 120 here. A new column count alone counts as a rescale, and the reported
    // range then covers the whole row.
    EXPECT_TRUE(change.rescaled);
    EXPECT_EQ(change.columns, (ColumnRange{0, 750}));
    EXPECT_EQ(overview.Columns(), SummarizeColumns(scene, {120, 750}));
}

// A long run of random edits, each shown either as a whole scene or as the
// one second it changed: after each the overview must equal a summary made
// afresh, and the change it reports must cover exactly the columns that differ.
class SceneOverviewFollowsTest : public testing::TestWithParam<int> {};

TEST_P(SceneOverviewFollowsTest, RandomEditsAsIfSummarisedAfresh) {
    const int columns = GetParam();
    std::mt19937 random(20261215u + unsigned(columns));
    const auto uniform = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    FrameBuffer scene;
    SceneOverview overview(columns);
    for (int edit = 0; edit < 2000; ++edit) {
        // A copy, taken before the edit is shown, since the overview's own columns are about to
        // change.
        const std::vector<OverviewColumn> before = overview.Columns();
        const int spanBefore = overview.Scale().span;
        // Two edits in three land within 70 seconds of this one. That is more than a minute, so
        // they can move the span across a boundary in either direction. The clamp keeps the pick
        // valid when the scene is empty and this is 0.
        const int lastInUse = LastSecondInUse(scene);
        // Mostly near the end of what is in use, where the span can move.
        const int second =
            uniform(0, 2) == 0 ? uniform(1, LastSecond) : std::clamp(lastInUse + uniform(-70, 70), 1, LastSecond);
        const int slot = uniform(1, SlotsPerSecond);
        // Stays true only while the edit is confined to the chosen second, which is the condition
        // for showing it through ShowSecondOf.
        bool oneSecond = true;
        switch (uniform(0, 9)) {
        case 0: // the whole second cleared, or the scene when it is large
            if (uniform(0, 4) == 0) {
                scene.Clear();
                oneSecond = false;
            } else {
                for (int s = 1; s <= SlotsPerSecond; ++s)
                    scene.Frame(FrameOf(second, s)) = {};
            }
            break;
        case 1:
            scene.MarkEndOfScene(second, slot);
            // Setting the mark also removes it from where it was before, possibly in another
            // second, so the whole scene has to be shown.
            oneSecond = false;
            break;
        case 2: // the frames outside any second
            scene.Frame(uniform(1, FrameOf(1, 1) - 1)).Out3Level = static_cast<std::uint8_t>(uniform(0, 255));
            scene.Frame(uniform(LastFrameInASecond + 1, FrameCount)).OutputBits = 0xFF;
            oneSecond = false;
            break;
        default:
            // Picks one of the three bytes of the slot's record. The offset runs from 0 to 89, so
            // it stays inside the second. Writing raw bytes also produces stray mark bits and
            // clears earlier values.
            scene.Bytes()[OffsetOfSecond(second) + std::size_t(3 * (slot - 1) + uniform(0, 2))] =
                static_cast<std::uint8_t>(uniform(0, 3) == 0 ? 0 : uniform(0, 255));
        }
        const SceneOverview::Change change =
            oneSecond && uniform(0, 1) == 0 ? ShowSecondOf(overview, scene, second) : overview.Show(scene);

        // No reach is set in this test, so the span follows from the last second in use alone.
        const OverviewScale scale{OverviewSpan(LastSecondInUse(scene)), columns};
        ASSERT_EQ(overview.Scale(), scale) << "edit " << edit;
        ASSERT_EQ(overview.Columns(), SummarizeColumns(scene, scale)) << "edit " << edit;
        ASSERT_EQ(change.rescaled, scale.span != spanBefore) << "edit " << edit;
        // After a rescale the old columns stand for other stretches of time, so comparing them one
        // by one would mean nothing.
        if (change.rescaled)
            continue;
        for (int column = 0; column < columns; ++column) {
            const bool differs = before[std::size_t(column)] != overview.Columns()[std::size_t(column)];
            const bool reported = column >= change.columns.first && column < change.columns.end;
            ASSERT_TRUE(reported || !differs) << "edit " << edit << ": column " << column << " not reported";
            // Only the two ends of the range must really differ. Columns between them may be
            // unchanged, because one range has to span separate differences: changes in columns 3
            // and 7 are reported as 3 up to 8.
            if (!change.columns.Empty() && (column == change.columns.first || column == change.columns.end - 1)) {
                ASSERT_TRUE(differs) << "edit " << edit << ": column " << column << " reported but unchanged";
            }
        }
    }
}

// With 750 columns an edit touches few of them and the reported range is narrow. With 7, even the
// shortest span puts over 250 frames in a column, so many edits are hidden by other frames and
// must report nothing.
INSTANTIATE_TEST_SUITE_P(Columns, SceneOverviewFollowsTest, testing::Values(750, 7),
                         [](const auto &info) { return std::to_string(info.param) + "Columns"; });

} // namespace
} // namespace scene
