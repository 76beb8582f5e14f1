#include "SceneText.h"

#include "SmallNumbers.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <iterator>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

namespace scene {

TextImportError::TextImportError(int line, int column, const std::string &message)
    : std::runtime_error(std::to_string(line) + ":" + std::to_string(column) + ": " + message), line_(line),
      column_(column), message_(message) {}

namespace {

// Columns in the order an export writes them.
enum Column { Frame, Second, Slot, Out1, Out8 = Out1 + 7, End, StrayMarkBit, ColumnCount };

constexpr std::array<std::string_view, ColumnCount> ColumnNames = {
    "frame", "second", "slot", "out1", "out2", "out3", "out4", "out5", "out6", "out7", "out8", "end", "stray_mark_bit"};

// The columns' values of one record. A value the text left out is not
// given and reads as 0.
class Fields final {
public:
    bool Given(int column) const { return (given_ >> column & 1) != 0; }
    unsigned operator[](int column) const { return values_[column]; }
    void Set(int column, unsigned value) { Put(column, value, true); }
    // value is 0 where given is false.
    void Put(int column, unsigned value, bool given) {
        values_[column] = value;
        given_ |= std::uint32_t(given) << column;
    }

private:
    std::array<unsigned, ColumnCount> values_{};
    std::uint32_t given_ = 0;
};

Fields FieldsOf(const FrameRecord &record, int frame) {
    Fields fields;
    fields.Set(Frame, unsigned(frame));
    if (SecondOf(frame)) {
        fields.Set(Second, unsigned(SecondOf(frame)));
        fields.Set(Slot, unsigned(SlotOf(frame)));
    }
    for (int output = 1; output <= OutputCount; ++output)
        fields.Set(Out1 + output - 1, output == 3   ? record.Out3Level
                                      : output == 4 ? record.Out4Level
                                                    : unsigned((record.OutputBits & SwitchMask(output)) != 0));
    const auto mark = record.OutputBits & EndOfSceneBits;
    fields.Set(End, mark == EndOfSceneBits);
    if (mark == EndOfSceneFirstBit || mark == EndOfSceneSecondBit)
        fields.Set(StrayMarkBit, mark == EndOfSceneFirstBit ? 2 : 3);
    return fields;
}

// The first frame from frame on that holds anything, or FrameCount + 1.
// Scenes are mostly empty, so empty stretches are skipped eight bytes at a time.
int NextFrameInUse(std::span<const std::uint8_t, BufferBytes> bytes, int frame) {
    std::size_t at = std::size_t(frame - 1) * sizeof(FrameRecord);
    for (std::uint64_t word = 0; at + sizeof word <= bytes.size(); at += sizeof word) {
        std::memcpy(&word, bytes.data() + at, sizeof word);
        if (word != 0)
            break;
    }
    while (at < bytes.size() && bytes[at] == 0)
        ++at;
    return at < bytes.size() ? std::max(frame, int(at / sizeof(FrameRecord)) + 1) : FrameCount + 1;
}

// Text for a stream, formatted straight into one block that goes to the
// stream whenever it might not hold another record: no stream call, and no
// growth of a string, for each value.
class TextWriter final {
public:
    // Longer than any record of either format.
    static constexpr std::size_t LongestRecord = 512;

    explicit TextWriter(std::ostream &out) : out_(out), block_(std::size_t(1) << 16), at_(block_.data()) {}

    void MakeRoomForARecord() {
        if (std::size_t(block_.data() + block_.size() - at_) < LongestRecord)
            Flush();
    }
    void Put(char c) { *at_++ = c; }
    void Put(std::string_view text) {
        std::memcpy(at_, text.data(), text.size());
        at_ += text.size();
    }
    void PutNumber(unsigned value) {
        if (value < SmallNumbers::Count) {
            // The room kept for a record covers the bytes past the number.
            std::memcpy(at_, smallNumbers.Text(value), 4);
            at_ += smallNumbers.Length(value);
        } else {
            at_ = std::to_chars(at_, at_ + 10, value).ptr;
        }
    }
    void Flush() {
        out_.write(block_.data(), at_ - block_.data());
        at_ = block_.data();
    }

private:
    std::ostream &out_;
    std::vector<char> block_;
    char *at_;
};

void PutCsvHeader(TextWriter &text) {
    for (int column = 0; column < ColumnCount; ++column) {
        if (column > 0)
            text.Put(',');
        text.Put(ColumnNames[column]);
    }
    text.Put('\n');
}

void PutCsvRecord(TextWriter &text, const Fields &fields) {
    for (int column = 0; column < ColumnCount; ++column) {
        if (column > 0)
            text.Put(',');
        if (fields.Given(column))
            text.PutNumber(fields[column]);
    }
    text.Put('\n');
}

void PutJsonRecord(TextWriter &text, const Fields &fields) {
    text.Put('{');
    for (int column = 0; column < ColumnCount; ++column) {
        if (column == StrayMarkBit && !fields.Given(column))
            continue;
        if (column > 0)
            text.Put(", ");
        text.Put('"');
        text.Put(ColumnNames[column]);
        text.Put("\": ");
        if (fields.Given(column))
            text.PutNumber(fields[column]);
        else
            text.Put("null");
    }
    text.Put('}');
}

// Where a value was found, for messages.
struct Position {
    int line = 1;
    int column = 1;
};

// Where a record and each of its values were found.
struct Places {
    Position record;
    std::array<int, ColumnCount> columns; // on the record's line

    Position operator[](int column) const { return {record.line, columns[column]}; }
};

[[noreturn]] void Fail(Position at, const std::string &message) { throw TextImportError(at.line, at.column, message); }

// Collects records into a scene, checking each against the others.
class SceneBuilder final {
public:
    SceneBuilder() : listed_(FrameCount + 1, false) {}

    void Add(const Fields &fields, const Places &at) {
        const int frame = FrameFrom(fields, at);
        if (listed_[frame]) {
            const auto first =
                std::find_if(lines_.begin(), lines_.end(), [&](auto seen) { return seen.first == frame; });
            Fail(at[fields.Given(Frame) ? Frame : Second], "frame " + std::to_string(frame) +
                                                               " is listed twice (first on line " +
                                                               std::to_string(first->second) + ")");
        }
        listed_[frame] = true;
        lines_.emplace_back(frame, at.record.line);

        // Checked in column order, so that a message names the first bad value.
        FrameRecord record{};
        for (int output = 1; output <= OutputCount; ++output) {
            if (output == 3)
                record.Out3Level = Level(fields, at, output);
            else if (output == 4)
                record.Out4Level = Level(fields, at, output);
            else
                record.OutputBits |= Switch(fields, at, output);
        }
        record.OutputBits |= MarkBits(fields, at);
        scene_.Frame(frame) = record;
    }

    FrameBuffer &Scene() { return scene_; }

private:
    static std::uint8_t Level(const Fields &fields, const Places &at, int output) {
        const int column = Out1 + output - 1;
        if (fields[column] > 255)
            Fail(at[column], std::string(ColumnNames[column]) + " is " + std::to_string(fields[column]) +
                                 ", expected a level from 0 to 255");
        return static_cast<std::uint8_t>(fields[column]);
    }

    static std::uint8_t Switch(const Fields &fields, const Places &at, int output) {
        const int column = Out1 + output - 1;
        if (fields[column] > 1)
            Fail(at[column],
                 std::string(ColumnNames[column]) + " is " + std::to_string(fields[column]) + ", expected 0 or 1");
        return fields[column] ? SwitchMask(output) : 0;
    }

    static std::uint8_t MarkBits(const Fields &fields, const Places &at) {
        const unsigned end = fields[End];
        if (end > 1)
            Fail(at[End], "end is " + std::to_string(end) + ", expected 0 or 1");
        if (!fields.Given(StrayMarkBit))
            return end ? EndOfSceneBits : 0;
        const unsigned bit = fields[StrayMarkBit];
        if (bit != 2 && bit != 3)
            Fail(at[StrayMarkBit], "stray_mark_bit is " + std::to_string(bit) + ", expected 2, 3 or nothing");
        if (end)
            Fail(at[StrayMarkBit], "stray_mark_bit is given for a frame whose end is 1, expected nothing: a "
                                   "marked frame has both mark bits");
        return bit == 2 ? EndOfSceneFirstBit : EndOfSceneSecondBit;
    }

    static int FrameFrom(const Fields &fields, const Places &at) {
        const bool placed = fields.Given(Second) || fields.Given(Slot);
        if (placed && !(fields.Given(Second) && fields.Given(Slot)))
            Fail(at[fields.Given(Second) ? Slot : Second], "a second needs a slot and a slot a second");
        if (placed) {
            if (fields[Second] < 1 || fields[Second] > unsigned(LastSecond))
                Fail(at[Second],
                     "second " + std::to_string(fields[Second]) + " is outside 1 to " + std::to_string(LastSecond));
            if (fields[Slot] < 1 || fields[Slot] > unsigned(SlotsPerSecond))
                Fail(at[Slot],
                     "slot " + std::to_string(fields[Slot]) + " is outside 1 to " + std::to_string(SlotsPerSecond));
        }
        if (!fields.Given(Frame)) {
            if (!placed)
                Fail(at.record, "no frame given, expected a frame number or a second and a slot");
            return FrameOf(int(fields[Second]), int(fields[Slot]));
        }
        const unsigned frame = fields[Frame];
        if (frame < 1 || frame > unsigned(FrameCount))
            Fail(at[Frame], "frame " + std::to_string(frame) + " is outside 1 to " + std::to_string(FrameCount));
        if (placed) {
            const int named = FrameOf(int(fields[Second]), int(fields[Slot]));
            if (named != int(frame))
                Fail(at[Second], "second " + std::to_string(fields[Second]) + ", slot " + std::to_string(fields[Slot]) +
                                     " is frame " + std::to_string(named) + ", not frame " + std::to_string(frame));
        }
        return int(frame);
    }

    FrameBuffer scene_;
    // Which frames the text listed, and on which line: a bit for each frame
    // keeps a short text's import light, the lines are searched only to
    // report a frame listed twice.
    std::vector<bool> listed_;
    std::vector<std::pair<int, int>> lines_;
};

// Appended piece by piece: GCC 12 at -O3 warns wrongly (-Wrestrict) about
// the same text built with operator+.
std::string Shown(std::string_view text) {
    constexpr std::size_t longest = 24;
    std::string shown = "'";
    shown.append(text.substr(0, longest));
    shown.append(text.size() > longest ? "...'" : "'");
    return shown;
}

// ---- CSV ----

struct CsvField {
    std::string_view text;
    int column;
};

std::string_view Trimmed(std::string_view text, int &column) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
        ++column;
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    // Spreadsheets may quote every cell.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        text = text.substr(1, text.size() - 2);
        ++column;
    }
    return text;
}

// One line's fields, found in a single pass that also reads the plain ones:
// up to nine digits and nothing else, as export writes them, which can
// neither overflow nor need trimming. Any other field is read afterwards by
// the general rules (WholeNumber), which also word its errors. A line with
// more fields than the header is refused at its first extra field, and a
// header names each column at most once, so one field past the number of
// columns is the last one ever looked at. Reused from line to line.
struct CsvFields {
    static constexpr std::size_t Kept = ColumnCount + 1;
    std::array<std::size_t, Kept> ends;
    std::array<unsigned, Kept> plainValues;
    std::uint32_t irregular = 0; // bit i: field i is not plain
    std::size_t count = 0;       // every field of the line, also those not kept

    std::size_t Start(std::size_t index) const { return index == 0 ? 0 : ends[index - 1] + 1; }
    bool Plain(std::size_t index) const { return (irregular >> index & 1) == 0; }
};

void SplitCsv(std::string_view line, CsvFields &fields) {
    constexpr std::ptrdiff_t longestPlain = 9;
    const char *const begin = line.data();
    const char *const end = begin + line.size();
    // Kept in registers until the end: stored and read back for every field,
    // they would hold up the next field.
    std::size_t count = 0;
    std::uint32_t irregular = 0;
    for (const char *at = begin;; ++at) {
        const char *const start = at;
        unsigned value = 0;
        for (; at != end && unsigned(*at - '0') < 10; ++at)
            value = value * 10 + unsigned(*at - '0');
        const bool plain = (at == end || *at == ',') && at - start <= longestPlain;
        if (!plain)
            while (at != end && *at != ',')
                ++at;
        if (count < CsvFields::Kept) {
            fields.ends[count] = std::size_t(at - begin);
            fields.plainValues[count] = value;
            irregular |= plain ? 0 : std::uint32_t(1) << count;
        }
        ++count;
        if (at == end)
            break;
    }
    fields.count = count;
    fields.irregular = irregular;
}

// Field index, of those kept, trimmed.
CsvField FieldOf(std::string_view line, const CsvFields &fields, std::size_t index) {
    const std::size_t start = fields.Start(index);
    int column = int(start) + 1;
    const std::string_view text = Trimmed(line.substr(start, fields.ends[index] - start), column);
    return {text, column};
}

std::optional<unsigned> WholeNumber(const CsvField &field, Position at) {
    if (field.text.empty())
        return std::nullopt;
    unsigned value = 0;
    const auto [end, error] = std::from_chars(field.text.data(), field.text.data() + field.text.size(), value);
    if (error == std::errc::result_out_of_range)
        Fail(at, "found " + Shown(field.text) + ", a number far too large");
    if (error != std::errc() || end != field.text.data() + field.text.size())
        Fail(at, "found " + Shown(field.text) + ", expected a whole number");
    return value;
}

// The column each field of a record stands for, by field index.
std::vector<int> ReadCsvHeader(std::string_view line, int lineNumber, const CsvFields &fields) {
    std::vector<int> columnOf;
    std::array<bool, ColumnCount> named{};
    for (std::size_t index = 0; index < std::min(fields.count, CsvFields::Kept); ++index) {
        const CsvField field = FieldOf(line, fields, index);
        const auto found = std::find(ColumnNames.begin(), ColumnNames.end(), field.text);
        if (found == ColumnNames.end())
            Fail({lineNumber, field.column}, "unknown column " + Shown(field.text) +
                                                 ", expected frame, second, slot, out1 to out8, end or stray_mark_bit");
        const int column = int(found - ColumnNames.begin());
        if (named[column])
            Fail({lineNumber, field.column}, "column " + Shown(field.text) + " is named twice");
        named[column] = true;
        columnOf.push_back(column);
    }
    if (!named[Frame] && !(named[Second] && named[Slot]))
        Fail({lineNumber, 1}, "the header names neither 'frame' nor 'second' and 'slot'");
    return columnOf;
}

void ReadCsvRecord(std::string_view line, int lineNumber, const CsvFields &fields, const std::vector<int> &columnOf,
                   SceneBuilder &builder) {
    if (fields.count != columnOf.size())
        Fail({lineNumber,
              fields.count > columnOf.size() ? FieldOf(line, fields, columnOf.size()).column : int(line.size()) + 1},
             "found " + std::to_string(fields.count) + " fields, expected " + std::to_string(columnOf.size()) +
                 " as in the header");
    Fields values;
    Places at{{lineNumber, 1}, {}};
    at.columns.fill(1);
    for (std::size_t i = 0; i < fields.count; ++i) {
        const int column = columnOf[i];
        if (fields.Plain(i)) {
            at.columns[column] = int(fields.Start(i)) + 1;
            values.Put(column, fields.plainValues[i], fields.ends[i] != fields.Start(i));
        } else {
            const CsvField field = FieldOf(line, fields, i);
            at.columns[column] = field.column;
            if (const auto value = WholeNumber(field, at[column]))
                values.Set(column, *value);
        }
    }
    builder.Add(values, at);
}

void ImportCsv(std::string_view text, SceneBuilder &builder) {
    if (text.starts_with("\xEF\xBB\xBF")) // a byte-order mark some spreadsheets write
        text.remove_prefix(3);
    std::vector<int> columnOf; // empty until the header is read
    int lineNumber = 0;
    CsvFields fields;
    while (!text.empty()) {
        ++lineNumber;
        const auto newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (line.find_first_not_of(" \t") == std::string_view::npos)
            continue;
        SplitCsv(line, fields);
        if (columnOf.empty())
            columnOf = ReadCsvHeader(line, lineNumber, fields);
        else
            ReadCsvRecord(line, lineNumber, fields, columnOf, builder);
    }
    if (columnOf.empty())
        Fail({lineNumber + 1, 1}, "no header line, expected the column names");
}

// ---- JSON ----

// The JSON text is parsed twice, record by record, and never held as a
// tree: a tree costs many times the text's size (one record with millions
// of keys, a list of millions of numbers). The messages are those a parse
// into a tree gives, found in the same order: bad syntax anywhere first,
// then the shape of the whole, then the records one by one, each record's
// keys in the order they sort, the last of a key given twice counting; but
// a record's value that the parser takes as a double is quoted as written.

using Json = nlohmann::json;

Position PositionOf(std::string_view text, std::size_t offset) {
    Position at;
    for (std::size_t i = 0; i < std::min(offset, text.size()); ++i) {
        if (text[i] == '\n') {
            ++at.line;
            at.column = 1;
        } else {
            ++at.column;
        }
    }
    return at;
}

// The brackets of the text that open lists and objects, found by a scan
// that skips strings; in text the parser takes, they are those it finds.
class Brackets final {
public:
    explicit Brackets(std::string_view text) : text_(text) {}

    // The offset of the next opening bracket and the depth it opens, 1 for
    // the outermost; npos past the last.
    std::size_t NextOpening(int &depth) {
        for (; at_ < text_.size(); ++at_) {
            const char c = text_[at_];
            if (inString_) {
                if (c == '\\')
                    ++at_;
                else if (c == '"')
                    inString_ = false;
            } else if (c == '"') {
                inString_ = true;
            } else if (c == '{' || c == '[') {
                depth = ++depth_;
                return at_++;
            } else if (c == '}' || c == ']') {
                --depth_;
            }
        }
        return std::string_view::npos;
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
    int depth_ = 0;
    bool inString_ = false;
};

// The offset of the closing quote of the string that opens at start, or
// the text's size where none closes it.
std::size_t StringClose(std::string_view text, std::size_t start) {
    std::size_t at = start + 1;
    for (; at < text.size() && text[at] != '"'; ++at)
        if (text[at] == '\\')
            ++at;
    return std::min(at, text.size());
}

// The offset past the number that starts at start, as far as the parser
// reads it: while the text still fits a number's form.
std::size_t NumberEnd(std::string_view text, std::size_t start) {
    std::size_t at = start;
    const auto skip = [&](std::string_view these) {
        if (at < text.size() && these.find(text[at]) != std::string_view::npos)
            ++at;
    };
    const auto skipDigits = [&] {
        while (at < text.size() && unsigned(text[at] - '0') < 10)
            ++at;
    };
    skip("-");
    if (at < text.size() && text[at] == '0')
        ++at;
    else
        skipDigits();
    if (at < text.size() && text[at] == '.') {
        ++at;
        skipDigits();
    }
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        skip("+-");
        skipDigits();
    }
    return at;
}

// Refuses, before any parse, what would make the parser take many times the
// text's size; the message names the first such place, even in text that is
// bad elsewhere:
// - nesting deeper than a record's value can need (a value given as a list
//   is still read, to be refused with its own message);
// - a number or a string longer than any a scene's text needs, which the
//   parser would hold whole, twice, and quote whole in its message. The
//   longest needed is a key written all in escapes: "stray_mark_bit" as
//   \u0073... is 84 bytes; a value that counts is a whole number of at most
//   ten digits. A longer token is refused anyway unless it is a value the
//   import ignores (in an earlier "frames", the first of a key given twice),
//   which no one writes on purpose; the bound leaves ample room above 84 and
//   keeps what the parser holds small.
// Strings are read as the bracket scan reads them, so the nesting refused
// is the same.
void RefuseWhatNoSceneHolds(std::string_view text) {
    constexpr int deepestNesting = 4; // the object, "frames", a record, a list as a value
    constexpr std::size_t longestToken = 1000;
    int depth = 0;
    for (std::size_t at = 0; at < text.size();) {
        const char c = text[at];
        if (c == '"') {
            const std::size_t close = StringClose(text, at);
            if (close - at - 1 > longestToken)
                Fail(PositionOf(text, at),
                     "a string of " + std::to_string(close - at - 1) +
                         " bytes, longer than any key or value of a scene: " + Shown(text.substr(at)));
            at = close + 1;
        } else if (c == '-' || unsigned(c - '0') < 10) {
            const std::size_t end = NumberEnd(text, at);
            if (end - at > longestToken)
                Fail(PositionOf(text, at),
                     "a number of " + std::to_string(end - at) +
                         " characters, longer than any value of a scene: " + Shown(text.substr(at)));
            at = end;
        } else {
            if ((c == '{' || c == '[') && ++depth > deepestNesting)
                Fail(PositionOf(text, at), "nested deeper than a scene's text can be: a record's values are numbers");
            if (c == '}' || c == ']')
                --depth;
            ++at;
        }
    }
}

// Where each record starts, for messages: the parser keeps no positions, so
// records are found again by the scan, one object opening inside the
// top-level object's lists after another, counting lines and columns on
// from the last.
class RecordPlaces final {
public:
    explicit RecordPlaces(std::string_view text) : text_(text), brackets_(text) {}

    // The place of the next record; where the scan finds no more, the last.
    Position Next() {
        int depth = 0;
        std::size_t found;
        while ((found = brackets_.NextOpening(depth)) != std::string_view::npos &&
               !(depth == 3 && text_[found] == '{')) {
        }
        if (found == std::string_view::npos)
            return at_;
        const Position step = PositionOf(text_.substr(counted_), found - counted_);
        at_ = step.line > 1 ? Position{at_.line + step.line - 1, step.column}
                            : Position{at_.line, at_.column + step.column - 1};
        counted_ = found;
        return at_;
    }

private:
    std::string_view text_;
    Brackets brackets_;
    Position at_;
    std::size_t counted_ = 0;
};

// A parse error where the parser stopped: it counts the characters read,
// so the place is that of the last one.
[[noreturn]] void FailParse(std::string_view text, std::size_t position, const nlohmann::detail::exception &error) {
    const std::string reason = error.what();
    const auto syntax = reason.find("syntax error");
    const auto kind = reason.find("] "); // after "[json.exception.out_of_range.406]"
    Fail(PositionOf(text, position > 0 ? position - 1 : 0), syntax != std::string::npos ? reason.substr(syntax)
                                                            : kind != std::string::npos ? reason.substr(kind + 2)
                                                                                        : reason);
}

// A message shows 24 characters of a key or value; kept to 32 bytes, cut
// where a character starts, long keys and strings still show the same and
// sort the same as far as that shows.
constexpr std::size_t LongestKept = 32;

std::string Shortened(std::string_view text) {
    std::size_t cut = std::min(text.size(), LongestKept);
    while (cut < text.size() && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return std::string(text.substr(0, cut));
}

// Keeps the key that sorts first.
void KeepFirst(std::optional<std::string> &first, std::string_view key) {
    std::string kept = Shortened(key);
    if (!first || kept < *first)
        first = std::move(kept);
}

// The first pass: the syntax of the whole text, and the shape of the
// top-level object.
class Outline final {
public:
    explicit Outline(std::string_view text) : text_(text) {}

    bool null() { return Value(); }
    bool boolean(bool) { return Value(); }
    bool number_integer(Json::number_integer_t) { return Value(); }
    bool number_unsigned(Json::number_unsigned_t) { return Value(); }
    bool number_float(Json::number_float_t, const std::string &) { return Value(); }
    bool string(std::string &) { return Value(); }
    bool binary(Json::binary_t &) { return Value(); }
    bool start_object(std::size_t) {
        if (depth_ == 0)
            isObject = true;
        Value();
        ++depth_;
        return true;
    }
    bool start_array(std::size_t) {
        Value(true);
        ++depth_;
        return true;
    }
    bool end_object() {
        --depth_;
        return true;
    }
    bool end_array() {
        --depth_;
        return true;
    }
    bool key(std::string &key) {
        if (depth_ != 1)
            return true;
        framesNext_ = key == "frames";
        if (framesNext_)
            ++framesKeys;
        else
            KeepFirst(unknownKey, key);
        return true;
    }
    bool parse_error(std::size_t position, const std::string &, const nlohmann::detail::exception &error) {
        FailParse(text_, position, error);
    }

    bool isObject = false;
    std::optional<std::string> unknownKey; // of the top-level object, the one that sorts first
    int framesKeys = 0;                    // the last counts
    bool framesIsArray = false;            // the last "frames"

private:
    bool Value(bool list = false) {
        if (depth_ == 1 && framesNext_) {
            framesIsArray = list;
            framesNext_ = false;
        }
        return true;
    }

    std::string_view text_;
    int depth_ = 0;
    bool framesNext_ = false; // the next value is that of "frames"
};

// What a record gave for a column, kept as far as a message shows it.
struct ColumnValue {
    enum class Kind { Missing, Null, Number, Other };
    Kind kind = Kind::Missing;
    Json::number_unsigned_t number = 0; // Number
    Json shown;                         // Other: the value, or the start of a long one
    std::string written;                // Other, a number the parser takes as a double: the start of its text
};

// Lists and objects given as a value are kept to the entries a message can
// show: the first entries of a list, the keys of an object that sort first.
constexpr std::size_t EntriesKept = 16;

// The columns in the order their names sort: a parsed object lists its keys so.
constexpr std::array<int, ColumnCount> ColumnsByName = [] {
    std::array<int, ColumnCount> columns{};
    for (int column = 0; column < ColumnCount; ++column)
        columns[column] = column;
    std::sort(columns.begin(), columns.end(), [](int a, int b) { return ColumnNames[a] < ColumnNames[b]; });
    return columns;
}();

// The second pass: the records of the last "frames" list, each checked and
// added to the scene as it ends.
class RecordReader final {
public:
    RecordReader(std::string_view text, int framesKeys, SceneBuilder &builder)
        : text_(text), places_(text), framesKeys_(framesKeys), builder_(builder) {}

    bool null() { return Scalar(Json()); }
    bool boolean(bool value) { return Scalar(Json(value)); }
    bool number_integer(Json::number_integer_t value) { return Scalar(Json(value)); }
    bool number_unsigned(Json::number_unsigned_t value) {
        if (inFrames_ && depth_ == RecordDepth && column_ >= 0) {
            Column() = {ColumnValue::Kind::Number, value, {}, {}};
            return true;
        }
        return Scalar(Json(value));
    }
    bool number_float(Json::number_float_t value, const std::string &written) {
        // A double rounds a number with many digits past recognition.
        if (inFrames_ && depth_ == RecordDepth && column_ >= 0) {
            Column() = {ColumnValue::Kind::Other, 0, {}, Shortened(written)};
            return true;
        }
        return Scalar(Json(value));
    }
    bool string(std::string &value) { return Scalar(Json(Shortened(value))); }
    bool binary(Json::binary_t &) { return true; }
    bool start_object(std::size_t) { return Open(Json::object()); }
    bool start_array(std::size_t) {
        if (depth_ == 1 && framesNext_) {
            inFrames_ = true;
            framesNext_ = false;
        }
        return Open(Json::array());
    }
    bool end_object() {
        if (--depth_ == FramesDepth && inFrames_)
            EndRecord();
        return true;
    }
    bool end_array() {
        if (--depth_ == 1)
            inFrames_ = false;
        return true;
    }
    bool key(std::string &key) {
        if (depth_ == 1) {
            framesNext_ = key == "frames" && ++framesSeen_ == framesKeys_;
        } else if (depth_ == RecordDepth && inFrames_) {
            const auto found = std::find(ColumnNames.begin(), ColumnNames.end(), key);
            column_ = found == ColumnNames.end() ? -1 : int(found - ColumnNames.begin());
            if (column_ < 0)
                KeepFirst(unknownKey_, key);
        } else if (depth_ == ValueDepth && inFrames_ && column_ >= 0) {
            entryKey_ = Shortened(key);
        }
        return true;
    }
    bool parse_error(std::size_t position, const std::string &, const nlohmann::detail::exception &error) {
        FailParse(text_, position, error);
    }

private:
    static constexpr int FramesDepth = 2; // inside the "frames" list
    static constexpr int RecordDepth = 3; // inside a record
    static constexpr int ValueDepth = 4;  // inside a list or object given as a record's value

    ColumnValue &Column() { return columns_[std::size_t(column_)]; }

    bool Scalar(Json value) {
        if (inFrames_ && depth_ == FramesDepth)
            NotARecord();
        else if (inFrames_ && depth_ == RecordDepth && column_ >= 0)
            Column() = {value.is_null() ? ColumnValue::Kind::Null : ColumnValue::Kind::Other, 0, std::move(value), {}};
        else if (inFrames_ && depth_ == ValueDepth && column_ >= 0)
            AddEntry(std::move(value));
        return true;
    }

    bool Open(Json empty) {
        if (inFrames_ && depth_ == FramesDepth) {
            if (!empty.is_object())
                NotARecord();
            StartRecord();
        } else if (inFrames_ && depth_ == RecordDepth && column_ >= 0) {
            Column() = {ColumnValue::Kind::Other, 0, std::move(empty), {}};
        }
        ++depth_;
        return true;
    }

    void AddEntry(Json value) {
        Json &shown = Column().shown;
        if (shown.is_array()) {
            if (shown.size() < EntriesKept)
                shown.push_back(std::move(value));
            return;
        }
        shown[entryKey_] = std::move(value);
        if (shown.size() > EntriesKept)
            shown.erase(std::prev(shown.end()));
    }

    std::string Which() const { return "record " + std::to_string(records_); }

    [[noreturn]] void NotARecord() {
        ++records_;
        Fail(places_.Next(), Which() + " is not an object, expected {\"frame\": ...}");
    }

    void StartRecord() {
        ++records_;
        at_ = places_.Next();
        columns_.fill({});
        unknownKey_.reset();
        column_ = -1;
    }

    void EndRecord() {
        const auto failUnknown = [&] {
            Fail(at_, Which() + ": unknown key " + Shown(*unknownKey_) +
                          ", expected frame, second, slot, out1 to out8, end or stray_mark_bit");
        };
        Fields values;
        for (const int column : ColumnsByName) {
            const std::string_view name = ColumnNames[column];
            if (unknownKey_ && std::string_view(*unknownKey_) < name)
                failUnknown();
            const ColumnValue &value = columns_[column];
            if (value.kind == ColumnValue::Kind::Other)
                Fail(at_, Which() + ": " + std::string(name) + " is " +
                              Shown(value.written.empty() ? value.shown.dump() : value.written) +
                              ", expected a whole number");
            if (value.kind != ColumnValue::Kind::Number)
                continue;
            if (value.number > 0xFFFFFFFFu)
                Fail(at_, Which() + ": " + std::string(name) + " is " + Shown(Json(value.number).dump()) +
                              ", a number far too large");
            values.Set(column, unsigned(value.number));
        }
        if (unknownKey_)
            failUnknown();
        Places places{at_, {}};
        places.columns.fill(at_.column);
        builder_.Add(values, places);
    }

    std::string_view text_;
    RecordPlaces places_;
    const int framesKeys_;
    SceneBuilder &builder_;
    int depth_ = 0;
    int framesSeen_ = 0;
    bool framesNext_ = false; // the next value is that of the last "frames"
    bool inFrames_ = false;   // within the last "frames" list
    int records_ = 0;
    Position at_; // of the current record
    std::array<ColumnValue, ColumnCount> columns_;
    std::optional<std::string> unknownKey_; // the one that sorts first
    int column_ = -1;                       // of the record's current key, -1 for an unknown one
    std::string entryKey_;                  // of an object given as a value
};

void ImportJson(std::string_view text, SceneBuilder &builder) {
    RefuseWhatNoSceneHolds(text);
    Outline outline(text);
    Json::sax_parse(text.begin(), text.end(), &outline);
    const Position top = PositionOf(text, std::min(text.size(), text.find_first_not_of(" \t\r\n")));
    if (!outline.isObject)
        Fail(top, "expected an object with a \"frames\" array");
    if (outline.unknownKey)
        Fail(top, "unknown key " + Shown(*outline.unknownKey) + ", expected only \"frames\"");
    if (!outline.framesIsArray)
        Fail(top, "expected an object with a \"frames\" array");
    RecordReader records(text, outline.framesKeys, builder);
    Json::sax_parse(text.begin(), text.end(), &records);
}

} // namespace

void ExportText(const FrameBuffer &scene, std::ostream &out, const ExportOptions &options) {
    if (const auto &seconds = options.seconds;
        seconds && !(1 <= seconds->first && seconds->first <= seconds->last && seconds->last <= LastSecond))
        throw std::out_of_range("seconds " + std::to_string(seconds->first) + " to " + std::to_string(seconds->last) +
                                " are not a span within 1 to " + std::to_string(LastSecond));
    const bool csv = options.format == TextFormat::Csv;
    TextWriter text(out);
    if (csv)
        PutCsvHeader(text);
    else
        text.Put("{\"frames\": [");
    bool first = true;
    const auto bytes = scene.Bytes();
    const bool everyFrame = options.allFrames || options.seconds;
    const int lastFrame = options.seconds ? FrameOf(options.seconds->last, SlotsPerSecond) : FrameCount;
    for (int frame = options.seconds ? FrameOf(options.seconds->first, 1) : 1; frame <= lastFrame; ++frame) {
        if (!everyFrame && (frame = NextFrameInUse(bytes, frame)) > lastFrame)
            break;
        text.MakeRoomForARecord();
        const Fields fields = FieldsOf(scene.Frame(frame), frame);
        if (csv) {
            PutCsvRecord(text, fields);
        } else {
            text.Put(first ? "\n" : ",\n");
            PutJsonRecord(text, fields);
        }
        first = false;
    }
    if (!csv)
        text.Put("\n]}\n");
    text.Flush();
}

TextFormat GuessTextFormat(std::string_view text) {
    const auto start = text.find_first_not_of(" \t\r\n");
    return start != std::string_view::npos && text[start] == '{' ? TextFormat::Json : TextFormat::Csv;
}

void ImportText(std::string_view text, TextFormat format, FrameBuffer &scene) {
    SceneBuilder builder;
    if (format == TextFormat::Csv)
        ImportCsv(text, builder);
    else
        ImportJson(text, builder);
    scene.Swap(builder.Scene());
}

} // namespace scene
