/*
 * Checks an index built from timing marks: it keeps the marks as read and derives from them a
 * sorted list of the distinct frames that lie in a second, a name for each, and a count of the
 * marks outside. Lookups by second give a range of places in that list or the nearest marked
 * second on either side. Shift() moves the marks, and the derived data follows.
 */
#include "scene/MarkIndex.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using namespace scene;

namespace {

TimingMark Mark(std::int64_t frame, std::string label = {}) { return {"t", frame, std::move(label)}; }

// A place is a position in Frames(), so the names come out in frame order, empty where a frame has
// no label.
std::vector<std::string> NamesOf(const MarkIndex &index) {
    std::vector<std::string> names;
    for (std::size_t place = 0; place < index.Frames().size(); ++place)
        names.emplace_back(index.NameAt(place));
    return names;
}

} // namespace

TEST(MarkIndexTest, FramesOfTheSecondsOnceEachInOrderAndTheRestCounted) {
    // Frames 29, 0, 1, -5 and the one after LastFrameInASecond are the five outside. Frame 31 is
    // given twice but listed once.
    const MarkIndex index({Mark(40), Mark(31), Mark(29), Mark(LastFrameInASecond + 1), Mark(31), Mark(30),
                           Mark(LastFrameInASecond), Mark(-5), Mark(0), Mark(1)});
    EXPECT_EQ(index.Frames(), (std::vector<int>{30, 31, 40, LastFrameInASecond}));
    EXPECT_EQ(index.Seconds(), (std::vector<int>{1, LastSecond}));
    EXPECT_EQ(index.OutsideCount(), 5u) << "before second 1 and after the last one, each mark counted";
    EXPECT_EQ(index.Marks().size(), 10u) << "kept in the order read";
    EXPECT_EQ(index.Marks()[0].frame, 40);

    const MarkIndex empty;
    EXPECT_TRUE(empty.Frames().empty());
    EXPECT_TRUE(empty.Seconds().empty());
    EXPECT_EQ(empty.OutsideCount(), 0u);
    EXPECT_EQ(empty.SecondAfter(1), 0);
    EXPECT_EQ(empty.SecondBefore(LastSecond), 0);
}

// A frame is known by the first of its marks, in the order read, that has a
// label: a later label does not rename it, an earlier mark without one does
// not hide it.
TEST(MarkIndexTest, AFrameIsNamedByItsFirstLabelledMark) {
    const MarkIndex index({Mark(FrameOf(2, 5)), Mark(FrameOf(2, 5), "Verse"), Mark(FrameOf(2, 5), "Echo"),
                           Mark(FrameOf(1, 1), "Intro"), Mark(FrameOf(3, 9)), Mark(0, "Count-in")});
    EXPECT_EQ(index.Frames(), (std::vector<int>{FrameOf(1, 1), FrameOf(2, 5), FrameOf(3, 9)}));
    EXPECT_EQ(NamesOf(index), (std::vector<std::string>{"Intro", "Verse", ""}));
}

TEST(MarkIndexTest, TheFramesOfASecond) {
    const MarkIndex index({Mark(FrameOf(4, 30)), Mark(FrameOf(5, 1)), Mark(FrameOf(5, 30)), Mark(FrameOf(6, 1))});
    // The pair is a half-open range of places. The frames are 149, 150, 179 and 180, so second 5
    // covers places 1 and 2; a second without marks gives an empty range where its frames would
    // go.
    EXPECT_EQ(index.PlacesOfSecond(5), (std::pair<std::size_t, std::size_t>{1, 3}));
    EXPECT_EQ(index.PlacesOfSecond(4), (std::pair<std::size_t, std::size_t>{0, 1}));
    EXPECT_EQ(index.PlacesOfSecond(3), (std::pair<std::size_t, std::size_t>{0, 0}));
    EXPECT_EQ(index.PlacesOfSecond(7), (std::pair<std::size_t, std::size_t>{4, 4}));
}

struct StepCase {
    const char *name;
    int from;
    // The starting second itself does not count, and 0 means there is none; seconds start at 1.
    int after;
    int before;
};

class MarkIndexStepTest : public testing::TestWithParam<StepCase> {};

// Marks in seconds 3 (its last slot), 7 (its first) and 1455.
TEST_P(MarkIndexStepTest, GoesToTheNextOrPreviousMarkedSecond) {
    const MarkIndex index({Mark(FrameOf(7, 1)), Mark(FrameOf(3, 30)), Mark(FrameOf(LastSecond, 12))});
    const StepCase &step = GetParam();
    EXPECT_EQ(index.SecondAfter(step.from), step.after);
    EXPECT_EQ(index.SecondBefore(step.from), step.before);
}

INSTANTIATE_TEST_SUITE_P(Seconds, MarkIndexStepTest,
                         testing::Values(StepCase{"BeforeTheFirst", 1, 3, 0}, StepCase{"OnAMarkedSecond", 3, 7, 0},
                                         StepCase{"Between", 5, 7, 3}, StepCase{"OnTheMiddleOne", 7, LastSecond, 3},
                                         StepCase{"OnTheLast", LastSecond, 0, 7},
                                         StepCase{"JustBeforeTheLast", LastSecond - 1, LastSecond, 7}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(MarkIndexTest, ShiftMovesTheMarksIntoAndOutOfTheSeconds) {
    MarkIndex index(ParseTimingMarks("0\t0\tcount-in\n1\t2\tVerse\n1455.94\n", "marks.txt"));
    EXPECT_EQ(index.Frames(), (std::vector<int>{31, LastFrameInASecond}));
    EXPECT_EQ(index.OutsideCount(), 1u);
    // The marks move from frames 1, 31 and 43679 to 46, 76 and 43724, so the first enters second 1
    // and the last leaves.
    index.Shift(45);
    EXPECT_EQ(index.Frames(), (std::vector<int>{46, 76}));
    EXPECT_EQ(NamesOf(index), (std::vector<std::string>{"count-in", "Verse"}));
    EXPECT_EQ(index.OutsideCount(), 1u);
    EXPECT_EQ(index.Marks()[0].time, "0") << "the times stay as written";
    // Marks outside are kept, so a shift can bring them back: 43724 - 75 = 43649 lies in second
    // 1454, while 46 and 76 drop to -29 and 1.
    index.Shift(-75);
    EXPECT_EQ(index.Frames(), (std::vector<int>{LastFrameInASecond - 30}));
    EXPECT_EQ(NamesOf(index), (std::vector<std::string>{""}));
    EXPECT_EQ(index.Seconds(), (std::vector<int>{LastSecond - 1}));
}
