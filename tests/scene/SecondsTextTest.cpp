/*
 * Checks the path of seconds through the clipboard: SecondsAsText writes them as a table,
 * SecondsFromText turns such a table into a SecondsBlock or gives nothing, and PasteBlock and
 * PasteBlockRepeatedly write the block into a scene. Texts from other programs are imitated by
 * Sheet, which fills its cells from Canonical, so an accepted text can be checked against the same
 * function. Refused texts are mostly a good sheet with one thing spoiled. A block carries outputs
 * only in effect: pasting keeps the marks of the scene it lands in.
 */
#include "scene/SecondsText.h"

#include "PatternedScene.h"
#include "scene/SceneSummary.h"
#include "scene/SceneText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <numeric>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace scene {
namespace {

using fixtures::OutputsOver;
using fixtures::Patterned;
using fixtures::SameFrame;

// Shows OutputBits whole, mark bits included, so a frame that differs only in its mark can be told
// apart in a failure message. std::to_string prints the fields as numbers even where they are
// bytes.
std::string Shown(const FrameRecord &record) {
    return std::to_string(record.OutputBits) + ' ' + std::to_string(record.Out3Level) + ' ' +
           std::to_string(record.Out4Level);
}

// Checks every frame of after against what expected says of it.
void ExpectFrames(const FrameBuffer &after, const std::function<FrameRecord(int frame)> &expected) {
    // Gives up after five wrong frames to keep a failure readable when a paste lands in the wrong
    // second.
    int wrong = 0;
    for (int frame = 1; frame <= FrameCount && wrong < 5; ++frame) {
        const FrameRecord want = expected(frame);
        if (!SameFrame(after.Frame(frame), want)) {
            ++wrong;
            ADD_FAILURE() << DescribeFrame(frame) << ": got " << Shown(after.Frame(frame)) << ", expected "
                          << Shown(want);
        }
    }
}

// Keeps the order of the block, so comparing the result with a list also checks that the seconds
// stand in ascending order.
std::vector<int> Offsets(const SecondsBlock &block) {
    std::vector<int> offsets;
    for (const SecondsBlock::Second &second : block.seconds)
        offsets.push_back(second.offset);
    return offsets;
}

// Checks each second of block against what expected says of its frames.
void ExpectSeconds(const SecondsBlock &block, const std::function<FrameRecord(int offset, int slot)> &expected) {
    // Looks just at the seconds the block has. A block lacking a second would pass, which is why
    // the callers compare the offsets or the span and size as well.
    for (const SecondsBlock::Second &second : block.seconds)
        for (int slot = 1; slot <= SlotsPerSecond; ++slot) {
            const FrameRecord &got = second.frames[std::size_t(slot - 1)];
            const FrameRecord want = expected(second.offset, slot);
            // A failed ASSERT leaves this helper at the first wrong frame but does not end the
            // test that called it.
            ASSERT_TRUE(SameFrame(got, want)) << "offset " << second.offset << " slot " << slot << ": got "
                                              << Shown(got) << ", expected " << Shown(want);
        }
}

// Googletest needs these names to be unique within a suite and made of letters, digits and
// underscores, so a new case must keep to that.
template <typename Case> std::string NameOf(const testing::TestParamInfo<Case> &info) { return info.param.name; }

// ---- Writing and reading back ----

struct SpanCase {
    const char *name;
    int first;
    int last;
    // Googletest finds this by its name and prints the case with it; otherwise it would dump the
    // bytes of the struct.
    friend void PrintTo(const SpanCase &c, std::ostream *out) { *out << c.name; }
};

class ClipboardRoundTripTest : public testing::TestWithParam<SpanCase> {};

// Laying the outputs over an empty record gives the expected frame without marks, because the text
// has no column for them.
TEST_P(ClipboardRoundTripTest, GivesTheOutputsOfTheSecondsWithoutTheirMarks) {
    const auto [name, first, last] = GetParam();
    const FrameBuffer scene = Patterned();
    const auto block = SecondsFromText(SecondsAsText(scene, first, last));
    ASSERT_TRUE(block);
    ASSERT_EQ(block->Span(), last - first + 1);
    // A copied span has no gaps, so its offsets are 0, 1, 2 and so on: seconds 995 to 1004 must
    // give 0 to 9, whatever the numbers in the text were.
    std::vector<int> every(std::size_t(last - first + 1));
    std::iota(every.begin(), every.end(), 0);
    EXPECT_EQ(Offsets(*block), every);
    ExpectSeconds(*block, [&, first = first](int offset, int slot) {
        return OutputsOver(FrameRecord{}, scene.Frame(FrameOf(first + offset, slot)));
    });
}

TEST_P(ClipboardRoundTripTest, PastedBackOverAnotherSceneKeepsThatScenesMarks) {
    const auto [name, first, last] = GetParam();
    const FrameBuffer source = Patterned();
    // The target is patterned from another number, so outputs or marks taken from the wrong one of
    // the two scenes show up.
    const FrameBuffer before = Patterned(101);
    FrameBuffer after = before;
    PasteBlock(after, first, *SecondsFromText(SecondsAsText(source, first, last)));
    ExpectFrames(after, [&, first = first, last = last](int frame) {
        const int second = SecondOf(frame);
        return second >= first && second <= last ? OutputsOver(before.Frame(frame), source.Frame(frame))
                                                 : before.Frame(frame);
    });
}

// AcrossAThousand goes from three digits to four inside one text, which a reader relying on column
// widths or on sorting numbers as text would get wrong.
INSTANTIATE_TEST_SUITE_P(Spans, ClipboardRoundTripTest,
                         testing::Values(SpanCase{"FirstSecond", 1, 1}, SpanCase{"OneSecond", 17, 17},
                                         SpanCase{"LastSecond", LastSecond, LastSecond}, SpanCase{"TwoSeconds", 5, 6},
                                         SpanCase{"AcrossAThousand", 995, 1004},
                                         SpanCase{"EverySecond", 1, LastSecond}),
                         NameOf<SpanCase>);

struct WrittenCase {
    const char *name;
    int first;
    int last;
    std::string header;
    std::string firstLine;
    std::string lastLine;
    friend void PrintTo(const WrittenCase &c, std::ostream *out) { *out << c.name; }
};

class ClipboardTextWrittenTest : public testing::TestWithParam<WrittenCase> {};

TEST_P(ClipboardTextWrittenTest, HasAHeaderAndALinePerFrame) {
    const WrittenCase &c = GetParam();
    FrameBuffer scene;
    // Bit n - 1 of OutputBits is switch n: 0x81 puts 1 under out1 and out8, and 0x22 in the frame
    // below puts 1 under out2 and out6. The end-of-scene bits are set on purpose, since nothing of
    // them may appear in the line.
    scene.Frame(FrameOf(c.first, 1)) = {0x81 | EndOfSceneBits, 200, 7};
    scene.Frame(FrameOf(c.last, 30)) = {0x02 | 0x20, 0, 255};
    const std::string text = SecondsAsText(scene, c.first, c.last);
    std::vector<std::string> lines;
    std::istringstream split(text);
    for (std::string line; std::getline(split, line);)
        lines.push_back(line);
    // One line for the header and 30 for each second: 31 for one second, 61 for two. For 999 to
    // 1455 it is 457 * 30 + 1 = 13711.
    ASSERT_EQ(lines.size(), 1 + std::size_t(c.last - c.first + 1) * SlotsPerSecond);
    EXPECT_EQ(lines.front(), c.header);
    EXPECT_EQ(lines[1], c.firstLine);
    EXPECT_EQ(lines.back(), c.lastLine);
    // std::getline gives the same lines whether or not the last one is ended, so the final line
    // end has to be checked on the text itself.
    EXPECT_TRUE(text.ends_with("\n") && !text.ends_with("\n\n"));
}

// A single second is written without its number, so its text has no second column and no tie to a
// place. From two seconds on the column appears, with the numbers of the scene rather than offsets
// from 0.
INSTANTIATE_TEST_SUITE_P(
    Texts, ClipboardTextWrittenTest,
    testing::Values(WrittenCase{"OneSecondWithoutASecondColumn", 5, 5,
                                "slot\tout1\tout2\tout3\tout4\tout5\tout6\tout7\tout8", "1\t1\t0\t200\t7\t0\t0\t0\t1",
                                "30\t0\t1\t0\t255\t0\t1\t0\t0"},
                    WrittenCase{"TwoSecondsNumberedAsInTheScene", 5, 6,
                                "second\tslot\tout1\tout2\tout3\tout4\tout5\tout6\tout7\tout8",
                                "5\t1\t1\t0\t200\t7\t0\t0\t0\t1", "6\t30\t0\t1\t0\t255\t0\t1\t0\t0"},
                    WrittenCase{"NumbersOfFourDigits", 999, LastSecond,
                                "second\tslot\tout1\tout2\tout3\tout4\tout5\tout6\tout7\tout8",
                                "999\t1\t1\t0\t200\t7\t0\t0\t0\t1", "1455\t30\t0\t1\t0\t255\t0\t1\t0\t0"}),
    NameOf<WrittenCase>);

// ---- Text as spreadsheets and other programs give it ----

// The outputs every text below gives second `second`, slot `slot`: each
// output takes several values over the slots, 0 among them.
FrameRecord Canonical(int second, int slot) {
    // The second, the slot and the output all enter the values, so swapped lines or columns are
    // noticed. Second 4, slot 1 has out3 = 4 * 37 + 1 * 3 = 151 and out4 = 152, with out1 and out7
    // on, as 4 + 1 + 1 and 4 + 1 + 7 divide by 3. Each fourth slot has levels of 0, which the
    // cases with empty cells and negative zeros need.
    FrameRecord record{};
    for (int output = 1; output <= OutputCount; ++output) {
        if (IsLevelOutput(output))
            SetLevel(record, output,
                     static_cast<std::uint8_t>(slot % 4 == 0 ? 0 : (second * 37 + slot * output) % 256));
        else
            SetSwitch(record, output, (second + slot + output) % 3 == 0);
    }
    return record;
}

int OutputValue(const FrameRecord &record, int output) {
    if (IsLevelOutput(output))
        return output == 3 ? record.Out3Level : record.Out4Level;
    return (record.OutputBits & SwitchMask(output)) ? 1 : 0;
}

// The order matters for texts without a header, which the reader can only take by position: these
// are the columns as SecondsAsText writes them.
const std::vector<std::string> SecondColumns{"second", "slot", "out1", "out2", "out3",
                                             "out4",   "out5", "out6", "out7", "out8"};
// Copied from SecondColumns, so it has to stay below it: objects of one source file are
// initialized from top to bottom.
const std::vector<std::string> SlotColumns{SecondColumns.begin() + 1, SecondColumns.end()};
const std::vector<std::string> ExportColumns{"frame", "second", "slot", "out1", "out2", "out3",          "out4",
                                             "out5",  "out6",   "out7", "out8", "end",  "stray_mark_bit"};

// A text of the canonical outputs of some seconds, a line per frame in
// order, as a spreadsheet could hold it.
struct Sheet {
    // The cases set these fields with designated initializers, which must follow the order of
    // declaration and need a struct without constructors. Moving a field or adding a constructor
    // breaks them.
    std::vector<int> seconds{4, 5};
    std::vector<std::string> columns = SecondColumns;
    bool header = true;
    std::string separator = "\t";
    std::string lineEnd = "\n";
    bool quoted = false;     // every cell in quotes
    std::string spaces = ""; // either side of every cell
    bool emptyZeros = false; // an output of 0 as an empty cell
    // A line for a frame outside any second at either end, as an export writes them.
    bool framesOutside = false;
    std::string note = "a note"; // the text of a "note" column, quoted as needed
    // Cells written as given rather than as the canonical outputs: second, slot, column.
    std::map<std::tuple<int, int, std::string>, std::string> cells{};

    // Returns a changed copy, so calls can be chained and a shared constant such as Two stays as
    // it is.
    Sheet With(int second, int slot, const std::string &column, const std::string &text) const {
        Sheet changed = *this;
        changed.cells[{second, slot, column}] = text;
        return changed;
    }

    // The spaces go outside the quotes, where the reader has to skip them. Quotes within the text
    // are not doubled here, so a note that needs escaping brings it along.
    std::string Cell(std::string text) const { return spaces + (quoted ? "\"" + text + "\"" : text) + spaces; }

    // Second 0 stands for a frame outside any second, slot then for its frame.
    std::string Value(int second, int slot, std::string column) const {
        // A cell given through With comes first and is written as it stands, untouched by
        // emptyZeros. The lookup uses the column's name before it is put in lower case, so With
        // needs the spelling used in columns.
        const auto given = cells.find({second, slot, column});
        if (given != cells.end())
            return given->second;
        // Lets a column called OUT8 or Second find its value; the header still shows the name as
        // the case spelled it.
        std::transform(column.begin(), column.end(), column.begin(), [](char c) { return char(std::tolower(c)); });
        if (column == "second")
            return second ? std::to_string(second) : "";
        if (column == "slot")
            return second ? std::to_string(slot) : "";
        if (column == "frame")
            return std::to_string(second ? FrameOf(second, slot) : slot);
        if (column == "note")
            return note;
        if (column.starts_with("out") && column.size() == 4) {
            // Frames outside any second hold what no second could.
            const int value = second ? OutputValue(Canonical(second, slot), column[3] - '0') : 9;
            // For a frame outside any second the value is 9, never 0, so emptyZeros leaves those
            // cells filled.
            return value == 0 && emptyZeros ? "" : std::to_string(value);
        }
        // Any other column, such as end, stray_mark_bit or a renamed output, gets a harmless
        // filler.
        return "0";
    }

    std::string Line(int second, int slot) const {
        std::string line;
        // The separator goes in front of each cell but the first, so a line has as many cells as
        // there are columns and no empty one at its end.
        for (std::size_t column = 0; column < columns.size(); ++column)
            line += (column ? separator : "") + Cell(Value(second, slot, columns[column]));
        return line + lineEnd;
    }

    std::string Text() const {
        std::string text;
        if (header)
            for (std::size_t column = 0; column < columns.size(); ++column)
                text +=
                    (column ? separator : "") + Cell(columns[column]) + (column + 1 == columns.size() ? lineEnd : "");
        // The first and the last frame of a scene lie outside its seconds; Line is told so by
        // second 0 and takes the frame number in place of the slot.
        if (framesOutside)
            text += Line(0, 1);
        for (const int second : seconds)
            for (int slot = 1; slot <= SlotsPerSecond; ++slot)
                text += Line(second, slot);
        if (framesOutside)
            text += Line(0, FrameCount);
        return text;
    }
};

// Renames a column in the header; since Value goes by the name, the cells under a name it doesn't
// know become 0.
std::vector<std::string> Named(std::vector<std::string> columns, const std::string &name, const std::string &as) {
    std::replace(columns.begin(), columns.end(), name, as);
    return columns;
}

std::vector<std::string> Plus(std::vector<std::string> columns, const std::string &name) {
    columns.push_back(name);
    return columns;
}

// The lines after the header in another order.
std::string Shuffled(const std::string &text) {
    // Splits at each line feed, so it suits only sheets without line ends inside quotes. The first
    // line stays where it is, which makes a header necessary, and the fixed seed repeats the same
    // order from run to run.
    std::vector<std::string> lines;
    std::istringstream split(text);
    for (std::string line; std::getline(split, line);)
        lines.push_back(line + '\n');
    std::shuffle(lines.begin() + 1, lines.end(), std::mt19937(5));
    std::string shuffled;
    for (const std::string &line : lines)
        shuffled += line;
    return shuffled;
}

std::string WithoutFinalLineEnd(std::string text) {
    // Takes off a line feed and, if there is one, the carriage return before it, so both kinds of
    // line end are removed whole. The text must not be empty.
    text.pop_back();
    if (text.ends_with('\r'))
        text.pop_back();
    return text;
}

std::string Replaced(std::string text, const std::string &from, const std::string &to) {
    // Changes the first match only. Cases search for texts like a line feed, 5, tab, 7, tab: the
    // line feed ties the match to the start of a line, so it finds second 5, slot 7 and not two
    // outputs that happen to hold 5 and 7.
    const std::size_t at = text.find(from);
    return at == std::string::npos ? "(" + from + " not found)" : text.replace(at, from.size(), to);
}

struct AcceptedCase {
    const char *name;
    std::string text;
    std::vector<int> seconds; // those the text gives, whose canonical outputs it holds
    friend void PrintTo(const AcceptedCase &c, std::ostream *out) { *out << c.name; }
};

class ClipboardTextAcceptedTest : public testing::TestWithParam<AcceptedCase> {};

TEST_P(ClipboardTextAcceptedTest, GivesTheSecondsAtTheirDistances) {
    const AcceptedCase &c = GetParam();
    const auto block = SecondsFromText(c.text);
    ASSERT_TRUE(block) << c.text;
    // Relies on the case listing its seconds in ascending order, even if its text has them
    // shuffled. For 4, 5 and 7 the offsets are 0, 1 and 3 and the span is 4, the gap counted in.
    const int lowest = c.seconds.front();
    std::vector<int> offsets;
    for (const int second : c.seconds)
        offsets.push_back(second - lowest);
    EXPECT_EQ(Offsets(*block), offsets);
    EXPECT_EQ(block->Span(), c.seconds.back() - lowest + 1);
    ExpectSeconds(*block, [&](int offset, int slot) { return Canonical(lowest + offset, slot); });
}

// Together these cases fix what the reader must put up with. Columns are found by name in any case
// and order, and unknown ones are ignored, including their badly closed quotes. Without a header
// the order of SecondColumns or SlotColumns applies. The separator may be a tab, comma or
// semicolon, even when another of the three stands inside a cell or around it. An empty row within
// a block is passed over if it has the full number of cells: nine tabs make the ten cells of a
// sheet with a second column.
INSTANTIATE_TEST_SUITE_P(
    Texts, ClipboardTextAcceptedTest,
    testing::Values(
        AcceptedCase{"OneSecondWithTabs", Sheet{.seconds = {4}, .columns = SlotColumns}.Text(), {4}},
        AcceptedCase{
            "OneSecondWithCommas", Sheet{.seconds = {4}, .columns = SlotColumns, .separator = ","}.Text(), {4}},
        AcceptedCase{"OneSecondWithoutHeader",
                     Sheet{.seconds = {4}, .columns = SlotColumns, .header = false, .separator = ","}.Text(),
                     {4}},
        // The lines of several seconds as Copy writes them, the header left
        // out as a spreadsheet copy of the rows leaves it.
        AcceptedCase{
            "SeveralSecondsWithoutHeader", Sheet{.seconds = {40, 41, 43}, .header = false}.Text(), {40, 41, 43}},
        AcceptedCase{"TheLastSecondsWithoutHeader",
                     Sheet{.seconds = {LastSecond - 1, LastSecond}, .header = false}.Text(),
                     {LastSecond - 1, LastSecond}},
        AcceptedCase{"OneSecondInAnyOrder", Shuffled(Sheet{.seconds = {4}, .columns = SlotColumns}.Text()), {4}},
        AcceptedCase{"SeveralSeconds", Sheet{}.Text(), {4, 5}},
        AcceptedCase{"GapsKeepTheirDistance", Sheet{.seconds = {4, 5, 7}}.Text(), {4, 5, 7}},
        AcceptedCase{"LinesAndSecondsInAnyOrder", Shuffled(Sheet{.seconds = {7, 4, 5}}.Text()), {4, 5, 7}},
        AcceptedCase{"FirstAndLastSecond", Sheet{.seconds = {1, LastSecond}}.Text(), {1, LastSecond}},
        AcceptedCase{"Semicolons", Sheet{.separator = ";"}.Text(), {4, 5}},
        AcceptedCase{"CommaInACellOfASemicolonSheet",
                     Sheet{.columns = Plus(SecondColumns, "note"), .separator = ";", .note = "a,b"}.Text(),
                     {4, 5}},
        AcceptedCase{"SemicolonInACommaHeader",
                     Sheet{.columns = Plus(SecondColumns, "notes;more"), .separator = ","}.Text(),
                     {4, 5}},
        AcceptedCase{
            "CommasInATabSheet", Sheet{.columns = Plus(SecondColumns, "note"), .note = "left, right"}.Text(), {4, 5}},
        AcceptedCase{"EveryCellQuoted", Sheet{.separator = ",", .quoted = true}.Text(), {4, 5}},
        AcceptedCase{
            "DoubledQuotesInANote",
            Sheet{.columns = Plus(SecondColumns, "note"), .separator = ",", .note = "\"say \"\"go\"\", then 4\""}
                .Text(),
            {4, 5}},
        AcceptedCase{"QuotedSeparator",
                     Sheet{.columns = Plus(SecondColumns, "note"), .separator = ";", .note = "\"left; right\""}.Text(),
                     {4, 5}},
        AcceptedCase{"QuotedLineEndInANote",
                     Sheet{.columns = Plus(SecondColumns, "note"),
                           .separator = ",",
                           .lineEnd = "\r\n",
                           .note = "\"first line\r\nsecond\""}
                         .Text(),
                     {4, 5}},
        AcceptedCase{"SpacesAroundCells", Sheet{.separator = ",", .spaces = "  "}.Text(), {4, 5}},
        AcceptedCase{"TabsAroundCellsOfACommaSheet", Sheet{.separator = ",", .spaces = "\t"}.Text(), {4, 5}},
        AcceptedCase{"TabsAroundQuotedCellsOfASemicolonSheet",
                     Sheet{.separator = ";", .quoted = true, .spaces = " \t"}.Text(),
                     {4, 5}},
        AcceptedCase{"AfterAByteOrderMark", "\xEF\xBB\xBF" + Sheet{.separator = ";"}.Text(), {4, 5}},
        // A quote left open in a cell that is not read keeps the text as
        // good as the cell's neighbours.
        AcceptedCase{"QuoteNotClosedWhereANoteEnds",
                     Sheet{.columns = Plus(SecondColumns, "note"), .separator = ",", .note = "\"6\" spots"}.Text(),
                     {4, 5}},
        AcceptedCase{"QuoteNeverClosedInANote",
                     Sheet{.columns = Plus(SecondColumns, "note"), .note = "\"spot 6"}.Text(),
                     {4, 5}},
        AcceptedCase{"SpacesAroundQuotedCells", Sheet{.separator = ";", .quoted = true, .spaces = " "}.Text(), {4, 5}},
        AcceptedCase{"EmptyOutputsAreZero", Sheet{.emptyZeros = true}.Text(), {4, 5}},
        AcceptedCase{
            "EmptyQuotedOutputsAreZero", Sheet{.separator = ",", .quoted = true, .emptyZeros = true}.Text(), {4, 5}},
        AcceptedCase{"NegativeZero", Sheet{}.With(4, 4, "out3", "-0").With(5, 4, "out4", "-00").Text(), {4, 5}},
        // As spreadsheets copy an empty row of the block: every cell there, all empty.
        AcceptedCase{"AnEmptyRowInsideABlock",
                     Replaced(Sheet{}.Text(), "\n5\t7\t", "\n" + std::string(9, '\t') + "\n5\t7\t"),
                     {4, 5}},
        AcceptedCase{"AnEmptyRowOfSpacesAndSemicolons",
                     Replaced(Sheet{.separator = ";", .lineEnd = "\r\n"}.Text(), "\n4;2;",
                              "\n " + std::string(9, ';') + " \r\n4;2;"),
                     {4, 5}},
        AcceptedCase{"BlankLinesAtTheEnd", Sheet{}.Text() + "\n  \n\t\t\n\n", {4, 5}},
        AcceptedCase{"Crlf", Sheet{.lineEnd = "\r\n"}.Text() + "\r\n\r\n", {4, 5}},
        AcceptedCase{"NoFinalLineEnd", WithoutFinalLineEnd(Sheet{}.Text()), {4, 5}},
        AcceptedCase{"CrlfWithoutFinalLineEnd", WithoutFinalLineEnd(Sheet{.lineEnd = "\r\n"}.Text()), {4, 5}},
        AcceptedCase{"ColumnsByNameInAnyCase",
                     Sheet{.columns = {"note", "OUT8", "Out7", "out6", "out5", "Second", "out4", "out3", "out2", "out1",
                                       "SLOT", "extra"}}
                         .Text(),
                     {4, 5}},
        AcceptedCase{"ColumnsOfAnExportWithFramesOutsideAnySecond",
                     Sheet{.seconds = {LastSecond - 1, LastSecond},
                           .columns = ExportColumns,
                           .separator = ",",
                           .framesOutside = true}
                         .Text(),
                     {LastSecond - 1, LastSecond}}),
    NameOf<AcceptedCase>);

// A spreadsheet's rows copied without their header, the first one's
// outputs all empty: a slot's number and then only tabs.
TEST(ClipboardTextTest, AFirstRowOfEmptyOutputsWithoutHeader) {
    std::string text = Sheet{.seconds = {4}, .columns = SlotColumns, .header = false, .lineEnd = "\r\n"}.Text();
    // Eight tabs after the slot make nine cells, the slot and eight empty outputs. The first line
    // has to reveal the separator and the columns here, though it holds a single number.
    text = "1" + std::string(8, '\t') + text.substr(text.find('\n'));
    const auto block = SecondsFromText(text);
    ASSERT_TRUE(block) << text;
    // Slot 1 is expected with every output at 0 in place of its canonical values, since its cells
    // were emptied.
    ExpectSeconds(*block, [](int, int slot) { return slot == 1 ? FrameRecord{} : Canonical(4, slot); });
}

struct RefusedCase {
    const char *name;
    std::string text;
    friend void PrintTo(const RefusedCase &c, std::ostream *out) { *out << c.name; }
};

class ClipboardTextRefusedTest : public testing::TestWithParam<RefusedCase> {};

TEST_P(ClipboardTextRefusedTest, GivesNothing) { EXPECT_FALSE(SecondsFromText(GetParam().text)) << GetParam().text; }

// These three constants build on each other and on SecondColumns, so their order in the file must
// stay: Two copies the columns, TwoText is written from Two, and Header is cut from TwoText up to
// and including its first line end.
const Sheet Two;
const std::string TwoText = Two.Text();
const std::string Header = TwoText.substr(0, TwoText.find('\n') + 1);

std::string ReplacedEverywhere(std::string text, const std::string &from, const std::string &to) {
    // Goes on behind the inserted text, so a replacement is not searched again. Changing a line
    // feed, 4 and tab this way renumbers the 30 lines of second 4 and leaves a 4 in other cells
    // alone.
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

// Each text must be refused whole rather than read in part. 4294967301 is 2 to the 32nd plus 5,
// which would pass for second 5 if it wrapped in 32 bits. The @ in ShortLine and LongLine just
// marks the last cell of one line, which is then cut off or doubled, giving nine or eleven cells
// instead of ten. An empty row of full width is refused where there is no second column, unlike in
// a sheet that has one.
INSTANTIATE_TEST_SUITE_P(
    Texts, ClipboardTextRefusedTest,
    testing::Values(
        RefusedCase{"Empty", ""}, RefusedCase{"OnlyBlankLines", "\n \n\r\n"},
        RefusedCase{"Prose", "Lights up on the second chorus\n"}, RefusedCase{"HeaderOnly", Header},
        RefusedCase{"HeaderAndBlankLines", Header + "\n\n"},
        RefusedCase{"ASlotMissing", TwoText.substr(0, TwoText.rfind('\n', TwoText.size() - 2) + 1)},
        RefusedCase{"ASlotTwice", Two.With(5, 2, "slot", "3").Text()},
        RefusedCase{"SlotZero", Two.With(5, 2, "slot", "0").Text()},
        RefusedCase{"SlotThirtyOne", Two.With(5, 30, "slot", "31").Text()},
        RefusedCase{"SecondZero", ReplacedEverywhere(TwoText, "\n4\t", "\n0\t")},
        RefusedCase{"SecondAfterTheLast", ReplacedEverywhere(TwoText, "\n5\t", "\n1456\t")},
        RefusedCase{"SecondOfManyDigits", ReplacedEverywhere(TwoText, "\n5\t", "\n4294967301\t")},
        RefusedCase{"SecondNotAWholeNumber", ReplacedEverywhere(TwoText, "\n5\t", "\n5.0\t")},
        RefusedCase{"NegativeSecond", ReplacedEverywhere(TwoText, "\n5\t", "\n-5\t")},
        RefusedCase{"ASecondIncomplete", TwoText + "6\t1\t0\t0\t0\t0\t0\t0\t0\t0\n"},
        RefusedCase{"SlotNotANumber", Two.With(5, 7, "slot", "seven").Text()},
        RefusedCase{"EmptySlot", Two.With(5, 7, "slot", "").Text()},
        RefusedCase{"EmptySlotWithoutASecondColumn",
                    Sheet{.seconds = {4}, .columns = SlotColumns}.With(4, 7, "slot", "").Text()},
        RefusedCase{"SwitchOfTwo", Two.With(5, 7, "out1", "2").Text()},
        RefusedCase{"LevelAbove255", Two.With(5, 7, "out4", "256").Text()},
        RefusedCase{"NegativeLevel", Two.With(5, 7, "out3", "-1").Text()},
        RefusedCase{"AMinusSignAlone", Two.With(5, 4, "out3", "-").Text()},
        RefusedCase{"LevelWithAPlusSign", Two.With(5, 7, "out3", "+1").Text()},
        RefusedCase{"LevelWithADecimalPoint", Two.With(5, 7, "out3", "12.0").Text()},
        RefusedCase{"LevelWithSpacesInsideItsQuotes", Two.With(5, 7, "out3", "\" 12\"").Text()},
        RefusedCase{"DoubledQuoteInANumber", Two.With(5, 7, "out3", "\"1\"\"\"").Text()},
        RefusedCase{"UnterminatedQuote", Two.With(5, 7, "out3", "\"12").Text()},
        RefusedCase{"TextAfterAClosingQuote", Two.With(5, 7, "out3", "\"12\"3").Text()},
        RefusedCase{"QuotedLineEndInANumber", Two.With(5, 7, "out3", "\"1\n2\"").Text()},
        RefusedCase{"BlankLineInTheMiddle", Replaced(TwoText, "\n5\t7\t", "\n\n5\t7\t")},
        RefusedCase{"BlankLineBeforeTheHeader", "\n" + TwoText},
        RefusedCase{"EmptyRowInsideASecondWithoutASecondColumn",
                    Replaced(Sheet{.seconds = {4}, .columns = SlotColumns}.Text(), "\n7\t",
                             "\n" + std::string(8, '\t') + "\n7\t")},
        RefusedCase{"EmptyRowOfTooFewCells", Replaced(TwoText, "\n5\t7\t", "\n\t\t\t\n5\t7\t")},
        RefusedCase{"ShortLine", Replaced(Two.With(5, 7, "out8", "@").Text(), "\t@", "")},
        RefusedCase{"LongLine", Replaced(Two.With(5, 7, "out8", "@").Text(), "\t@", "\t0\t0")},
        RefusedCase{"BlankLookingLineThatIsQuoted", TwoText + "\"\"\n"},
        RefusedCase{"HeaderMissingAColumn", Sheet{.columns = Named(SecondColumns, "out5", "x")}.Text()},
        RefusedCase{"OutputNamedTwice", Sheet{.columns = Plus(SecondColumns, "OUT1")}.Text()},
        RefusedCase{"SecondNamedTwice", Sheet{.columns = Plus(SecondColumns, "second")}.Text()},
        RefusedCase{"ColumnNameWithADoubledQuote", Replaced(Sheet{.quoted = true}.Text(), "\"slot\"", "\"sl\"\"ot\"")},
        RefusedCase{"SecondColumnLastWithoutAHeader",
                    Sheet{.columns = {"slot", "out1", "out2", "out3", "out4", "out5", "out6", "out7", "out8", "second"},
                          .header = false}
                        .Text()},
        RefusedCase{"TwoSecondsWithoutASecondColumn", Sheet{.columns = SlotColumns}.Text()},
        RefusedCase{"NoSecondAtAll", Sheet{.seconds = {}, .columns = ExportColumns, .framesOutside = true}.Text()}),
    NameOf<RefusedCase>);

// ---- A scene's own export as clipboard text ----

std::string Exported(const FrameBuffer &scene, const ExportOptions &options) {
    std::ostringstream text;
    ExportText(scene, text, options);
    return text.str();
}

// An export has more columns than a copy, and keeps its second column even for a single second;
// the reader must find what it needs by name. As many seconds as the span is long means that none
// is missing.
TEST(ExportAsClipboardTextTest, TheSecondsOfAnExportAreABlock) {
    const FrameBuffer scene = Patterned();
    for (const SecondSpan span : {SecondSpan{5, 9}, SecondSpan{LastSecond, LastSecond}}) {
        const auto block = SecondsFromText(Exported(scene, {TextFormat::Csv, false, span}));
        ASSERT_TRUE(block) << "seconds " << span.first << " to " << span.last;
        EXPECT_EQ(block->Span(), span.last - span.first + 1);
        EXPECT_EQ(int(block->seconds.size()), block->Span());
        ExpectSeconds(*block, [&](int offset, int slot) {
            return OutputsOver(FrameRecord{}, scene.Frame(FrameOf(span.first + offset, slot)));
        });
    }
}

TEST(ExportAsClipboardTextTest, AnExportOfEveryFrameIsEverySecond) {
    // With every frame exported, the text also has lines for frames outside any second. They must
    // be dropped without spoiling the block, leaving exactly the 1455 seconds.
    const auto block = SecondsFromText(Exported(Patterned(), {TextFormat::Csv, true, {}}));
    ASSERT_TRUE(block);
    EXPECT_EQ(block->Span(), LastSecond);
    EXPECT_EQ(int(block->seconds.size()), LastSecond);
}

// Without --seconds or --all an export lists only the frames in use, which
// seldom make whole seconds.
TEST(ExportAsClipboardTextTest, AnExportOfTheFramesInUseIsNoBlock) {
    FrameBuffer scene;
    // One switch in one frame gives an export with a line for slot 4 of second 3 but not for all
    // 30 slots, so the second is incomplete and the text is refused.
    scene.SetSwitch(FrameOf(3, 4), 1, true);
    EXPECT_FALSE(SecondsFromText(Exported(scene, {TextFormat::Csv, false, {}})));
}

// ---- Pasting ----

// Seconds 4, 5 and 7 of a scene unlike the others: offsets 0, 1 and 3, the
// end-of-scene bits of its frames among what it holds.
SecondsBlock GapBlock() {
    const FrameBuffer source = Patterned(55);
    SecondsBlock block;
    for (const int second : {4, 5, 7})
        block.seconds.push_back({second - 4, FramesOfSecond(source, second)});
    return block;
}

SecondsBlock OneSecondBlock() { return {{{0, FramesOfSecond(Patterned(77), 9)}}}; }

// What pasting block from first on gives frame, copy after copy through last.
FrameRecord Pasted(const FrameBuffer &before, const SecondsBlock &block, int first, int last, int frame) {
    const int second = SecondOf(frame);
    if (second < first || second > last)
        return before.Frame(frame);
    // Runs after the range check, so the difference is never negative. For GapBlock pasted from 10
    // on, second 16 has offset 6 % 4 = 2, the gap, and keeps its frames; second 17 has offset 3
    // and takes the block's last second.
    const int offset = (second - first) % block.Span();
    for (const SecondsBlock::Second &given : block.seconds)
        if (given.offset == offset)
            return OutputsOver(before.Frame(frame), given.frames[std::size_t(SlotOf(frame) - 1)]);
    return before.Frame(frame);
}

struct PasteCase {
    const char *name;
    // A function rather than a finished block, so the patterned scene behind it is made when the
    // test runs.
    std::function<SecondsBlock()> block;
    int first;
    int last; // of PasteBlockRepeatedly; PasteBlock's cases stop at first + span - 1
    friend void PrintTo(const PasteCase &c, std::ostream *out) { *out << c.name; }
};

class PasteBlockTest : public testing::TestWithParam<PasteCase> {};

TEST_P(PasteBlockTest, WritesTheSecondsGivenAndLeavesTheGaps) {
    const PasteCase &c = GetParam();
    const SecondsBlock block = c.block();
    const FrameBuffer before = Patterned();
    FrameBuffer after = before;
    PasteBlock(after, c.first, block);
    // The last second written follows from the block's span, which is why the cases for this test
    // leave last at 0.
    ExpectFrames(after, [&](int frame) { return Pasted(before, block, c.first, c.first + block.Span() - 1, frame); });
}

// FittingExactlyAtTheEnd starts at 1452, and with a span of 4 ends on 1455. One second later the
// paste is refused, as PasteOneSecondPastTheFit checks.
INSTANTIATE_TEST_SUITE_P(Places, PasteBlockTest,
                         testing::Values(PasteCase{"AtTheFirstSecond", GapBlock, 1, 0},
                                         PasteCase{"InTheMiddle", GapBlock, 700, 0},
                                         PasteCase{"FittingExactlyAtTheEnd", GapBlock, LastSecond - 3, 0},
                                         PasteCase{"OneSecondAtTheLast", OneSecondBlock, LastSecond, 0}),
                         NameOf<PasteCase>);

class PasteRepeatedlyTest : public testing::TestWithParam<PasteCase> {};

TEST_P(PasteRepeatedlyTest, WritesCopyAfterCopyAndCutsTheLast) {
    const PasteCase &c = GetParam();
    const SecondsBlock block = c.block();
    const FrameBuffer before = Patterned();
    FrameBuffer after = before;
    PasteBlockRepeatedly(after, c.first, c.last, block);
    ExpectFrames(after, [&](int frame) { return Pasted(before, block, c.first, c.last, frame); });
}

// GapBlock spans 4 seconds, so 10 to 21 takes three whole copies. Ending at 20 cuts the third copy
// in its gap, so its last second is not written; ending at 18 leaves only offset 0 of it. From
// 1450 to 1455 there is room for one copy and two seconds of the next.
INSTANTIATE_TEST_SUITE_P(Ranges, PasteRepeatedlyTest,
                         testing::Values(PasteCase{"ThreeWholeCopies", GapBlock, 10, 21},
                                         PasteCase{"LastCopyCutInItsGap", GapBlock, 10, 20},
                                         PasteCase{"LastCopyCutToItsFirstSecond", GapBlock, 10, 18},
                                         PasteCase{"RangeShorterThanTheBlock", GapBlock, 10, 11},
                                         PasteCase{"CutByTheLastSecond", GapBlock, LastSecond - 5, LastSecond},
                                         PasteCase{"OneSecondIntoOne", OneSecondBlock, 7, 7},
                                         PasteCase{"OneSecondIntoEvery", OneSecondBlock, 1, LastSecond}),
                         NameOf<PasteCase>);

// An empty block has a span of 0, so repeating it must not divide by the span or wait for it to
// move on. It is accepted quietly instead of being refused as a malformed block.
TEST(PasteBlockTest, AnEmptyBlockWritesNothing) {
    const FrameBuffer before = Patterned();
    FrameBuffer after = before;
    PasteBlock(after, LastSecond, SecondsBlock{});
    PasteBlockRepeatedly(after, 1, LastSecond, SecondsBlock{});
    EXPECT_TRUE(after == before);
    EXPECT_EQ(SecondsBlock{}.Span(), 0);
}

// Tells apart a place that doesn't fit the scene from a block that is malformed wherever it is
// pasted.
enum class Refusal { OutOfRange, InvalidArgument };

struct RefusedEditCase {
    const char *name;
    std::function<void(FrameBuffer &)> edit;
    Refusal refusal = Refusal::OutOfRange;
    friend void PrintTo(const RefusedEditCase &c, std::ostream *out) { *out << c.name; }
};

class RefusedEditTest : public testing::TestWithParam<RefusedEditCase> {};

TEST_P(RefusedEditTest, ThrowsAndChangesNothing) {
    const RefusedEditCase &c = GetParam();
    const FrameBuffer before = Patterned();
    FrameBuffer after = before;
    // EXPECT_THROW needs its exception type at compile time, so the choice takes two branches.
    // Neither type derives from the other, so throwing the wrong one of them fails.
    if (c.refusal == Refusal::OutOfRange)
        EXPECT_THROW(c.edit(after), std::out_of_range);
    else
        EXPECT_THROW(c.edit(after), std::invalid_argument);
    EXPECT_TRUE(after == before);
}

SecondsBlock WithOffsets(std::vector<int> offsets) {
    SecondsBlock block;
    // The frames are ordinary ones, so the offsets alone can be the reason for a refusal.
    for (const int offset : offsets)
        block.seconds.push_back({offset, FramesOfSecond(Patterned(3), 2)});
    return block;
}

// The first cases have sound blocks and bad seconds and expect out_of_range. The later ones paste
// at places that exist, so it is the shape of the block that must be refused, with
// invalid_argument: offsets have to start at 0, rise strictly and fit within one scene.
INSTANTIATE_TEST_SUITE_P(
    Edits, RefusedEditTest,
    testing::Values(
        RefusedEditCase{"TextOfSecondZero", [](FrameBuffer &s) { SecondsAsText(s, 0, 1); }},
        RefusedEditCase{"TextOfABackwardsSpan", [](FrameBuffer &s) { SecondsAsText(s, 5, 4); }},
        RefusedEditCase{"TextPastTheLastSecond", [](FrameBuffer &s) { SecondsAsText(s, 1, LastSecond + 1); }},
        RefusedEditCase{"PasteAtZero", [](FrameBuffer &s) { PasteBlock(s, 0, GapBlock()); }},
        RefusedEditCase{"PasteOneSecondPastTheFit", [](FrameBuffer &s) { PasteBlock(s, LastSecond - 2, GapBlock()); }},
        RefusedEditCase{"PasteAfterTheLastSecond",
                        [](FrameBuffer &s) { PasteBlock(s, LastSecond + 1, OneSecondBlock()); }},
        RefusedEditCase{"RepeatFromZero", [](FrameBuffer &s) { PasteBlockRepeatedly(s, 0, 5, GapBlock()); }},
        RefusedEditCase{"RepeatOverABackwardsRange",
                        [](FrameBuffer &s) { PasteBlockRepeatedly(s, 5, 4, OneSecondBlock()); }},
        RefusedEditCase{"RepeatPastTheLastSecond",
                        [](FrameBuffer &s) { PasteBlockRepeatedly(s, 1, LastSecond + 1, GapBlock()); }},
        RefusedEditCase{"PasteOfABlockNotStartingAtZero",
                        [](FrameBuffer &s) {
                            PasteBlock(s, 5, WithOffsets({1, 2}));
                        },
                        Refusal::InvalidArgument},
        RefusedEditCase{"PasteOfABlockWithAnOffsetTwice",
                        [](FrameBuffer &s) {
                            PasteBlock(s, 5, WithOffsets({0, 1, 1}));
                        },
                        Refusal::InvalidArgument},
        RefusedEditCase{"RepeatOfABlockOutOfOrder",
                        [](FrameBuffer &s) {
                            PasteBlockRepeatedly(s, 5, 20, WithOffsets({0, 3, 2}));
                        },
                        Refusal::InvalidArgument},
        RefusedEditCase{"PasteOfABlockReachingPastAnyScene",
                        [](FrameBuffer &s) {
                            // Offsets 0 and 1455 span 1456 seconds, one more than a scene has. No
                            // starting second could make room for that, so the block is at fault
                            // and not the place.
                            PasteBlock(s, 1, WithOffsets({0, LastSecond}));
                        },
                        Refusal::InvalidArgument},
        RefusedEditCase{"RepeatOfABlockWithANegativeOffset",
                        [](FrameBuffer &s) {
                            PasteBlockRepeatedly(s, 5, 20, WithOffsets({-1, 0}));
                        },
                        Refusal::InvalidArgument}),
    NameOf<RefusedEditCase>);

} // namespace
} // namespace scene
