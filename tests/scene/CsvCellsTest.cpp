// The one reader of cells behind the scene's text and the clipboard text of
// seconds: which separator a text gets, what a cell holds, the number it
// is, and where it was found.
#include "scene/CsvCells.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

namespace scene::text {
namespace {

// Gives each case its own name in the test's full name in place of an index. GoogleTest accepts
// only letters, digits and underscores here, and no name twice within one suite.
template <typename Case> std::string NameOf(const testing::TestParamInfo<Case> &info) { return info.param.name; }

struct SeparatorCase {
    const char *name;
    std::string text;
    char separator;
    // GoogleTest finds this friend through the argument's type and prints the name, where it would
    // otherwise dump the struct's bytes.
    friend void PrintTo(const SeparatorCase &c, std::ostream *out) { *out << c.name; }
};

class SeparatorTest : public testing::TestWithParam<SeparatorCase> {};

TEST_P(SeparatorTest, ComesFromTheFirstLineThatHoldsSomething) {
    // The separator is asked of a new reader before any cell is read, so it has to be known from
    // the text alone.
    EXPECT_EQ(CellReader(GetParam().text).Separator(), GetParam().separator);
}

// The cases pair texts that differ in little. A number followed only by tabs, "1\t\t", is a row of
// empty cells and gives a tab, while the word in "frame\t\t" gives a comma. One comma among the
// tabs, as in "1\t,\t", also turns the number's line into a comma text. A comma is the answer
// where nothing decides: for an empty text, for blank lines and for a single name.
INSTANTIATE_TEST_SUITE_P(
    Texts, SeparatorTest,
    testing::Values(SeparatorCase{"TabsBetweenNames", "second\tslot\tout1\n", '\t'},
                    SeparatorCase{"TabsBetweenQuotedNames", "\"slot\" \t \"out1\"\n", '\t'},
                    SeparatorCase{"TabsBetweenEmptyCells", "4\t1\t\t\t200\n", '\t'},
                    // A spreadsheet's first row copied without a header, its outputs
                    // left empty: a number and nothing after its tabs.
                    SeparatorCase{"TabsAfterANumberAlone", "1\t\t\t\t\t\t\t\t\r\n2\t1\t0\t0\t0\t0\t0\t0\t0\r\n", '\t'},
                    SeparatorCase{"TabsAfterAQuotedNumberAlone", "\"1\"\t\t\t\n", '\t'},
                    SeparatorCase{"CommasInLaterLinesOfATabText", "slot\tnote\n1\tleft, right\n", '\t'},
                    SeparatorCase{"ACommaInACellBetweenTabs", "slot\tnotes, more\n", '\t'},
                    SeparatorCase{"ACommaAndATabBetweenWords", "a,b\tc\n", '\t'},
                    // Tabs only beside commas or at the ends of the line line up cells
                    // separated by commas.
                    SeparatorCase{"TabsAroundCommaSeparatedCells", " frame\t, out1 ,out3\n\t30 , 1,\t200\n", ','},
                    SeparatorCase{"TabsAroundAName", "\tframe\t\n30\n", ','},
                    SeparatorCase{"TabsAfterAWordAlone", "frame\t\t\n", ','},
                    SeparatorCase{"TabsAroundANumberAndACommaAlone", "1\t,\t\n", ','},
                    SeparatorCase{"TabsAroundSemicolonSeparatedCells", "\t\"second\" \t;\tslot\t\n", ';'},
                    SeparatorCase{"TabsAroundANumberAndASemicolonAlone", "1\t;\t;\n", ';'},
                    SeparatorCase{"Semicolons", "second;slot;out1\n", ';'},
                    SeparatorCase{"SemicolonsWithCommasInLaterLines", "slot;note\n1;a,b\n", ';'},
                    SeparatorCase{"ASemicolonInACommaHeader", "second,slot,notes;more\n", ','},
                    SeparatorCase{"Commas", "frame,out1\n", ','}, SeparatorCase{"OneName", "frame\n", ','},
                    SeparatorCase{"Empty", "", ','}, SeparatorCase{"OnlyBlankLines", "\n \t\n\r\n", ','},
                    SeparatorCase{"BlankLinesBeforeTabs", "\n \t\n\r\nslot\tout1\n", '\t'},
                    SeparatorCase{"BlankLinesBeforeCommasWithTabsAround", "\t\n\t frame\t,out1\n", ','},
                    SeparatorCase{"AfterAByteOrderMark", "\xEF\xBB\xBFslot;out1\n", ';'}),
    NameOf<SeparatorCase>);

// The cells of each line of a text, read one by one.
std::vector<std::vector<std::string>> CellsOf(const std::string &text) {
    // The reader is given the caller's text, which stays alive for the whole walk; the cells'
    // texts are copied into strings before they are returned.
    CellReader reader(text);
    // The list starts with one empty line so that the first cell has a line to go into. An empty
    // text would therefore give one line without cells, not an empty list.
    std::vector<std::vector<std::string>> lines(1);
    while (!reader.AtEnd()) {
        Cell cell;
        const CellEnd end = reader.Next(cell);
        lines.back().emplace_back(cell.text);
        // A line is begun only if more text follows, so a final line end adds no empty line:
        // "a\nb" and "a\nb\n" both give two lines.
        if (end == CellEnd::Line && !reader.AtEnd())
            lines.emplace_back();
    }
    return lines;
}

using Lines = std::vector<std::vector<std::string>>;

struct CellsCase {
    const char *name;
    std::string text;
    Lines cells;
    friend void PrintTo(const CellsCase &c, std::ostream *out) { *out << c.name; }
};

class CellsTest : public testing::TestWithParam<CellsCase> {};

// Goes through CellsOf, and so through Next, one cell at a time. The expected texts are exact:
// outer quotes and the spaces around them go, but doubled quotes inside stay as they were written.
TEST_P(CellsTest, HoldTheirTextWithoutSpacesAndQuotes) { EXPECT_EQ(CellsOf(GetParam().text), GetParam().cells); }

// The same cells read a line at a time, as the texts' readers read them:
// the quick way through short numbers and empty cells must give what the
// general one gives.
TEST_P(CellsTest, AreTheSameReadALineAtATime) {
    CellReader reader(GetParam().text);
    std::array<std::uint8_t, 8> places{};
    // Place n stands for cell n here, so each cell is looked up below at the index it has in its
    // line.
    std::iota(places.begin(), places.end(), std::uint8_t(0));
    // The array holds one cell more than there are places, nine for eight, as it also does in the
    // other tests that call NextLine. NextLine gets a bare pointer, so the array's size is the
    // caller's to get right.
    std::array<Cell, places.size() + 1> cells;
    Lines lines;
    while (!reader.AtEnd()) {
        LineShape shape;
        reader.NextLine(places, places.size(), cells.data(), shape);
        // Stops the test before the loop below could index past the cells that have a place. The
        // cases have at most three cells a line.
        ASSERT_LE(shape.cells, places.size());
        lines.emplace_back();
        for (std::size_t index = 0; index < shape.cells; ++index)
            lines.back().emplace_back(cells[index].text);
    }
    EXPECT_EQ(lines, GetParam().cells);
}

// Both tests above run on all of these. In "\"a\nb\"c,d" the second quote is followed by c, so it
// does not close the cell: the first line ends at its line end with the cell "\"a", and the next
// holds "b\"c" and "d". In "a,\rb\r\r\n" only the last CR belongs to the line end, which leaves
// "\rb\r" as the second cell.
INSTANTIATE_TEST_SUITE_P(
    Texts, CellsTest,
    testing::Values(
        CellsCase{"Plain", "frame,out1\n30,1\n", {{"frame", "out1"}, {"30", "1"}}},
        CellsCase{"EmptyCells", ",,5\n,\n", {{"", "", "5"}, {"", ""}}},
        CellsCase{"SpacesAroundCells", "  a , b\n 1 ,2  \n", {{"a", "b"}, {"1", "2"}}},
        CellsCase{"TabsAroundCommaSeparatedCells", "\ta\t,\tb \n\t30 , 1,\t200\n", {{"a", "b"}, {"30", "1", "200"}}},
        CellsCase{"SpacesAroundTabSeparatedCells", "a \t b\n 1\t\t2 \n", {{"a", "b"}, {"1", "", "2"}}},
        CellsCase{"TabInsideACellOfACommaText", "a,b\n1,2\t3\n", {{"a", "b"}, {"1", "2\t3"}}},
        CellsCase{"Semicolons", "a;b\r\n1;\"2;3\"\r\n", {{"a", "b"}, {"1", "2;3"}}},
        CellsCase{"QuotedSeparatorAndLineEnd", "\"a,b\",\"c\r\nd\"\r\ne,f\r\n", {{"a,b", "c\r\nd"}, {"e", "f"}}},
        CellsCase{"DoubledQuotesStayDoubled", "\"say \"\"go\"\"\",\"\"\"\"\n", {{"say \"\"go\"\"", "\"\""}}},
        CellsCase{"SpacesAroundQuotes", " \"a\" ,b\n", {{"a", "b"}}},
        CellsCase{"SpacesInsideQuotesKept", "\" a \",b\n", {{" a ", "b"}}},
        CellsCase{"EmptyQuotedCell", "\"\",x\n", {{"", "x"}}},
        CellsCase{"QuotedCellClosedByTheText", "a,\"b\"", {{"a", "b"}}},
        CellsCase{"QuotedCellBeforeACrAtTheEnd", "a,\"b\"\r", {{"a", "b"}}},
        // A quote that is not closed where its cell ends is part of the
        // cell; what follows is read as if it were not there.
        CellsCase{"UnclosedQuote", "\"12,3\n4,5\n", {{"\"12", "3"}, {"4", "5"}}},
        CellsCase{"TextAfterTheClosingQuote", "\"12\"3,4\n", {{"\"12\"3", "4"}}},
        CellsCase{"QuotesAroundABrokenCellRemoved", "\"a\"b\",c\n", {{"a\"b", "c"}}},
        CellsCase{"ALoneQuote", "\",a\n", {{"\"", "a"}}},
        CellsCase{"QuoteClosedOnlyLinesLaterAfterText", "\"a\nb\"c,d\n", {{"\"a"}, {"b\"c", "d"}}},
        CellsCase{"QuoteInsideAnUnquotedCell", "a\"b,c\n", {{"a\"b", "c"}}},
        CellsCase{"CrOfACrlfIsTheLineEnd", "a,b \r\nc\r", {{"a", "b"}, {"c"}}},
        CellsCase{"LoneCrIsPartOfItsCell", "a,\rb\r\r\n", {{"a", "\rb\r"}}},
        CellsCase{"NoFinalLineEnd", "a\nb", {{"a"}, {"b"}}},
        CellsCase{"LongNumberAndNumberWithText", "1234567890,12x\n", {{"1234567890", "12x"}}},
        CellsCase{"AfterAByteOrderMark", "\xEF\xBB\xBF\"a\",b\n", {{"a", "b"}}}),
    NameOf<CellsCase>);

struct NumberCase {
    const char *name;
    std::string cell;
    // Needs 64 bits: the largest number expected, 4294967295, does not fit in a signed 32-bit
    // integer.
    std::int64_t number;
    friend void PrintTo(const NumberCase &c, std::ostream *out) { *out << c.name; }
};

class NumberTest : public testing::TestWithParam<NumberCase> {};

// Each cell alone, then in the middle of a line, then last before CRLF:
// both ways through the reader and every ending.
TEST_P(NumberTest, IsTheValueOfAWholeNumberOnly) {
    const NumberCase &c = GetParam();
    for (const std::string &text : {c.cell, "x," + c.cell + ",x\n", "x," + c.cell + "\r\n"}) {
        CellReader reader(text);
        // For the empty cell alone the text is empty and the reader is at its end at once, so this
        // loop checks nothing; the two longer texts cover that cell.
        for (Cell cell; !reader.AtEnd();) {
            reader.Next(cell);
            // The x cells are only filler around the cell under test, so no case may use a bare x
            // as its cell.
            if (cell.text != "x") {
                EXPECT_EQ(cell.number, c.number) << text;
            }
        }
        // Goes back to the start of the same text, so that NextLine reads the cells Next has just
        // read.
        reader.Restart();
        const std::array<std::uint8_t, 3> places{0, 1, 2};
        std::array<Cell, 4> cells;
        LineShape shape;
        reader.NextLine(places, 3, cells.data(), shape);
        // A line of one cell is the tested cell alone, at index 0. In the other two texts an x
        // comes first, which puts it at index 1.
        EXPECT_EQ(cells[shape.cells == 1 ? 0 : 1].number, c.number) << text;
    }
}

// The limit is the largest unsigned 32-bit value: 4294967295 is a number and 4294967296 is
// TooLarge. Size is judged before what follows the digits, so 21 digits and an x give TooLarge
// while "12x" gives NoNumber. A minus sign is accepted before zeros alone: "-00" is 0, but "-01"
// is no number. Spaces are dropped outside quotes only, so "\" 7\"" is no number either.
INSTANTIATE_TEST_SUITE_P(
    Cells, NumberTest,
    testing::Values(NumberCase{"Zero", "0", 0}, NumberCase{"LeadingZeros", "0030", 30},
                    NumberCase{"NineDigits", "999999999", 999999999}, NumberCase{"TenDigits", "1000000000", 1000000000},
                    NumberCase{"LargestWholeNumber", "4294967295", 4294967295},
                    NumberCase{"OnePastTheLargest", "4294967296", Cell::TooLarge},
                    NumberCase{"ManyDigitsBeforeLetters", "123456789012345678901x", Cell::TooLarge},
                    NumberCase{"NegativeZero", "-0", 0}, NumberCase{"NegativeZeros", "-00", 0},
                    NumberCase{"Quoted", "\"7\"", 7}, NumberCase{"QuotedNegativeZero", "\"-0\"", 0},
                    NumberCase{"SpacesAround", "  7 ", 7}, NumberCase{"Empty", "", Cell::NoNumber},
                    NumberCase{"QuotedEmpty", "\"\"", Cell::NoNumber},
                    NumberCase{"AMinusSignAlone", "-", Cell::NoNumber}, NumberCase{"Negative", "-1", Cell::NoNumber},
                    NumberCase{"NegativeZeroThenDigits", "-01", Cell::NoNumber},
                    NumberCase{"PlusSign", "+1", Cell::NoNumber}, NumberCase{"DecimalPoint", "1.0", Cell::NoNumber},
                    NumberCase{"SpaceInside", "1 2", Cell::NoNumber},
                    NumberCase{"SpaceInsideQuotes", "\" 7\"", Cell::NoNumber},
                    NumberCase{"DigitsThenLetters", "12x", Cell::NoNumber}),
    NameOf<NumberCase>);

struct PositionCase {
    const char *name;
    std::string text;
    std::vector<std::string> positions; // line:column of every cell, and of each line's end, in order
    int nextLine;                       // the reader's line after the text
    friend void PrintTo(const PositionCase &c, std::ostream *out) { *out << c.name; }
};

class PositionTest : public testing::TestWithParam<PositionCase> {};

TEST_P(PositionTest, IsWhereTheCellsTextStarts) {
    CellReader reader(GetParam().text);
    std::array<std::uint8_t, 8> places{};
    std::iota(places.begin(), places.end(), std::uint8_t(0));
    std::array<Cell, places.size() + 1> cells;
    std::vector<std::string> positions;
    while (!reader.AtEnd()) {
        LineShape shape;
        reader.NextLine(places, places.size(), cells.data(), shape);
        for (std::size_t index = 0; index < shape.cells; ++index) {
            // The position is worked out from the address of the cell's first character, so even
            // an empty cell's text must point to its place in the reader's text.
            const Position at = reader.PositionOf(cells[index].text.data());
            positions.push_back(std::to_string(at.line) + ":" + std::to_string(at.column));
        }
        // Asked before the next NextLine call, while the line just read is still the reader's
        // latest one.
        const Position end = reader.PositionOf(reader.EndOfLine());
        positions.push_back("end " + std::to_string(end.line) + ":" + std::to_string(end.column));
    }
    EXPECT_EQ(positions, GetParam().positions);
    EXPECT_EQ(reader.Line(), GetParam().nextLine);
}

// Columns count from 1 and include spaces and quotes. In "  c , \"d\" \r\n" the c is at column 3,
// the d at 8, after its quote at 7, and the line ends at 11, where the CR stands. A line end
// inside quotes counts as a line, so z after "\"x\r\ny\"," is at 2:4. A byte order mark takes no
// column, and a last line without a line end still moves the reader's line on by one.
INSTANTIATE_TEST_SUITE_P(
    Texts, PositionTest,
    testing::Values(
        PositionCase{"Plain", "a,bc,d\n", {"1:1", "1:3", "1:6", "end 1:7"}, 2},
        PositionCase{"EmptyCells", "a,,b\n,\n", {"1:1", "1:3", "1:4", "end 1:5", "2:1", "2:2", "end 2:2"}, 3},
        PositionCase{
            "SpacesAndQuotes", "a,b\n  c , \"d\" \r\n", {"1:1", "1:3", "end 1:4", "2:3", "2:8", "end 2:11"}, 3},
        PositionCase{"Tabs", "a\t b\n", {"1:1", "1:4", "end 1:5"}, 2},
        PositionCase{"AfterAQuotedLineEnd", "\"x\r\ny\",z\n w\n", {"1:2", "2:4", "end 2:5", "3:2", "end 3:3"}, 4},
        PositionCase{"AfterAByteOrderMarkWithoutAFinalLineEnd",
                     "\xEF\xBB\xBF"
                     "a,b",
                     {"1:1", "1:3", "end 1:4"},
                     2},
        PositionCase{"EmptyText", "", {}, 1}),
    NameOf<PositionCase>);

// ColumnCount is the answer for a name that is no column. Spaces and quotes around a name are not
// forgiven here, since the reader removes them from a cell beforehand; " slot" and "\"slot\"" must
// both fail, and so must longer or shorter names such as "frames" and "out".
TEST(ColumnNamedTest, IsAnyCaseOfAColumnsNameAndNothingElse) {
    EXPECT_EQ(ColumnNamed("frame"), Frame);
    EXPECT_EQ(ColumnNamed("Second"), Second);
    EXPECT_EQ(ColumnNamed("OUT8"), Out8);
    EXPECT_EQ(ColumnNamed("Stray_Mark_Bit"), StrayMarkBit);
    for (const std::string_view other : {"", "out9", "out", "frames", " slot", "slot ", "\"slot\"", "sl\"\"ot"})
        EXPECT_EQ(ColumnNamed(other), ColumnCount) << other;
}

} // namespace
} // namespace scene::text
