/*
 * Checks that label text turns into marks on the right frames, that bad text is refused with an
 * exact message, and that marks can be shifted, used to pulse outputs in a scene and written back
 * as text. The checks are largely tables: a struct holds one case, a TEST_P body runs it and
 * INSTANTIATE_TEST_SUITE_P lists the cases. Small helpers turn parsed marks into tuples and a
 * refusal into its message. The pulse tests build the expected scene on a copy of the same
 * starting scene and compare frame by frame. The last test chains parsing, shifting, writing and
 * parsing again.
 */
#include "scene/TimingMarks.h"

#include "scene/MarkIndex.h"

#include "PatternedScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace scene {
namespace {

// The expected messages in the tables spell this name out, so changing it here alone breaks the
// refusal tests.
const std::string Name = "marks.txt";

// A mark as gtest can print and compare it: time, frame, label.
using MarkFields = std::tuple<std::string, std::int64_t, std::string>;

// Keeps the order of the marks, so comparing the result with an expected list checks the order as
// well as the contents.
std::vector<MarkFields> Fields(const std::vector<TimingMark> &marks) {
    std::vector<MarkFields> fields;
    for (const TimingMark &mark : marks)
        fields.emplace_back(mark.time, mark.frame, mark.label);
    return fields;
}

std::vector<MarkFields> Parsed(const std::string &text) { return Fields(ParseTimingMarks(text, Name)); }

// The message a text is refused with, or what it gave instead.
std::string Refusal(const std::string &text) {
    // Only TimingMarksError is turned into text. An exception of another type passes through to
    // gtest and fails the test instead of looking like a refusal.
    try {
        ParseTimingMarks(text, Name);
    } catch (const TimingMarksError &error) {
        return error.what();
    }
    return "(accepted)";
}

// Short form for the tables. Slots run from 1 to 30, and second 1 slot 1 is frame 30, so S(1, 2)
// is 31 and S(2, 17) is 2 * 30 + 17 - 1 = 76. Frames 1 to 29 lie before the first second and have
// no such pair.
constexpr int S(int second, int slot) { return FrameOf(second, slot); }

// ---------------------------------------------------------------------------
// Times and the frames they fall on

struct TimeCase {
    // Becomes the last part of the gtest name through the lambda at the end of the table, so it
    // must be unique within its table and hold only letters, digits or underscores.
    const char *name;
    const char *time;
    // 64 bits are needed: "999999999" lands on frame 999999999 * 30 + 1 = 29,999,999,971, which is
    // beyond a 32-bit integer.
    std::int64_t frame;
};

class FrameOfTimeTest : public testing::TestWithParam<TimeCase> {};

// The frame is the time times 30, rounded half away from zero, plus 1. "2.05" gives 61.5, rounds
// to 62 and lands on frame 63; "-0.05" gives -1.5, rounds to -2 and lands on -1. The value has to
// be worked out from the decimal digits: 2.05 has no exact binary form, and a product slightly
// under 61.5 would give 62.
TEST_P(FrameOfTimeTest, RoundsTheDecimalValueAsWrittenHalfAwayFromZero) {
    const auto &[name, time, frame] = GetParam();
    // No case expects this value, so a call that returns true without setting the frame still
    // fails the next comparison.
    std::int64_t found = -12345;
    ASSERT_TRUE(FrameOfTime(time, found));
    EXPECT_EQ(found, frame);
    // The same text also goes through the parser as a line with only a start, so the two ways to a
    // frame can't drift apart.
    const auto marks = ParseTimingMarks(std::string(time) + "\n", Name);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].frame, frame) << "a label file places the mark where FrameOfTime does";
}

// Half a frame is 1/60 s, or 0.01666..., which is why so many cases differ only in a late digit
// around it: "0.016666666666666666" stays on frame 1 and "0.016666666666666667" moves to frame 2.
// The long fractions show that no digit may be dropped before rounding. A comma is read as a
// point, and digits may be missing on one side of the point but not on both.
INSTANTIATE_TEST_SUITE_P(
    Times, FrameOfTimeTest,
    testing::Values(
        TimeCase{"Zero", "0", 1}, TimeCase{"NegativeZero", "-0.000", 1},
        TimeCase{"OneSecondIsSecondOneSlotTwo", "1.0", S(1, 2)},
        TimeCase{"TwoAndAHalfIsSecondTwoSlotSeventeen", "2.5", S(2, 17)},
        TimeCase{"JustBelowHalfAFrame", "0.016666", 1}, TimeCase{"JustAboveHalfAFrame", "0.016667", 2},
        TimeCase{"ManyDigitsJustAboveHalfAFrame", "0.0166666666666666666666667", 2},
        TimeCase{"ManyDigitsJustBelowHalfAFrame", "0.0166666666666666666666666", 1},
        TimeCase{"SeventeenDigitsJustBelowHalfAFrame", "0.01666666666666666", 1},
        TimeCase{"SeventeenDigitsJustAboveHalfAFrame", "0.01666666666666667", 2},
        TimeCase{"EighteenDigitsJustBelowHalfAFrame", "0.016666666666666666", 1},
        TimeCase{"EighteenDigitsJustAboveHalfAFrame", "0.016666666666666667", 2},
        TimeCase{"SeventeenNinesJustBelowAWholeSecond", "0.99999999999999999", S(1, 2)},
        TimeCase{"EighteenDigitsOfAnExactHalf", "2.050000000000000000", 63},
        TimeCase{"EighteenDigitsJustBelowAnExactHalf", "2.049999999999999999", 62},
        TimeCase{"ExactHalfRoundsUp", "0.05", 3}, TimeCase{"ExactHalfThatBinaryFractionsRoundDown", "2.05", 63},
        TimeCase{"ExactHalfWithTrailingZeros", "0.150000", 6}, TimeCase{"NegativeHalfRoundsAwayFromZero", "-0.05", -1},
        TimeCase{"NegativeJustBelowHalfAFrame", "-0.016666", 1},
        TimeCase{"NegativeJustAboveHalfAFrame", "-0.016667", 0}, TimeCase{"NegativeWholeSecond", "-1", -29},
        TimeCase{"LastFrameBeforeTheSeconds", "0.949999", 29}, TimeCase{"FirstFrameOfTheSeconds", "0.95", S(1, 1)},
        TimeCase{"JustBeforeOneSecond", "0.983333", S(1, 1)},
        TimeCase{"JustAfterOneSecondStartsRounding", "0.983334", S(1, 2)},
        TimeCase{"LastFrameOfTheSeconds", "1455.949999", LastFrameInASecond},
        TimeCase{"FirstFrameAfterTheSeconds", "1455.95", LastFrameInASecond + 1}, TimeCase{"DecimalComma", "12,5", 376},
        TimeCase{"NoDigitsBeforeThePoint", ".5", 16}, TimeCase{"NoDigitsAfterThePoint", "5.", 151},
        TimeCase{"NineDigits", "999999999", 29'999'999'971}, TimeCase{"NineDigitsWithLeadingZeros", "000000001", 31},
        TimeCase{"NineDigitsAndTheLargestFraction", "999999999.99", 30'000'000'001}),
    [](const auto &info) { return std::string(info.param.name); });

struct NotATimeCase {
    const char *name;
    const char *text;
};

class NotATimeTest : public testing::TestWithParam<NotATimeCase> {};

// A text that is no time must fail in both places: FrameOfTime returns false without touching its
// output, and the parser refuses a line that starts with it.
TEST_P(NotATimeTest, IsNoTimeAndRefusesTheLine) {
    const auto &[name, text] = GetParam();
    std::int64_t frame = 77;
    EXPECT_FALSE(FrameOfTime(text, frame));
    EXPECT_EQ(frame, 77) << "the frame is left alone";
    // The end and the label are good, so the start is the only reason for a refusal. The tabs
    // matter for the empty text: the line then begins with a tab and has an empty start, which is
    // refused, while a wholly empty line would be skipped.
    const std::string line = std::string(text) + "\t1000\tLabel";
    EXPECT_EQ(Refusal(line + "\n"), "marks.txt, line 1: not a timing mark: '" + line + "'");
}

// The limit of nine digits before the point counts digits, not value: "0000000001" is refused
// although it is only 1, while "000000001" is read. Exponents, a plus sign, hexadecimal, "inf" and
// "nan", which strtod would accept, are refused here, and so are digits outside ASCII.
INSTANTIATE_TEST_SUITE_P(Texts, NotATimeTest,
                         testing::Values(NotATimeCase{"Empty", ""}, NotATimeCase{"OnlyAMinus", "-"},
                                         NotATimeCase{"OnlyAPoint", "."}, NotATimeCase{"MinusAndPoint", "-."},
                                         NotATimeCase{"TenDigits", "1234567890"},
                                         NotATimeCase{"TenDigitsOfLeadingZeros", "0000000001"},
                                         NotATimeCase{"Exponent", "1e3"}, NotATimeCase{"CapitalExponent", "1.5E2"},
                                         NotATimeCase{"Infinity", "inf"}, NotATimeCase{"NotANumber", "nan"},
                                         NotATimeCase{"PlusSign", "+1"}, NotATimeCase{"TwoMinusSigns", "--1"},
                                         NotATimeCase{"TrailingMinus", "1-"}, NotATimeCase{"TwoPoints", "1.2.3"},
                                         NotATimeCase{"PointAndComma", "1,5.0"}, NotATimeCase{"Hexadecimal", "0x1F"},
                                         NotATimeCase{"Word", "abc"}, NotATimeCase{"DigitsThenLetters", "12s"},
                                         NotATimeCase{"ArabicIndicDigit", "\xD9\xA1"}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Label files that are read

struct ReadCase {
    const char *name;
    // Line ends may be \n, \r\n or a lone \r, mixed in one text, and the last line needs none. A
    // byte order mark at the start is dropped. Empty lines, lines of spaces and lines whose first
    // byte is a backslash give no mark.
    std::string text;
    // The time is kept as text with a comma turned into a point and nothing else tidied: "12,5"
    // becomes "12.5" and "5," becomes "5.". The frame comes from the start alone; the end is
    // checked but not kept.
    std::vector<MarkFields> marks;
};

// A line that holds a tab is split at tabs only, and everything after the second tab is the label,
// with its spaces and further tabs. A line without a tab is split at runs of spaces, and the label
// is what follows the end, so "1    2     Verse  1" gives the label "Verse  1" with its inner
// spaces untouched.
class ReadLabelsTest : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadLabelsTest, GivesTheMarksInTheFilesOrder) {
    const auto &[name, text, marks] = GetParam();
    EXPECT_EQ(Parsed(text), marks);
}

// Marks are neither sorted, merged nor dropped when read: 3, 1, 2 stay in that order, the times
// 1.0, 1.01 and 0.99 give three marks on frame 31, and times before frame 1 or past the last
// second are kept. An end equal to the start is accepted by value, so "1,50" with "01.5" passes
// although the texts differ.
INSTANTIATE_TEST_SUITE_P(
    Files, ReadLabelsTest,
    testing::Values(ReadCase{"StartEndAndLabel", "12.500000\t12.500000\tVerse 1\n", {{"12.500000", 376, "Verse 1"}}},
                    ReadCase{"StartAlone", "1\n", {{"1", 31, ""}}}, ReadCase{"StartAndEnd", "1\t2\n", {{"1", 31, ""}}},
                    ReadCase{"EmptyEndBetweenTabs", "1\t\tChorus\n", {{"1", 31, "Chorus"}}},
                    ReadCase{"TrailingTab", "1\t\n", {{"1", 31, ""}}},
                    ReadCase{"RangeIsOneMarkAtItsStart", "2.5\t40\tBridge\n", {{"2.5", 76, "Bridge"}}},
                    ReadCase{"SpacesSeparate", "1 2 Verse 1\n", {{"1", 31, "Verse 1"}}},
                    ReadCase{"RunsOfSpacesSeparate", "1    2     Verse  1\n", {{"1", 31, "Verse  1"}}},
                    ReadCase{"SpacesStartAndEnd", "1  2\n", {{"1", 31, ""}}},
                    ReadCase{"TabsInsideTheLabel", "1\t2\tA\tB\t\n", {{"1", 31, "A\tB\t"}}},
                    ReadCase{"LabelKeepsItsSpaces", "1\t2\t  Verse 1 \n", {{"1", 31, "  Verse 1 "}}},
                    ReadCase{"DecimalCommasReadAsPoints",
                             "12,5\t13,25\tx\n-0,5\n5,\n-,25\n",
                             {{"12.5", 376, "x"}, {"-0.5", -14, ""}, {"5.", 151, ""}, {"-.25", -7, ""}}},
                    ReadCase{"EndEqualToStartAsWrittenOtherwise", "1,50\t01.5\n", {{"1.50", 46, ""}}},
                    ReadCase{"NegativeStartAndLaterNegativeEnd", "-2\t-1\tcount-in\n", {{"-2", -59, "count-in"}}},
                    ReadCase{"CrlfLineEnds", "1\t1\ta\r\n2\t2\tb\r\n", {{"1", 31, "a"}, {"2", 61, "b"}}},
                    ReadCase{"LoneCrLineEnds", "1.0\t1.0\ta\r2.0\t2.0\tb\r", {{"1.0", 31, "a"}, {"2.0", 61, "b"}}},
                    ReadCase{"MixedLineEnds",
                             "1\r2\n3\r\n\r\n4\r\r5",
                             {{"1", 31, ""}, {"2", 61, ""}, {"3", 91, ""}, {"4", 121, ""}, {"5", 151, ""}}},
                    ReadCase{"ByteOrderMark",
                             "\xEF\xBB\xBF"
                             "1\t1\ta\n",
                             {{"1", 31, "a"}}},
                    ReadCase{"NoLineEndAtTheEnd", "1\n2", {{"1", 31, ""}, {"2", 61, ""}}},
                    ReadCase{"BackslashLinesSkipped",
                             "1\t1\ta\n\\\t100.000000\t2000.000000\n\\ anything at all\n2\t2\tb\n",
                             {{"1", 31, "a"}, {"2", 61, "b"}}},
                    ReadCase{"EmptyAndSpaceOnlyLinesSkipped", "\n   \n1\n\r\n  \r\n\n", {{"1", 31, ""}}},
                    ReadCase{"FilesOrderKept", "3\n1\n2\n", {{"3", 91, ""}, {"1", 31, ""}, {"2", 61, ""}}},
                    ReadCase{"SeveralMarksOnOneFrame",
                             "1.0\t1.0\ta\n1.01\t1.01\tb\n0.99\t0.99\tc\n",
                             {{"1.0", 31, "a"}, {"1.01", 31, "b"}, {"0.99", 31, "c"}}},
                    ReadCase{"MarksOutsideTheSecondsKept",
                             "0\n0.9\n1455.95\n-3\n",
                             {{"0", 1, ""}, {"0.9", 28, ""}, {"1455.95", LastFrameInASecond + 1, ""}, {"-3", -89, ""}}},
                    ReadCase{"Utf8Label",
                             "1\t1\tStrophe \xC3\xA9t\xC3\xA9 \xF0\x9F\x8E\xB5\n",
                             {{"1", 31, "Strophe \xC3\xA9t\xC3\xA9 \xF0\x9F\x8E\xB5"}}}),
    [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Label files that are refused

struct RefusedCase {
    const char *name;
    // Cases with zero bytes pass an explicit length, because a string built from a plain literal
    // would stop at the first zero. Some literals are split in two because a hexadecimal escape
    // takes in all hexadecimal digits that follow it, and "\0" followed by "1" would be read as
    // one octal escape.
    std::string text;
    // Compared in full. A refused line is quoted without its line end, with a zero byte written as
    // a backslash and a 0, and cut to at most 80 bytes with "..." after it. The cut never splits a
    // UTF-8 character: 79 letters and a two-byte character make 81 bytes, so only the 79 letters
    // are shown.
    std::string message;
};

class RefusedLabelsTest : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedLabelsTest, WithTheFileTheLineAndWhatWasFound) {
    const auto &[name, text, message] = GetParam();
    EXPECT_EQ(Refusal(text), message);
}

// Since a tab makes a line split at tabs only, "1 2\tVerse" has the start "1 2" and is refused. A
// backslash skips a line only as its first byte, so spaces before it make the line bad. UTF-32
// little endian begins with the same two bytes as UTF-16 little endian, so the longer mark has to
// be tried first to give the right message. A text that yields no mark at all is refused as well.
INSTANTIATE_TEST_SUITE_P(
    Files, RefusedLabelsTest,
    testing::Values(
        RefusedCase{"WordAfterGoodLines", "1\t1\ta\n2\t2\tb\nabc\n4\n", "marks.txt, line 3: not a timing mark: 'abc'"},
        RefusedCase{"EndIsNoNumber", "1\tx\tVerse\n", "marks.txt, line 1: not a timing mark: '1\tx\tVerse'"},
        RefusedCase{"LabelWithoutAnEnd", "1 Verse\n", "marks.txt, line 1: not a timing mark: '1 Verse'"},
        RefusedCase{"SpacesBeforeTheLabelOnATabLine", "1 2\tVerse\n",
                    "marks.txt, line 1: not a timing mark: '1 2\tVerse'"},
        RefusedCase{"EmptyStartBeforeATab", "\t1\tx\n", "marks.txt, line 1: not a timing mark: '\t1\tx'"},
        RefusedCase{"OnlyATab", "\t\n", "marks.txt, line 1: not a timing mark: '\t'"},
        RefusedCase{"EndBeforeStart", "2\t1.999999\tx\n",
                    "marks.txt, line 1: the end is before the start: '2\t1.999999\tx'"},
        RefusedCase{"NegativeEndBeforeStart", "-1 -1.5\n", "marks.txt, line 1: the end is before the start: '-1 -1.5'"},
        RefusedCase{"EndBeforeStartInCommas", "1,5\t1,25\n",
                    "marks.txt, line 1: the end is before the start: '1,5\t1,25'"},
        RefusedCase{"SkippedLinesAreCounted", "\\ x\n\n   \n1\nbad\n", "marks.txt, line 5: not a timing mark: 'bad'"},
        RefusedCase{"CrlfLineShownWithoutItsEnd", "1\r\nabc\r\n", "marks.txt, line 2: not a timing mark: 'abc'"},
        RefusedCase{"LoneCrLinesCounted", "1\r\r\nabc\r2\r", "marks.txt, line 3: not a timing mark: 'abc'"},
        RefusedCase{"ZeroBytesShownAsBackslashZero", std::string("1\0x\t2\n", 6),
                    "marks.txt, line 1: not a timing mark: '1\\0x\t2'"},
        RefusedCase{"Utf16LittleEndian",
                    std::string("\xFF\xFE"
                                "1\0\n\0",
                                6),
                    "marks.txt is UTF-16 text; save it as UTF-8."},
        RefusedCase{"Utf16BigEndian",
                    std::string("\xFE\xFF\0"
                                "1\0\n",
                                6),
                    "marks.txt is UTF-16 text; save it as UTF-8."},
        RefusedCase{"Utf32LittleEndian",
                    std::string("\xFF\xFE\0\0"
                                "1\0\0\0",
                                8),
                    "marks.txt is UTF-32 text; save it as UTF-8."},
        RefusedCase{"Utf32BigEndian",
                    std::string("\0\0\xFE\xFF\0\0\0"
                                "1",
                                8),
                    "marks.txt is UTF-32 text; save it as UTF-8."},
        // A scene file chosen by mistake is one line of zero bytes.
        RefusedCase{"LongLineQuotedByItsStart", std::string(131072, '\0'),
                    "marks.txt, line 1: not a timing mark: '" +
                        [] {
                            std::string zeros;
                            // The 80-byte limit applies to the bytes of the line, before zeros are
                            // written out, so the message holds 80 pairs, or 160 characters, ahead
                            // of the dots.
                            for (int zero = 0; zero < 80; ++zero)
                                zeros += "\\0";
                            return zeros;
                        }() +
                        "...'"},
        RefusedCase{"LongLineCutOnAWholeCharacter", "1\n" + std::string(79, 'x') + "\xC3\xA9" + "yz\n",
                    "marks.txt, line 2: not a timing mark: '" + std::string(79, 'x') + "...'"},
        RefusedCase{"LineOfEightyBytesQuotedWhole", std::string(80, 'x') + "\n",
                    "marks.txt, line 1: not a timing mark: '" + std::string(80, 'x') + "'"},
        RefusedCase{"ByteOrderMarkNotCounted",
                    "\xEF\xBB\xBF"
                    "x\n",
                    "marks.txt, line 1: not a timing mark: 'x'"},
        RefusedCase{"ByteOrderMarkAfterTheStart",
                    "1\n\xEF\xBB\xBF"
                    "2\n",
                    "marks.txt, line 2: not a timing mark: '\xEF\xBB\xBF"
                    "2'"},
        RefusedCase{"SpacesBeforeABackslash", "  \\ x\n", "marks.txt, line 1: not a timing mark: '  \\ x'"},
        RefusedCase{"EmptyText", "", "No timing marks in marks.txt."},
        RefusedCase{"OnlyEmptyLines", "\n  \n\r\n", "No timing marks in marks.txt."},
        RefusedCase{"OnlyBackslashLines", "\\\t1\t2\n", "No timing marks in marks.txt."},
        RefusedCase{"OnlyAByteOrderMark", "\xEF\xBB\xBF", "No timing marks in marks.txt."}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(LabelFileLimitsTest, ThirtyTwoMebibytesAreReadAndOneByteMoreIsRefused) {
    // One mark, then a line of spaces up to the size.
    std::string text = "1\t1\tstart\n";
    // Fills the text up to exactly the limit. The padding forms a second line of spaces, which is
    // skipped, so the size grows without adding a mark.
    text.resize(LargestLabelFile, ' ');
    EXPECT_EQ(Parsed(text), (std::vector<MarkFields>{{"1", 31, "start"}}));
    // One space more leaves the meaning of the text unchanged, so the refusal can only come from
    // its size.
    text.push_back(' ');
    EXPECT_EQ(Refusal(text), "marks.txt is larger than 32 MiB, too large for a label file.");
}

TEST(LabelFileLimitsTest, AHundredThousandMarksAreReadAndOneMoreIsRefused) {
    std::string text;
    // The marks all fall on frame 1, which shows that the limit counts marks and not the different
    // frames they land on.
    for (std::size_t mark = 0; mark < MostTimingMarks; ++mark)
        text += "0\n";
    EXPECT_EQ(ParseTimingMarks(text, Name).size(), MostTimingMarks);
    EXPECT_EQ(Refusal(text + "0\n"), "marks.txt holds more than 100,000 timing marks.");
    EXPECT_EQ(Parsed(text + "\\ a comment\n\n").size(), MostTimingMarks) << "skipped lines are no marks";
}

struct LabelCutCase {
    const char *name;
    std::string label;
    // Length in bytes of the part of the label that stays, not in characters.
    std::size_t kept;
};

class LabelCutTest : public testing::TestWithParam<LabelCutCase> {};

// A longer label is shortened and its mark kept; the line is not refused.
TEST_P(LabelCutTest, KeepsAtMostAThousandBytesEndingOnAWholeCharacter) {
    const auto &[name, label, kept] = GetParam();
    // The tab form is needed here: after the second tab everything belongs to the label, so labels
    // that begin with spaces or hold tabs arrive whole.
    const auto marks = ParseTimingMarks("1\t1\t" + label + "\n", Name);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].label, label.substr(0, kept));
}

const std::string Eacute = "\xC3\xA9";            // two bytes
const std::string Euro = "\xE2\x82\xAC";          // three bytes
const std::string MusicNote = "\xF0\x9F\x8E\xB5"; // four bytes

// A character that would cross byte 1000 is dropped entirely: 999 letters and a two-byte character
// keep 999 bytes, while 998 letters and the same character fit exactly. In the last case 300
// characters of four bytes make 1200 bytes and are cut to 250 characters, which is 1000 bytes.
INSTANTIATE_TEST_SUITE_P(
    Labels, LabelCutTest,
    testing::Values(LabelCutCase{"AThousandBytesKept", std::string(1000, 'a'), 1000},
                    LabelCutCase{"OneByteMoreCut", std::string(1001, 'a'), 1000},
                    LabelCutCase{"SpacesAndTabsCountToo", std::string(600, ' ') + std::string(600, '\t'), 1000},
                    LabelCutCase{"TwoByteCharacterEndingTheThousand", std::string(998, 'a') + Eacute + "b", 1000},
                    LabelCutCase{"TwoByteCharacterAcrossTheEnd", std::string(999, 'a') + Eacute, 999},
                    LabelCutCase{"ThreeByteCharacterAcrossTheEnd", std::string(998, 'a') + Euro, 998},
                    LabelCutCase{"FourByteCharacterAcrossTheEnd", std::string(997, 'a') + MusicNote, 997},
                    LabelCutCase{"FourByteCharacterJustFitting", std::string(996, 'a') + MusicNote + "z", 1000},
                    LabelCutCase{"OnlyFourByteCharacters",
                                 [] {
                                     std::string label;
                                     for (int character = 0; character < 300; ++character)
                                         label += MusicNote;
                                     return label;
                                 }(),
                                 1000}),
    [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Marks and seconds

TEST(IsFrameOfASecondTest, AtBothEdges) {
    // Frames at or below 0 and frames past the end are valid arguments that give false, which
    // matters because marks may lie there after reading or shifting.
    EXPECT_FALSE(IsFrameOfASecond(-1));
    EXPECT_FALSE(IsFrameOfASecond(0));
    EXPECT_FALSE(IsFrameOfASecond(S(1, 1) - 1));
    EXPECT_TRUE(IsFrameOfASecond(S(1, 1)));
    EXPECT_TRUE(IsFrameOfASecond(LastFrameInASecond));
    EXPECT_FALSE(IsFrameOfASecond(LastFrameInASecond + 1));
    EXPECT_FALSE(IsFrameOfASecond(FrameCount));
    EXPECT_FALSE(IsFrameOfASecond(std::int64_t(1) << 40)) << "no narrowing of a far frame into a second";
}

// The frames start as 1, 31 and the last frame in a second, because 1455.94 * 30 = 43678.2 rounds
// to 43678 and 1 is added. Moving by 45 and then by -75 leaves each 30 lower than it began. Frames
// are not clamped on the way, so no distance between marks is lost, and the time texts stay as
// read.
TEST(ShiftTimingMarksTest, MovesTheFramesAloneIntoAndOutOfTheSeconds) {
    auto marks = ParseTimingMarks("0\t0\tcount-in\n1\t2\tVerse\n1455.94\n", Name);
    ShiftTimingMarks(marks, 45);
    EXPECT_EQ(Fields(marks), (std::vector<MarkFields>{
                                 {"0", 46, "count-in"}, {"1", 76, "Verse"}, {"1455.94", LastFrameInASecond + 45, ""}}));
    ShiftTimingMarks(marks, -75);
    EXPECT_EQ(Fields(marks), (std::vector<MarkFields>{
                                 {"0", -29, "count-in"}, {"1", 1, "Verse"}, {"1455.94", LastFrameInASecond - 30, ""}}));
    ShiftTimingMarks(marks, 0);
    EXPECT_EQ(marks[1].frame, 1);
}

// ---------------------------------------------------------------------------
// Outputs as typed

struct OutputsCase {
    const char *name;
    const char *text;
    // A refused text and an empty one give the same empty list, so a caller can't tell them apart
    // by the result.
    std::vector<int> outputs; // empty: refused
};

class PulseOutputsTest : public testing::TestWithParam<OutputsCase> {};

// Order matters because a chase uses the outputs in the order typed: "8,3,1" must not come back
// sorted.
TEST_P(PulseOutputsTest, ReadsAListOfDistinctOutputs) {
    const auto &[name, text, outputs] = GetParam();
    EXPECT_EQ(PulseOutputsFromText(text), outputs);
}

// An item is a single digit from 1 to 8 with optional spaces around it, and items are parted by
// commas. One bad, missing or repeated item refuses the whole list; nothing is returned for the
// good items before it.
INSTANTIATE_TEST_SUITE_P(
    Texts, PulseOutputsTest,
    testing::Values(OutputsCase{"One", "1", {1}}, OutputsCase{"List", "1, 2, 5", {1, 2, 5}},
                    OutputsCase{"ChaseOrderKept", "8,3,1", {8, 3, 1}},
                    OutputsCase{"AllEight", "1,2,3,4,5,6,7,8", {1, 2, 3, 4, 5, 6, 7, 8}},
                    OutputsCase{"SpacesAround", "  4 ,  3  ", {4, 3}}, OutputsCase{"Empty", "", {}},
                    OutputsCase{"Spaces", "   ", {}}, OutputsCase{"Zero", "0", {}}, OutputsCase{"Nine", "9", {}},
                    OutputsCase{"TwoDigits", "12", {}}, OutputsCase{"LeadingZero", "01", {}},
                    OutputsCase{"Twice", "1, 2, 1", {}}, OutputsCase{"EmptyItem", "1,,2", {}},
                    OutputsCase{"TrailingComma", "1,", {}}, OutputsCase{"LeadingComma", ",1", {}},
                    OutputsCase{"SpacesInsteadOfCommas", "1 2", {}}, OutputsCase{"Semicolons", "1;2", {}},
                    OutputsCase{"Sign", "-1", {}}, OutputsCase{"Decimal", "1.0", {}},
                    OutputsCase{"NineItems", "1,2,3,4,5,6,7,8,1", {}}, OutputsCase{"Letter", "a", {}}),
    [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Pulses

using fixtures::Patterned;

// Frames first to last of one output switched on, or set to the level.
struct Pulse {
    // The last frame is included, so a pulse of three frames from S(1, 2) ends at S(1, 4).
    int first;
    int last;
    int output;
};

// Plain reference for the expected scene: it does no clipping, counting or choosing of marks.
// Those results must already be in the pulses of the case, so a mistake in PulseAtMarks can't be
// repeated here.
FrameBuffer WithPulses(const FrameBuffer &before, const std::vector<Pulse> &pulses, int level) {
    FrameBuffer after = before;
    for (const Pulse &pulse : pulses)
        for (int frame = pulse.first; frame <= pulse.last; ++frame)
            if (IsLevelOutput(pulse.output))
                after.SetLevel(frame, pulse.output, std::uint8_t(level));
            else
                after.SetSwitch(frame, pulse.output, true);
    return after;
}

// Compares the switch bits and both levels of each frame, so a change outside the pulses is found
// too. It stops after five wrong frames to keep the output short when a whole scene differs.
void ExpectSameScene(const FrameBuffer &after, const FrameBuffer &expected) {
    int wrong = 0;
    for (int frame = 1; frame <= FrameCount && wrong < 5; ++frame) {
        const FrameRecord &got = after.Frame(frame);
        const FrameRecord &want = expected.Frame(frame);
        if (got.OutputBits != want.OutputBits || got.Out3Level != want.Out3Level || got.Out4Level != want.Out4Level) {
            ++wrong;
            // The values are cast to int because a stream would print a byte-sized value as a
            // character.
            ADD_FAILURE() << "frame " << frame << " (second " << SecondOf(frame) << " slot " << SlotOf(frame)
                          << "): got " << int(got.OutputBits) << ' ' << int(got.Out3Level) << ' ' << int(got.Out4Level)
                          << ", expected " << int(want.OutputBits) << ' ' << int(want.Out3Level) << ' '
                          << int(want.Out4Level);
        }
    }
}

// The defaults take each mark over the full range of seconds at level 127, so a case names only
// what it is about. The values are handed to PulseSettings by position, so the order here must
// match the order of its fields.
PulseSettings Settings(std::vector<int> outputs, int frames, int level = 127, int every = 1, int firstSecond = 1,
                       int lastSecond = LastSecond) {
    return {std::move(outputs), frames, level, every, firstSecond, lastSecond};
}

struct PulseCase {
    const char *name;
    std::vector<int> marks;
    PulseSettings settings;
    // What the scene must gain, already cut at the last allowed second. Pulses may overlap, since
    // setting a frame twice gives the same result.
    std::vector<Pulse> pulses;
};

class PulseAtMarksTest : public testing::TestWithParam<PulseCase> {};

// PulseAtMarks changes the scene in place, so the untouched copy is kept as the base for the
// expected scene. Starting from a patterned scene instead of an empty one shows whether other
// outputs and frames keep their values.
TEST_P(PulseAtMarksTest, SwitchesOnTheTakenMarksAndNothingElse) {
    const auto &[name, marks, settings, pulses] = GetParam();
    const FrameBuffer before = Patterned();
    FrameBuffer after = before;
    PulseAtMarks(after, marks, settings);
    ExpectSameScene(after, WithPulses(before, pulses, settings.level));
}

// Marks outside the from and to seconds are left out before counting. With every second mark taken
// from seconds 2 to 3, the marks S(2, 5), S(2, 9) and S(3, 1) count as first to third, so S(2, 5)
// and S(3, 1) are taken. The chase moves on per mark taken, not per mark passed: outputs 1 and 2
// on every second of five marks give 1, 2, 1. A pulse may run into the next second but ends with
// the to second.
INSTANTIATE_TEST_SUITE_P(
    Pulses, PulseAtMarksTest,
    testing::Values(
        PulseCase{"OneOutputAtEachMark",
                  {S(1, 2), S(2, 17)},
                  Settings({1}, 3),
                  {{S(1, 2), S(1, 4), 1}, {S(2, 17), S(2, 19), 1}}},
        PulseCase{"ChaseTakesTheOutputsInTurn",
                  {S(1, 1), S(1, 10), S(2, 1), S(3, 1)},
                  Settings({5, 3, 8}, 2, 90),
                  {{S(1, 1), S(1, 2), 5}, {S(1, 10), S(1, 11), 3}, {S(2, 1), S(2, 2), 8}, {S(3, 1), S(3, 2), 5}}},
        PulseCase{"EverySecondMark",
                  {S(1, 1), S(2, 1), S(3, 1), S(4, 1), S(5, 1)},
                  Settings({1, 2}, 1, 127, 2),
                  {{S(1, 1), S(1, 1), 1}, {S(3, 1), S(3, 1), 2}, {S(5, 1), S(5, 1), 1}}},
        PulseCase{"EveryThirdMarkInAChase",
                  {S(1, 1), S(1, 2), S(1, 3), S(1, 4), S(1, 5), S(1, 6), S(1, 7)},
                  Settings({2, 4}, 1, 60, 3),
                  {{S(1, 1), S(1, 1), 2}, {S(1, 4), S(1, 4), 4}, {S(1, 7), S(1, 7), 2}}},
        PulseCase{"EveryLongerThanTheMarksTakesTheFirst",
                  {S(7, 7), S(8, 8), S(9, 9)},
                  Settings({6}, 2, 127, 16),
                  {{S(7, 7), S(7, 8), 6}}},
        PulseCase{"CountingStartsAtTheFromSecond",
                  {S(1, 1), S(2, 5), S(2, 9), S(3, 1), S(4, 1)},
                  Settings({6}, 1, 127, 2, 2, 3),
                  {{S(2, 5), S(2, 5), 6}, {S(3, 1), S(3, 1), 6}}},
        PulseCase{"PulseRunsIntoTheNextSecond", {S(1, 29)}, Settings({7}, 5), {{S(1, 29), S(2, 3), 7}}},
        PulseCase{
            "TheToSecondCutsAPulse", {S(1, 29), S(2, 1)}, Settings({7}, 5, 127, 1, 1, 1), {{S(1, 29), S(1, 30), 7}}},
        PulseCase{"OverlappingPulsesOfOneOutput",
                  {S(3, 1), S(3, 3)},
                  Settings({8}, 5),
                  {{S(3, 1), S(3, 5), 8}, {S(3, 3), S(3, 7), 8}}},
        PulseCase{"AWholeSecond", {S(4, 1)}, Settings({4}, 30), {{S(4, 1), S(4, 30), 4}}},
        PulseCase{"LevelsOverwriteWhateverWasThere",
                  {S(6, 3), S(6, 20)},
                  Settings({3, 4}, 30, 1),
                  {{S(6, 3), S(7, 2), 3}, {S(6, 20), S(7, 19), 4}}},
        PulseCase{"EndOfSceneBitsStayAsTheyWere",
                  {S(1, 1), S(2, 1), S(3, 1), S(4, 1), S(5, 1), S(6, 1), S(7, 1), S(8, 1)},
                  Settings({1, 2, 3, 4, 5, 6, 7, 8}, 30, 127),
                  {{S(1, 1), S(1, 30), 1},
                   {S(2, 1), S(2, 30), 2},
                   {S(3, 1), S(3, 30), 3},
                   {S(4, 1), S(4, 30), 4},
                   {S(5, 1), S(5, 30), 5},
                   {S(6, 1), S(6, 30), 6},
                   {S(7, 1), S(7, 30), 7},
                   {S(8, 1), S(8, 30), 8}}},
        PulseCase{"MarksOutsideFromToAreSkipped",
                  {S(1, 1), S(4, 30), S(9, 1), S(11, 1), S(12, 30)},
                  Settings({1}, 3, 127, 1, 5, 10),
                  {{S(9, 1), S(9, 3), 1}}},
        PulseCase{"OneSecondRange",
                  {S(2, 30), S(3, 1), S(3, 30), S(4, 1)},
                  Settings({1}, 2, 127, 1, 3, 3),
                  {{S(3, 1), S(3, 2), 1}, {S(3, 30), S(3, 30), 1}}},
        PulseCase{"TheLastSecondEndsThePulse",
                  {S(LastSecond, 28)},
                  Settings({2}, 10),
                  {{S(LastSecond, 28), LastFrameInASecond, 2}}},
        PulseCase{"NoMarksChangeNothing", {}, Settings({1, 2}, 30), {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PulseAtMarksTest, MarksOnOneFrameCountAsOne) {
    const auto marks = ParseTimingMarks("1.0\n1.01\n0.99\n2\n3\n", Name);
    FrameBuffer scene;
    // The index turns the marks into the list of frames that PulseAtMarks takes; the temporary
    // index lives until the call has returned.
    PulseAtMarks(scene, MarkIndex(marks).Frames(), Settings({1}, 1, 127, 2));
    FrameBuffer expected;
    // S(1, 2) is frame 31, where 1.0, 1.01 and 0.99 all round to, and S(3, 2) is frame 91. Frame
    // 61, between them, is passed over.
    expected.SetSwitch(S(1, 2), 1, true);
    expected.SetSwitch(S(3, 2), 1, true);
    ExpectSameScene(scene, expected);
}

struct BadSettingsCase {
    const char *name;
    PulseSettings settings;
};

class BadPulseSettingsTest : public testing::TestWithParam<BadSettingsCase> {};

// The marks are good and reach from the first second to the last, so only the settings can cause
// the exception. The equality check demands that settings are tested before the first write, so
// that a failed call leaves no half-finished pulses.
TEST_P(BadPulseSettingsTest, ThrowOutOfRangeAndChangeNothing) {
    const FrameBuffer before = Patterned();
    FrameBuffer after = before;
    EXPECT_THROW(PulseAtMarks(after, {S(1, 1), S(2, 1), S(LastSecond, 1)}, GetParam().settings), std::out_of_range);
    EXPECT_TRUE(after == before);
}

// The cases sit just outside the accepted ranges: 1 to 8 distinct outputs, 1 to 30 frames, level 1
// to 127, every 1 to 16 and seconds 1 to LastSecond with from not after to. The level cases use
// output 3 because it takes a level instead of a switch.
INSTANTIATE_TEST_SUITE_P(
    Settings, BadPulseSettingsTest,
    testing::Values(BadSettingsCase{"NoOutputs", Settings({}, 3)}, BadSettingsCase{"OutputZero", Settings({1, 0}, 3)},
                    BadSettingsCase{"OutputNine", Settings({9}, 3)},
                    BadSettingsCase{"OutputTwice", Settings({2, 5, 2}, 3)},
                    BadSettingsCase{"NineOutputs", Settings({1, 2, 3, 4, 5, 6, 7, 8, 1}, 3)},
                    BadSettingsCase{"NoFrames", Settings({1}, 0)},
                    BadSettingsCase{"MoreFramesThanASecond", Settings({1}, 31)},
                    BadSettingsCase{"LevelZero", Settings({3}, 3, 0)},
                    BadSettingsCase{"LevelAboveTheHighest", Settings({3}, 3, 128)},
                    BadSettingsCase{"EveryZero", Settings({1}, 3, 127, 0)},
                    BadSettingsCase{"EveryAboveSixteen", Settings({1}, 3, 127, 17)},
                    BadSettingsCase{"FromSecondZero", Settings({1}, 3, 127, 1, 0)},
                    BadSettingsCase{"ToBeyondTheLastSecond", Settings({1}, 3, 127, 1, 1, LastSecond + 1)},
                    BadSettingsCase{"FromAfterTo", Settings({1}, 3, 127, 1, 5, 4)}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace scene

namespace scene {
namespace {

struct MicrosecondsCase {
    const char *name;
    std::int64_t microseconds;
    const char *text;
};

class TimeOfMicrosecondsTest : public ::testing::TestWithParam<MicrosecondsCase> {};

// The sign can't come from the whole seconds alone: -1 microsecond has 0 whole seconds, yet must
// be written as "-0.000001".
TEST_P(TimeOfMicrosecondsTest, WritesSixDecimals) {
    EXPECT_EQ(TimeOfMicroseconds(GetParam().microseconds), GetParam().text);
}

// The lowest 64-bit value has no positive counterpart in the same type, so its size can't be found
// by simply negating it.
INSTANTIATE_TEST_SUITE_P(Times, TimeOfMicrosecondsTest,
                         ::testing::Values(MicrosecondsCase{"Zero", 0, "0.000000"},
                                           MicrosecondsCase{"OneMicrosecond", 1, "0.000001"},
                                           MicrosecondsCase{"Seconds", 12'345'678, "12.345678"},
                                           MicrosecondsCase{"BelowZero", -1, "-0.000001"},
                                           MicrosecondsCase{"WholeBelowZero", -2'500'000, "-2.500000"},
                                           MicrosecondsCase{"Lowest", INT64_MIN, "-9223372036854.775808"}),
                         [](const auto &info) { return std::string(info.param.name); });

struct LabelTextCase {
    const char *name;
    // The time and the frame of a mark may disagree; the difference is how far it was shifted. "1"
    // belongs on frame 31, so with frame 32 it is written 1/30 s later, as 1.033333.
    std::vector<TimingMark> marks;
    std::string text;
};

class LabelFileTextTest : public ::testing::TestWithParam<LabelTextCase> {};

// The written time must read back on the frame of the mark, which comes before keeping the time
// exact: when rounding to six decimals would land elsewhere, the frame's own time is written,
// (frame - 1) / 30 s. Lines come out in frame order, with marks on one frame in the order given.
// Each \r or \n in a label becomes one space, so \r\n gives two, because a line end would
// otherwise split the mark.
TEST_P(LabelFileTextTest, WritesEachMarkWhereItsFrameIs) {
    EXPECT_EQ(LabelFileText(GetParam().marks), GetParam().text);
}

// Shifted marks: the time moves by frames / 30 s, rounded to six decimals
// half away from zero, on the exact decimal value.
INSTANTIATE_TEST_SUITE_P(
    Marks, LabelFileTextTest,
    ::testing::Values(
        LabelTextCase{"None", {}, ""},
        LabelTextCase{"AsRead", {{"12.5", 376, "Verse"}}, "12.500000\t12.500000\tVerse\n"},
        LabelTextCase{"ShiftedByAFrame", {{"1", 32, "a"}}, "1.033333\t1.033333\ta\n"},
        LabelTextCase{"ShiftedByTwoFramesRoundsUp", {{"1", 33, "a"}}, "1.066667\t1.066667\ta\n"},
        LabelTextCase{"ShiftedBack", {{"1", 30, "a"}}, "0.966667\t0.966667\ta\n"},
        LabelTextCase{"ManyDecimalsHalfAMicrosecond", {{"0.0000005", 1, "a"}}, "0.000001\t0.000001\ta\n"},
        LabelTextCase{"ManyDecimalsBelowHalf", {{"0.00000049999999999", 1, "a"}}, "0.000000\t0.000000\ta\n"},
        LabelTextCase{"BelowZeroHalfAMicrosecond", {{"-0.0000005", 1, "a"}}, "-0.000001\t-0.000001\ta\n"},
        LabelTextCase{"ShiftedAcrossZero", {{"0.01", -1, "a"}}, "-0.056667\t-0.056667\ta\n"},
        // 0.0166665 s is frame 1, but six decimals make it 0.016667: frame 2.
        LabelTextCase{"RoundingWouldMoveIt", {{"0.0166665", 1, "a"}}, "0.000000\t0.000000\ta\n"},
        LabelTextCase{"FarOutsideTheSeconds", {{"2000", 60001, "end"}}, "2000.000000\t2000.000000\tend\n"},
        LabelTextCase{"InFrameOrderEqualsAsGiven",
                      {{"2", 61, "b"}, {"1", 31, "a"}, {"2.0", 61, "c"}, {"0", 1, "first"}},
                      "0.000000\t0.000000\tfirst\n1.000000\t1.000000\ta\n2.000000\t2.000000\tb\n"
                      "2.000000\t2.000000\tc\n"},
        LabelTextCase{"LineEndsInALabelBecomeSpaces", {{"1", 31, "a\nb\r\nc"}}, "1.000000\t1.000000\ta b  c\n"}),
    [](const auto &info) { return std::string(info.param.name); });

// Written out and read back, marks keep their frames and labels: shifted,
// outside the seconds, below frame 1, with tabs and odd bytes in labels.
TEST(LabelFileTextTest, ReadsBackOnTheSameFramesWithTheSameLabels) {
    // The first mark is the delicate one. Shifted by one frame, 0.0166665 + 1/30 is about
    // 0.0499998, which six decimals turn into 0.050000, and that reads as frame 3 although the
    // mark is on frame 2.
    std::vector<TimingMark> marks =
        ParseTimingMarks("0.0166665\t\tedge\n1.5\t2\ttwo\ttabs\n-3,25\t\tbefore\n1456.999\t\tlast\n"
                         "99999.123456789\t\tfar\n.5\t\t\xFF\xFE bytes\n0\n",
                         Name);
    // Small shifts move marks across frame 1, and the two large ones carry marks past the last
    // second or far below zero. Each shift starts from a fresh copy, so shifts don't add up.
    for (const std::int64_t shift : {std::int64_t(0), std::int64_t(1), std::int64_t(-7), std::int64_t(-100),
                                     std::int64_t(43'000), std::int64_t(-45'000)}) {
        std::vector<TimingMark> shifted = marks;
        ShiftTimingMarks(shifted, shift);
        // Only frames and labels are compared, because the time texts change on the way: "1.5"
        // comes back as "1.500000".
        std::vector<std::pair<std::int64_t, std::string>> expected;
        for (const TimingMark &mark : shifted)
            expected.emplace_back(mark.frame, mark.label);
        // The sort must be stable. The first and the last mark both start on frame 1, and
        // LabelFileText keeps the given order for marks on one frame; an unstable sort could swap
        // them in the expected list.
        std::stable_sort(expected.begin(), expected.end(),
                         [](const auto &one, const auto &other) { return one.first < other.first; });
        std::vector<std::pair<std::int64_t, std::string>> readBack;
        // Parsing keeps the order of the file, so the list read back also shows the order in which
        // the lines were written.
        for (const TimingMark &mark : ParseTimingMarks(LabelFileText(shifted), Name))
            readBack.emplace_back(mark.frame, mark.label);
        EXPECT_EQ(readBack, expected) << "shifted by " << shift;
    }
}

} // namespace
} // namespace scene
