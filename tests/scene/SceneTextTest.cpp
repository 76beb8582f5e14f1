/*
 * Checks that a scene held as a buffer of three-byte frames survives the trip to CSV or JSON text
 * and back, and that faulty text is refused with an exact place and message. Most tests fill a
 * FrameBuffer, pass it through ExportText or ImportText, and compare the result with a buffer
 * built by hand. Parameterized suites run one test body over tables of crafted scenes, spans of
 * seconds, spelling variants and bad inputs. The remaining tests cover the summary, the
 * description of differences, and the agreement between pasting copied seconds and importing the
 * same text.
 */
#include "scene/SceneText.h"
#include "scene/SceneRender.h"
#include "scene/SceneSummary.h"
#include "scene/SecondsText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>

namespace scene {
namespace {

// The empty third option gives no span of seconds, so the whole scene is a candidate for export.
// With all set to false, frames whose three bytes are zero are left out.
std::string Exported(const FrameBuffer &scene, TextFormat format, bool all) {
    std::ostringstream out;
    ExportText(scene, out, {format, all, {}});
    return out.str();
}

// Import goes into a new buffer whose frames are all zero, so a frame that the text does not list
// compares as empty. A TextImportError is not caught here and fails the calling test.
std::unique_ptr<FrameBuffer> Imported(const std::string &text, TextFormat format) {
    auto scene = std::make_unique<FrameBuffer>();
    ImportText(text, format, *scene);
    return scene;
}

// Scenes that between them hold every kind of byte: every value of the
// switch byte (stray mark bits and several marks among them), levels above
// 127, and frames outside any second.
struct CraftedScene {
    // Also serves as the test's name suffix, so it has to be unique in the table and made of
    // letters, digits or underscores, as GoogleTest requires.
    const char *name;
    std::function<void(FrameBuffer &)> fill;
    // GoogleTest finds this overload by argument-dependent lookup and prints the name in a
    // failure, where it would otherwise dump the raw bytes of the struct.
    friend void PrintTo(const CraftedScene &scene, std::ostream *out) { *out << scene.name; }
};

// In a frame's first byte, bit 0 is output 1, bit 7 is output 8, and bits 2 and 3 together (0x0C)
// mark the end of the scene. The second and third bytes are the levels of outputs 3 and 4.
const CraftedScene CraftedScenes[] = {
    {"Empty", [](FrameBuffer &) {}},
    {"EveryByteInEveryPlace",
     [](FrameBuffer &scene) {
         // The casts keep the low eight bits. Since 7 is odd, frame * 7 runs through all 256
         // values in any 256 consecutive frames, as do the other two expressions, so each of the
         // three bytes takes every value.
         for (int frame = 1; frame <= FrameCount; ++frame)
             scene.Frame(frame) = {std::uint8_t(frame), std::uint8_t(frame * 7), std::uint8_t(255 - frame)};
     }},
    {"StrayMarkBitsAndSeveralMarks",
     [](FrameBuffer &scene) {
         // Only one of the two mark bits is set, which is a stray bit and not a mark. Export has
         // to keep it in a column of its own or the round trip would lose it.
         scene.Frame(1).OutputBits = 0x04;
         // Frame 29 is the last one before second 1, which starts at frame 30. It carries the
         // other stray bit, 0x08.
         scene.Frame(29).OutputBits = 0x08;
         // A full mark, on frame 94: FrameOf(3, 5) is 3 * 30 + 5 - 1.
         scene.Frame(FrameOf(3, 5)).OutputBits = 0x0C;
         // All eight bits are on, so the mark has to be separated from the switches around it and
         // joined with them again on import.
         scene.Frame(FrameOf(9, 30)).OutputBits = 0xFF;
         // A second full mark, on a frame past the last second, shows that a mark is kept even
         // where no second and slot can name its frame.
         scene.Frame(FrameCount).OutputBits = 0x0C;
     }},
    {"OnlyOutsideAnySecond",
     [](FrameBuffer &scene) {
         // Frame 7 comes before second 1, so its record can be found again only by its frame
         // number.
         scene.Frame(7) = {0x01, 200, 0};
         // One past slot 30 of the last second is frame 43680, the first frame after all seconds.
         // Its only content is the level 128, which would turn negative if it were read as a
         // signed byte.
         scene.Frame(FrameOf(LastSecond, SlotsPerSecond) + 1) = {0, 0, 128};
     }},
    {"Random",
     [](FrameBuffer &scene) {
         // The fixed seed gives the same bytes on every run, because the standard defines the
         // sequence of mt19937, so a failure can be repeated.
         std::mt19937 random(7);
         for (auto &byte : scene.Bytes())
             byte = std::uint8_t(random());
     }},
};

class RoundTripTest : public testing::TestWithParam<CraftedScene> {};

// Each scene goes through both formats, with and without its empty frames. Leaving empty frames
// out must lose nothing, because import starts from zeroed frames.
TEST_P(RoundTripTest, ImportOfAnExportGivesBackEveryByte) {
    FrameBuffer scene;
    GetParam().fill(scene);
    for (const TextFormat format : {TextFormat::Csv, TextFormat::Json})
        for (const bool all : {false, true}) {
            const std::string text = Exported(scene, format, all);
            // The format is guessed from the text alone and has to match for every scene,
            // including the empty one, whose export is only a CSV header or an empty JSON array.
            EXPECT_EQ(GuessTextFormat(text), format);
            EXPECT_TRUE(*Imported(text, format) == scene)
                << (format == TextFormat::Csv ? "csv" : "json") << (all ? " --all" : "");
        }
}

INSTANTIATE_TEST_SUITE_P(Scenes, RoundTripTest, testing::ValuesIn(CraftedScenes),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SceneTextTest, ColumnsAPersonCanRead) {
    FrameBuffer scene;
    // The first byte is 0x8D: bit 0 gives out1 = 1, bit 7 gives out8 = 1, and both mark bits give
    // end = 1 with stray_mark_bit left blank. Levels 64 and 200 land in out3 and out4.
    scene.Frame(FrameOf(3, 5)) = {0x0C | 0x01 | 0x80, 64, 200};
    // 0x08 is bit 3 alone, so end stays 0 and stray_mark_bit holds the bit's number, 3. Frame 2
    // lies before second 1, so second and slot are blank in CSV and null in JSON.
    scene.Frame(2).OutputBits = 0x08;
    EXPECT_EQ(Exported(scene, TextFormat::Csv, false),
              "frame,second,slot,out1,out2,out3,out4,out5,out6,out7,out8,end,stray_mark_bit\n"
              "2,,,0,0,0,0,0,0,0,0,0,3\n"
              "94,3,5,1,0,64,200,0,0,0,1,1,\n");
    // Unlike the blank CSV cell, the stray_mark_bit key is left out altogether for a frame without
    // a stray bit. Rows follow frame order, although frame 94 was filled before frame 2.
    EXPECT_EQ(Exported(scene, TextFormat::Json, false),
              "{\"frames\": [\n"
              "{\"frame\": 2, \"second\": null, \"slot\": null, \"out1\": 0, \"out2\": 0, \"out3\": 0, \"out4\": 0, "
              "\"out5\": 0, \"out6\": 0, \"out7\": 0, \"out8\": 0, \"end\": 0, \"stray_mark_bit\": 3},\n"
              "{\"frame\": 94, \"second\": 3, \"slot\": 5, \"out1\": 1, \"out2\": 0, \"out3\": 64, \"out4\": 200, "
              "\"out5\": 0, \"out6\": 0, \"out7\": 0, \"out8\": 1, \"end\": 1}\n"
              "]}\n");
    // No records still gives a well-formed object with an empty array.
    EXPECT_EQ(Exported(FrameBuffer(), TextFormat::Json, false), "{\"frames\": [\n]}\n");
    const std::string every = Exported(FrameBuffer(), TextFormat::Csv, true);
    // One line for the header and one for each frame, 43691 in all, with a newline after the last.
    EXPECT_EQ(std::count(every.begin(), every.end(), '\n'), 1 + FrameCount);
    // The step from frame 29 to frame 30 is where second and slot begin to be filled in, starting
    // at second 1, slot 1.
    EXPECT_NE(every.find("\n29,,,0,0,0,0,0,0,0,0,0,\n30,1,1,0,"), std::string::npos);
    EXPECT_TRUE(every.ends_with("\n43690,,,0,0,0,0,0,0,0,0,0,\n"));
}

struct SecondsExportCase {
    const char *name;
    // Both ends are included, so first equal to last means one second.
    int first;
    int last;
    friend void PrintTo(const SecondsExportCase &c, std::ostream *out) { *out << c.name; }
};

class SecondsExportTest : public testing::TestWithParam<SecondsExportCase> {};

// Whole seconds, empty frames among them, and nothing of the frames around
// them: imported again, the text gives back every byte of those seconds.
TEST_P(SecondsExportTest, WritesEveryFrameOfThoseSecondsAndNoOther) {
    const auto [name, first, last] = GetParam();
    FrameBuffer scene;
    // The first byte is zero only when the frame number is a multiple of 256, and then the third
    // is 255. No frame is empty after this loop, so any neighbour that slipped into the export
    // would show in the comparison.
    for (int frame = 1; frame <= FrameCount; ++frame)
        scene.Frame(frame) = {std::uint8_t(frame), std::uint8_t(frame * 7), std::uint8_t(255 - frame)};
    // An empty frame inside the span has to be written even though all is false below. Without it
    // the test could not tell whether a span still skips empty frames.
    scene.Frame(FrameOf(first, 2)) = {};
    FrameBuffer expected;
    // Copies just the frames of the span and leaves the others zero, which is what importing the
    // text into a new buffer should give. For seconds 5 to 9 these are frames 150 to 299.
    for (int frame = FrameOf(first, 1); frame <= FrameOf(last, SlotsPerSecond); ++frame)
        expected.Frame(frame) = scene.Frame(frame);
    for (const TextFormat format : {TextFormat::Csv, TextFormat::Json}) {
        std::ostringstream out;
        ExportText(scene, out, {format, false, SecondSpan{first, last}});
        const std::string text = out.str();
        // Counts records without parsing: CSV has one newline per record plus one for the header,
        // and JSON has one opening brace per record plus the outer one.
        const auto records = format == TextFormat::Csv ? std::count(text.begin(), text.end(), '\n') - 1
                                                       : std::count(text.begin(), text.end(), '{') - 1;
        // Seconds 5 to 9 give (9 - 5 + 1) * 30 = 150 records, the emptied frame among them.
        EXPECT_EQ(records, (last - first + 1) * SlotsPerSecond) << (format == TextFormat::Csv ? "csv" : "json");
        EXPECT_TRUE(*Imported(text, format) == expected) << (format == TextFormat::Csv ? "csv" : "json");
    }
}

// The spans touch both limits of the valid range. EverySecond writes 1455 * 30 = 43650 records and
// still leaves out the frames before second 1 and after second 1455.
INSTANTIATE_TEST_SUITE_P(Spans, SecondsExportTest,
                         testing::Values(SecondsExportCase{"FirstSecond", 1, 1}, SecondsExportCase{"OneSecond", 3, 3},
                                         SecondsExportCase{"LastSecond", LastSecond, LastSecond},
                                         SecondsExportCase{"SeveralSeconds", 5, 9},
                                         SecondsExportCase{"EverySecond", 1, LastSecond}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SecondsExportTest, RefusesSecondsOutsideTheScene) {
    // The three spans fail in different ways: a start below 1, an end before the start, and an end
    // past the last second.
    for (const SecondSpan span : {SecondSpan{0, 1}, SecondSpan{5, 4}, SecondSpan{1, LastSecond + 1}}) {
        std::ostringstream out;
        EXPECT_THROW(ExportText(FrameBuffer(), out, {TextFormat::Csv, false, span}), std::out_of_range)
            << span.first << " to " << span.last;
        // The span has to be checked before the header is written, so that a refused export leaves
        // no partial text behind.
        EXPECT_TRUE(out.str().empty());
    }
}

// What a spreadsheet or a script may write, beyond what export writes.
TEST(SceneTextTest, CsvAsPeopleWriteIt) {
    // Combines a byte order mark, columns in another order, a space before a name, CRLF line ends,
    // a blank line, quoted numbers and an empty cell. The column names decide what each cell
    // means, not its position.
    const std::string text = "\xEF\xBB\xBF"
                             "slot, second, out3,end\r\n"
                             "\r\n"
                             "\"5\",\"3\",\"127\",1\r\n"
                             "1,2,,0\r\n";
    const auto scene = Imported(text, TextFormat::Csv);
    FrameBuffer expected;
    // Slot 5 of second 3 is frame 94, and end = 1 sets both mark bits, 0x0C. The other record,
    // slot 1 of second 2, has a blank out3 and end 0, so it leaves frame 60 empty.
    expected.Frame(FrameOf(3, 5)) = {0x0C, 127, 0};
    EXPECT_TRUE(*scene == expected);
}

// Texts that differ from an export only in what a spreadsheet, an editor or
// a script may change; each gives output 1 on and a level of 200 for output
// 3 in frame 30.
struct CsvVariant {
    const char *name;
    const char *text;
    friend void PrintTo(const CsvVariant &variant, std::ostream *out) { *out << variant.name; }
};

class CsvVariantTest : public testing::TestWithParam<CsvVariant> {};

TEST_P(CsvVariantTest, ReadsAsTheSameFrame) {
    FrameBuffer expected;
    // Frame 30 is second 1, slot 1, which lets a variant name it either way.
    expected.Frame(30) = {0x01, 200, 0};
    EXPECT_TRUE(*Imported(GetParam().text, TextFormat::Csv) == expected);
}

// ColumnsInAnotherOrder names no frame: its row 200,1,1,1 reads as out3 200, slot 1, out1 on and
// second 1, which is frame 30. OtherFramesListedEmpty lists frames 29 and 31 with zeros or blanks,
// which must leave them as they were in the new buffer. Besides the comma, a tab or a semicolon
// may separate the cells.
INSTANTIATE_TEST_SUITE_P(
    Texts, CsvVariantTest,
    testing::Values(CsvVariant{"Plain", "frame,out1,out3\n30,1,200\n"},
                    CsvVariant{"NoNewlineAtTheEnd", "frame,out1,out3\n30,1,200"},
                    CsvVariant{"CrlfWithoutOneAtTheEnd", "frame,out1,out3\r\n30,1,200"},
                    CsvVariant{"CarriageReturnAtTheVeryEnd", "frame,out1,out3\n30,1,200\r"},
                    CsvVariant{"BlankLinesEverywhere", "\n \t\n\r\nframe,out1,out3\n\n\t\n30,1,200\n\n\n"},
                    CsvVariant{"SpacesAndTabsAroundCells", " frame\t, out1 ,out3\n\t30 , 1,\t200 \n"},
                    CsvVariant{"EveryCellQuoted", "\"frame\",\"out1\",\"out3\"\n\"30\",\"1\",\"200\"\n"},
                    CsvVariant{"EmptyAndQuotedEmptyCellsAreZero", "frame,out2,out1,out4,out3\n30,,1,\"\",200\n"},
                    CsvVariant{"LeadingZeros", "frame,out1,out3\n0030,01,0200\n"},
                    CsvVariant{"ColumnsInAnotherOrder", "out3,slot,out1,second\n200,1,1,1\n"},
                    CsvVariant{"OtherFramesListedEmpty", "frame,out1,out3\n29,0,0\n30,1,200\n31,,\n"},
                    // Cells as the clipboard text of seconds takes them.
                    CsvVariant{"Tabs", "frame\tout1\tout3\n30\t1\t200\n"},
                    CsvVariant{"SpacesAroundTabSeparatedCells", "frame \t out1\tout3\n 30\t1 \t 200\n"},
                    CsvVariant{"BlankLinesOfTabs", "frame\tout1\tout3\n\t\t\n30\t1\t200\n\t\n"},
                    CsvVariant{"Semicolons", "frame;out1;out3\r\n30;1;200\r\n"},
                    CsvVariant{"QuotedSemicolonsWithAByteOrderMark",
                               "\xEF\xBB\xBF\"frame\";\"out1\";\"out3\"\r\n\"30\";\"1\";\"200\"\r\n"},
                    CsvVariant{"ColumnNamesInAnyCase", "Frame,OUT1,Out3\n30,1,200\n"},
                    CsvVariant{"NegativeZero", "frame,out1,out3,out4\n30,1,200,-0\n"}),
    [](const auto &info) { return std::string(info.param.name); });

struct BadText {
    const char *name;
    TextFormat format;
    const char *text;
    // Compared with the whole of what(), so a change of wording or of position needs a change here
    // too. Lines and columns count from 1.
    const char *expected; // line:column: message
    friend void PrintTo(const BadText &bad, std::ostream *out) { *out << bad.name; }
};

constexpr const char *Header = "frame,second,slot,out1,out2,out3,out4,out5,out6,out7,out8,end,stray_mark_bit\n";

class BadTextTest : public testing::TestWithParam<BadText> {};

TEST_P(BadTextTest, IsRefusedWithWhereAndWhatWasExpected) {
    const BadText &bad = GetParam();
    FrameBuffer scene;
    // The scene must not start out empty. With a mark already in it, an import that cleared the
    // buffer before it failed would be caught by the last check.
    scene.MarkEndOfScene(2, 2);
    const FrameBuffer before = scene;
    try {
        ImportText(bad.text, bad.format, scene);
        // FAIL returns from the test at once, so a text that is wrongly accepted is reported here
        // and not as a changed scene.
        FAIL() << "imported";
    } catch (const TextImportError &error) {
        EXPECT_EQ(std::string(error.what()), bad.expected);
    }
    EXPECT_TRUE(scene == before);
}

// In the record, 94,3,5,0,0, takes eleven characters, so the 256 starts at column 12, which is the
// place the message gives. The BadText table holds only pointers into strings like this one, so
// they live at namespace scope and outlast the tests.
const std::string LevelTooHigh = std::string(Header) + "94,3,5,0,0,256,0,0,0,0,0,0,\n";
// The second listing of frame 94 is all zeros and leaves second and slot blank, and it is still a
// duplicate: what counts is that the frame is listed, not that its record holds anything.
const std::string DuplicateFrame = std::string(Header) + "94,3,5,1,0,0,0,0,0,0,0,0,\n95,3,6,0,0,0,0,0,0,0,0,0,\n"
                                                         "94,,,0,0,0,0,0,0,0,0,0,\n";

// JSON with a record whose value, or whose only key, is the given token.
std::string JsonValued(const std::string &value) { return "{\"frames\": [{\"frame\": " + value + "}]}"; }
// The key starts at column 14, right after the record's brace at column 13. In JsonValued the
// value starts at column 23.
std::string JsonKeyed(const std::string &key) { return "{\"frames\": [{\"" + key + "\": 1}]}"; }

// Tokens just past the longest that import reads, and just within it.
const std::string LongNumber = JsonValued(std::string(1001, '1'));
// The quotes are not counted: the message speaks of 1001 bytes, and the limit is 1000 between the
// quotes.
const std::string LongString = JsonValued('"' + std::string(1001, 'a') + '"');
// Keys fall under the same limit as string values, and the message places the fault at the key's
// opening quote, not at the record.
const std::string LongKey = JsonKeyed(std::string(1001, 'k'));
// Escaped quotes do not end the string; an escaped backslash before its
// closing quote does not keep it open.
std::string EscapedQuotes(std::size_t quotes) {
    std::string escaped;
    // Each round adds two characters, a backslash and a quote, which parse to a single quote.
    for (std::size_t i = 0; i < quotes; ++i)
        escaped += "\\\"";
    return escaped;
}
// Length is measured as written, before escapes are resolved: 499 * 2 + 1 + 2 = 1001 bytes,
// although the parsed string would have only 501 characters. The closing quote follows an escaped
// backslash, so a scan that looked back just one character would run past it.
const std::string LongStringOfEscapedQuotes =
    "{\"frames\": [\n  {\"frame\": 30, \"out1\": \"" + EscapedQuotes(499) + "a\\\\\"}\n]}";
// At 1000 digits the token passes the length check, and the parser then refuses it because a
// double ends near 1.8e308.
const std::string LongestNumber = JsonValued(std::string(1000, '1'));
// The parser reports the last character of the token: the number starts at column 23, and 23 +
// 1000 - 1 is 1022.
const std::string LongestNumberOverflows = "1:1022: number overflow parsing '" + std::string(1000, '1') + "'";
// Short enough to be parsed, so the refusal comes from the later check that a frame is a whole
// number, and its place is the record, 1:13.
const std::string LongestString = JsonValued('"' + std::string(1000, 'a') + '"');
// Passes the length check and is then refused as an unknown key.
const std::string LongestKey = JsonKeyed(std::string(1000, 'k'));
// A hundred digits fit in a double but in no built-in integer. The message has to show the digits
// as they stand in the text, not the double in exponent form.
const std::string LongNumberAsWritten = JsonValued(std::string(100, '1'));

// A CSV fault is placed at the cell's content, past padding and quotes: in 30, "x" the x is at
// column 6. A wrong field count is placed at the first extra field or at the end of a short line,
// and blank lines count as lines. A number up to 4294967295 is read and then checked for range;
// above that it is far too large. JSON value faults are placed at the record's brace, syntax and
// length faults at the token. Quoted input is cut after 24 characters.
INSTANTIATE_TEST_SUITE_P(
    Inputs, BadTextTest,
    testing::Values(
        BadText{"Empty", TextFormat::Csv, "", "1:1: no header line, expected the column names"},
        BadText{"UnknownColumn", TextFormat::Csv, "frame,out9\n",
                "1:7: unknown column 'out9', expected frame, second, slot, out1 to out8, end or stray_mark_bit"},
        BadText{"ColumnTwice", TextFormat::Csv, "frame,out1,out1\n", "1:12: column 'out1' is named twice"},
        BadText{"NoFrameColumn", TextFormat::Csv, "second,out1\n",
                "1:1: the header names neither 'frame' nor 'second' and 'slot'"},
        BadText{"LevelAbove255", TextFormat::Csv, LevelTooHigh.c_str(),
                "2:12: out3 is 256, expected a level from 0 to 255"},
        BadText{"SwitchNotZeroOrOne", TextFormat::Csv, "frame,out5\n40,2\n", "2:4: out5 is 2, expected 0 or 1"},
        BadText{"FrameZero", TextFormat::Csv, "frame\n0\n", "2:1: frame 0 is outside 1 to 43690"},
        BadText{"FrameBeyondTheBuffer", TextFormat::Csv, "frame\n43691\n", "2:1: frame 43691 is outside 1 to 43690"},
        BadText{"DuplicateFrame", TextFormat::Csv, DuplicateFrame.c_str(),
                "4:1: frame 94 is listed twice (first on line 2)"},
        BadText{"SecondAndSlotDisagreeWithFrame", TextFormat::Csv, "frame,second,slot\n95,3,5\n",
                "2:4: second 3, slot 5 is frame 94, not frame 95"},
        BadText{"SlotOutOfRange", TextFormat::Csv, "second,slot\n3,31\n", "2:3: slot 31 is outside 1 to 30"},
        BadText{"SecondBeyondTheLast", TextFormat::Csv, "second,slot\n1456,1\n",
                "2:1: second 1456 is outside 1 to 1455"},
        BadText{"NotANumber", TextFormat::Csv, "frame,out1\n30,yes\n", "2:4: found 'yes', expected a whole number"},
        BadText{"NegativeNumber", TextFormat::Csv, "frame,out3\n30,-1\n", "2:4: found '-1', expected a whole number"},
        BadText{"HugeNumber", TextFormat::Csv, "frame\n99999999999999999999\n",
                "2:1: found '99999999999999999999', a number far too large"},
        BadText{"NumberPastTheLargestWhole", TextFormat::Csv, "frame\n4294967296\n",
                "2:1: found '4294967296', a number far too large"},
        BadText{"LargestWholeNumber", TextFormat::Csv, "frame\n4294967295\n",
                "2:1: frame 4294967295 is outside 1 to 43690"},
        BadText{"LeadingZerosKeepTheValue", TextFormat::Csv, "frame,out1\n0030,0002\n",
                "2:6: out1 is 2, expected 0 or 1"},
        BadText{"PlusSign", TextFormat::Csv, "frame\n+30\n", "2:1: found '+30', expected a whole number"},
        BadText{"SpaceInsideANumber", TextFormat::Csv, "frame,out3\n30,1 2\n",
                "2:4: found '1 2', expected a whole number"},
        BadText{"QuotedCellPlacedInsideTheQuotes", TextFormat::Csv, "frame,out1\n30, \"x\"\n",
                "2:6: found 'x', expected a whole number"},
        BadText{"UnclosedQuoteKept", TextFormat::Csv, "frame,out1\n30,\"1\n",
                "2:4: found '\"1', expected a whole number"},
        BadText{"LongCellShortened", TextFormat::Csv, "frame\nabcdefghijklmnopqrstuvwxyz\n",
                "2:1: found 'abcdefghijklmnopqrstuvwx...', expected a whole number"},
        BadText{"HugeNumberBeforeLetters", TextFormat::Csv, "frame\n1234567890123456789012345x\n",
                "2:1: found '123456789012345678901234...', a number far too large"},
        BadText{"CarriageReturnInsideALine", TextFormat::Csv, "frame,out1\r\n30,\r1\r\n",
                "2:4: found '\r1', expected a whole number"},
        BadText{"ErrorAfterBlankAndCrlfLines", TextFormat::Csv, "\r\nframe,out1\r\n \t\r\n\r\n30,7\r\n",
                "5:4: out1 is 7, expected 0 or 1"},
        BadText{"TooFewFieldsWithCrlf", TextFormat::Csv, "frame,out1,out2\r\n30,1 \r\n",
                "2:6: found 2 fields, expected 3 as in the header"},
        BadText{"FarTooManyFields", TextFormat::Csv, "frame\n30,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,1\n",
                "2:4: found 41 fields, expected 1 as in the header"},
        BadText{"HeaderOfFourteenNames", TextFormat::Csv,
                "frame,second,slot,out1,out2,out3,out4,out5,out6,out7,out8,end,stray_mark_bit,end\n",
                "1:78: column 'end' is named twice"},
        BadText{"TooFewFields", TextFormat::Csv, "frame,out1,out2\n30,1\n",
                "2:5: found 2 fields, expected 3 as in the header"},
        BadText{"TooManyFields", TextFormat::Csv, "frame,out1\n30,1,1\n",
                "2:6: found 3 fields, expected 2 as in the header"},
        BadText{"StrayBitNotTwoOrThree", TextFormat::Csv, "frame,stray_mark_bit\n30,4\n",
                "2:4: stray_mark_bit is 4, expected 2, 3 or nothing"},
        BadText{"StrayBitOnAMarkedFrame", TextFormat::Csv, "frame,end,stray_mark_bit\n30,1,2\n",
                "2:6: stray_mark_bit is given for a frame whose end is 1, expected nothing: a marked frame has both "
                "mark bits"},
        BadText{"NoFrameInARecord", TextFormat::Csv, "frame,second,slot,out1\n,,,1\n",
                "2:1: no frame given, expected a frame number or a second and a slot"},
        BadText{"NoFrameInASemicolonRecord", TextFormat::Csv, "second;slot;out1\n ; ; 1\n",
                "2:1: no frame given, expected a frame number or a second and a slot"},
        BadText{"TabSeparatedPlacesAValue", TextFormat::Csv, "frame\tout1\n30\t2\n", "2:4: out1 is 2, expected 0 or 1"},
        BadText{"SemicolonSeparatedPlacesAValue", TextFormat::Csv, "second;slot\n3; 31\n",
                "2:4: slot 31 is outside 1 to 30"},
        BadText{"TabInsideACellOfACommaText", TextFormat::Csv, "frame,out1\n30,1\t1\n",
                "2:4: found '1\t1', expected a whole number"},
        BadText{"QuotedSeparatorIsPartOfItsCell", TextFormat::Csv, "frame,out1\n30,\"1,1\"\n",
                "2:5: found '1,1', expected a whole number"},
        BadText{"QuotedLineEndShownToItsEnd", TextFormat::Csv, "frame,out1\n30,\"1\r\n2\"\n",
                "2:5: found '1...', expected a whole number"},
        BadText{"FieldsCountedAcrossAQuotedLineEnd", TextFormat::Csv, "frame,out1,out3\n30,\"a\nb\"\n",
                "3:3: found 2 fields, expected 3 as in the header"},
        BadText{"QuotesAroundABrokenCellRemoved", TextFormat::Csv, "frame,out1\n30,\"1\"2\"\n",
                "2:5: found '1\"2', expected a whole number"},
        BadText{"NegativeZeroThenDigits", TextFormat::Csv, "frame,out3\n30,-01\n",
                "2:4: found '-01', expected a whole number"},
        BadText{"UnknownColumnInAnyCase", TextFormat::Csv, "frame,OUT9\n",
                "1:7: unknown column 'OUT9', expected frame, second, slot, out1 to out8, end or stray_mark_bit"},
        BadText{"ColumnNamedTwiceInAnotherCase", TextFormat::Csv, "frame,out1,OUT1\n",
                "1:12: column 'OUT1' is named twice"},
        // The clipboard text of one second says nothing of where it goes.
        BadText{"CopyOfOneSecond", TextFormat::Csv, "slot\tout1\tout2\tout3\tout4\tout5\tout6\tout7\tout8\n",
                "1:1: the header names neither 'frame' nor 'second' and 'slot'"},
        BadText{"JsonSyntax", TextFormat::Json, "{\"frames\": [\n{\"frame\": 30,}\n]}",
                "2:14: syntax error while parsing object key - unexpected '}'; expected string literal"},
        BadText{"JsonNotAnObject", TextFormat::Json, "  [1]", "1:3: expected an object with a \"frames\" array"},
        BadText{"JsonUnknownTopKey", TextFormat::Json, "{\"frames\": [], \"seconds\": 1}",
                "1:1: unknown key 'seconds', expected only \"frames\""},
        BadText{"JsonLevelAbove255", TextFormat::Json,
                "{\"frames\": [\n  {\"frame\": 30},\n  {\"frame\": 31, \"out4\": 300}\n]}",
                "3:3: out4 is 300, expected a level from 0 to 255"},
        BadText{"JsonNotANumber", TextFormat::Json, "{\"frames\": [{\"frame\": \"30\"}]}",
                "1:13: record 1: frame is '\"30\"', expected a whole number"},
        BadText{"JsonUnknownKey", TextFormat::Json, "{\"frames\": [{\"frame\": 30, \"brightness\": 3}]}",
                "1:13: record 1: unknown key 'brightness', expected frame, second, slot, out1 to out8, end or "
                "stray_mark_bit"},
        BadText{"JsonDuplicateFrame", TextFormat::Json, "{\"frames\": [{\"frame\": 30},\n{\"frame\": 30}]}",
                "2:1: frame 30 is listed twice (first on line 1)"},
        BadText{"JsonListAsAValue", TextFormat::Json, "{\"frames\": [{\"frame\": [30]}]}",
                "1:13: record 1: frame is '[30]', expected a whole number"},
        // Deeper nesting would make the parser take many times the text's size.
        BadText{"JsonNestedDeeperThanAValue", TextFormat::Json, "{\"frames\": [{\"a\": [[[[1]]]]}]}",
                "1:20: nested deeper than a scene's text can be: a record's values are numbers"},
        // A record's keys are checked in the order they sort, and of a key
        // given twice the last counts, as in a parsed object.
        BadText{"JsonKeysCheckedInTheOrderTheySort", TextFormat::Json,
                "{\"frames\": [{\"zz\": 1, \"out3\": \"x\", \"frame\": 30}]}",
                "1:13: record 1: out3 is '\"x\"', expected a whole number"},
        BadText{"JsonLastOfAKeyGivenTwiceCounts", TextFormat::Json,
                "{\"frames\": [{\"frame\": \"x\", \"out5\": 2, \"frame\": 30}]}", "1:13: out5 is 2, expected 0 or 1"},
        BadText{"JsonLastFramesCounts", TextFormat::Json, "{\"frames\": [{\"frame\": 30}], \"frames\": 5}",
                "1:1: expected an object with a \"frames\" array"},
        BadText{"JsonObjectAsAValueShownAsParsed", TextFormat::Json,
                "{\"frames\": [{\"frame\": {\"b\": 1, \"t\": 0, \"s\": 1, \"r\": 2, \"q\": 3, \"p\": 4, \"o\": 5, "
                "\"n\": 6, \"m\": 7, \"l\": 8, \"k\": 9, \"j\": 10, \"i\": 11, \"h\": 12, \"g\": 13, \"f\": 14, \"e\": "
                "15, \"d\": 16, \"c\": 17, \"b\": 18, \"a\": 19, \"b\": 3}}]}",
                "1:13: record 1: frame is '{\"a\":19,\"b\":3,\"c\":17,\"d\"...', expected a whole number"},
        BadText{"JsonLongListAsAValueShortened", TextFormat::Json,
                "{\"frames\": [{\"end\": [10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, "
                "29]}]}",
                "1:13: record 1: end is '[10,11,12,13,14,15,16,17...', expected a whole number"},
        BadText{"JsonNumberPastWhatADoubleHolds", TextFormat::Json, "{\"frames\": [{\"frame\": 1e400}]}",
                "1:27: number overflow parsing '1e400'"},
        // The parser keeps a whole token, and quotes it whole in its message.
        BadText{"JsonNumberTooLong", TextFormat::Json, LongNumber.c_str(),
                "1:23: a number of 1001 characters, longer than any value of a scene: '111111111111111111111111...'"},
        BadText{
            "JsonStringTooLong", TextFormat::Json, LongString.c_str(),
            "1:23: a string of 1001 bytes, longer than any key or value of a scene: '\"aaaaaaaaaaaaaaaaaaaaaaa...'"},
        BadText{
            "JsonKeyTooLong", TextFormat::Json, LongKey.c_str(),
            "1:14: a string of 1001 bytes, longer than any key or value of a scene: '\"kkkkkkkkkkkkkkkkkkkkkkk...'"},
        BadText{"JsonStringOfEscapedQuotesTooLong", TextFormat::Json, LongStringOfEscapedQuotes.c_str(),
                "2:25: a string of 1001 bytes, longer than any key or value of a scene: "
                "'\"\\\"\\\"\\\"\\\"\\\"\\\"\\\"\\\"\\\"\\\"\\\"\\...'"},
        BadText{"JsonLongestNumber", TextFormat::Json, LongestNumber.c_str(), LongestNumberOverflows.c_str()},
        BadText{"JsonLongestString", TextFormat::Json, LongestString.c_str(),
                "1:13: record 1: frame is '\"aaaaaaaaaaaaaaaaaaaaaaa...', expected a whole number"},
        BadText{"JsonLongestKey", TextFormat::Json, LongestKey.c_str(),
                "1:13: record 1: unknown key 'kkkkkkkkkkkkkkkkkkkkkkkk...', expected frame, second, slot, out1 to "
                "out8, end or stray_mark_bit"},
        BadText{"JsonNumberTooLargeForADoubleShownAsWritten", TextFormat::Json, LongNumberAsWritten.c_str(),
                "1:13: record 1: frame is '111111111111111111111111...', expected a whole number"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SceneSummaryTest, TellsMarksUseOfEachOutputAndFramesOutsideSeconds) {
    FrameBuffer scene;
    // Seconds count from 1, so 0 says that no second is in use.
    EXPECT_EQ(Summarize(scene).lastSecondInUse, 0);
    scene.Frame(FrameOf(3, 5)).OutputBits = 0x0C;
    scene.Frame(FrameOf(12, 1)) = {0x01, 127, 0};
    scene.Frame(FrameOf(12, 2)) = {0x01, 200, 5};
    // Frame 3 lies outside any second and holds only a mark, which makes it count both as marked
    // and as in use.
    scene.Frame(3).OutputBits = 0x0C;
    // A level of 1 on the very last frame: the smallest level that counts as on, at the far end of
    // the buffer.
    scene.Frame(FrameCount) = {0, 0, 1};
    const SceneSummary summary = Summarize(scene);
    // Marks are listed by frame number, so frame 3 comes before frame 94 although it was set
    // later, and a mark outside the seconds is included.
    EXPECT_EQ(summary.markedFrames, (std::vector<int>{3, FrameOf(3, 5)}));
    EXPECT_EQ(summary.lastSecondInUse, 12);
    // The array counts from 0 while outputs count from 1, so outputs[0] is output 1, on in the
    // first two slots of second 12.
    EXPECT_EQ(summary.outputs[0].framesOn, 2);
    // For a level output, on means any level above zero: here 127 and 200.
    EXPECT_EQ(summary.outputs[2].framesOn, 2);
    EXPECT_EQ(summary.outputs[2].highestLevel, 200);
    // Output 4 is on in frame 361 with level 5 and in frame 43690 with level 1, so frames outside
    // any second count towards an output's use as well.
    EXPECT_EQ(summary.outputs[3].framesOn, 2);
    EXPECT_EQ(summary.outputs[3].highestLevel, 5);
    EXPECT_EQ(summary.outputs[7].framesOn, 0);
    EXPECT_EQ(summary.framesOutsideSecondsInUse, (std::vector<int>{3, FrameCount}));
    // The slot is padded to two digits.
    EXPECT_EQ(DescribeFrame(94), "frame 94 (3:05)");
    EXPECT_EQ(DescribeFrame(FrameOf(LastSecond, 30)), "frame 43679 (1455:30)");
    EXPECT_EQ(DescribeFrame(43680), "frame 43680 (outside any second)");
}

TEST(SceneDiffTest, GroupsBySecondAndOutput) {
    FrameBuffer before;
    FrameBuffer after;
    // Six neighbouring slots with the same change have to come out as one line for slots 4-9.
    for (int slot = 4; slot <= 9; ++slot)
        before.SetLevel(FrameOf(12, slot), 3, 64);
    after.SetSwitch(FrameOf(2, 1), 1, true);
    after.SetSwitch(FrameOf(2, 2), 1, true);
    after.MarkEndOfScene(3, 5);
    // A stray bit outside any second belongs to no output and no slot, so the difference is told
    // as the frame's three raw bytes in hexadecimal.
    before.Frame(7).OutputBits = 0x04;
    EXPECT_TRUE(DescribeDifferences(before, before).empty());
    // The lines run in scene order and not in the order the changes were made, and each reads from
    // before to after: output 3 goes from 64 to 0 because only before has the level.
    EXPECT_EQ(DescribeDifferences(before, after), (std::vector<std::string>{
                                                      "frame 7 (outside any second): 04 00 00 -> 00 00 00",
                                                      "second 2, output 1: slots 1-2 off -> on",
                                                      "second 3, end of scene: slot 5 unmarked -> marked",
                                                      "second 12, output 3: slots 4-9 level 64 -> 0",
                                                  }));
}

// The editor's Copy of several seconds, saved by a spreadsheet with an empty
// row between two seconds: Paste skips the row (its second is empty), and
// import, reading the cells as Paste reads them, must give the same scene,
// whichever separator the spreadsheet wrote.

std::string WithSeparator(std::string text, char separator) {
    // Replaces every tab, which is enough because the copied cells hold only column names and
    // numbers and none of them contains a separator.
    std::replace(text.begin(), text.end(), '\t', separator);
    return text;
}

class CopyTextWithEmptyRow : public ::testing::TestWithParam<char> {};

TEST_P(CopyTextWithEmptyRow, ImportsAsPasteTakesIt) {
    const char separator = GetParam();
    FrameBuffer source;
    // Seconds 4 to 6 are frames 120 to 209, ninety in all.
    for (int frame = FrameOf(4, 1); frame <= FrameOf(6, 30); ++frame) {
        // The mask 0xF3 clears bits 2 and 3, so the source has no marks and the comparison rests
        // on the outputs alone. For frame 120, 120 * 37 ends in the byte 0x58, which becomes 0x50.
        source.Frame(frame).OutputBits = std::uint8_t((frame * 37) & 0xF3);
        source.Frame(frame).Out3Level = std::uint8_t(frame * 11);
        source.Frame(frame).Out4Level = std::uint8_t(frame * 5);
    }
    std::string text = WithSeparator(SecondsAsText(source, 4, 6), separator);
    // After the header and second 4's thirty lines: a row of empty cells.
    std::size_t at = 0;
    // Each round moves to the start of the next line. After 31 newlines, one for the header and
    // thirty for second 4, the position is the first row of second 5.
    for (int line = 0; line < 31; ++line)
        at = text.find('\n', at) + 1;
    // Nine separators make ten empty cells. Import must skip such a row as blank and not refuse it
    // as a record that names no frame.
    text.insert(at, std::string(9, separator) + "\n");

    const std::optional<SecondsBlock> block = SecondsFromText(text);
    // A fatal check, because the block is dereferenced below.
    ASSERT_TRUE(block.has_value()) << "Paste takes the text";
    auto pasted = std::make_unique<FrameBuffer>();
    // Pasting at second 4 puts the block back where it was copied from. Import takes the seconds
    // from the text itself, so the two results can match only with this target.
    PasteBlock(*pasted, 4, *block);

    auto imported = std::make_unique<FrameBuffer>();
    // If import throws, the test stops here and names the separator, and no half-meaningful
    // comparison follows.
    ASSERT_NO_THROW(ImportText(text, TextFormat::Csv, *imported)) << "separator '" << separator << "'";
    // This form of std::equal checks only the length of the first range, so it relies on both
    // buffers having the same number of bytes.
    EXPECT_TRUE(std::equal(imported->Bytes().begin(), imported->Bytes().end(), pasted->Bytes().begin()));
}

INSTANTIATE_TEST_SUITE_P(Separators, CopyTextWithEmptyRow, ::testing::Values('\t', ';', ','),
                         [](const ::testing::TestParamInfo<char> &info) {
                             // The separators cannot appear in a test name, which GoogleTest
                             // limits to letters, digits and underscores, so each is spelled as a
                             // word. A separator added to the values above needs a word of its own
                             // here, or it would also be called Commas.
                             return info.param == '\t'  ? std::string("Tabs")
                                    : info.param == ';' ? std::string("Semicolons")
                                                        : std::string("Commas");
                         });

} // namespace
} // namespace scene
