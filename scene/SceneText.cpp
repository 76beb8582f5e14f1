#include "SceneText.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <optional>
#include <ostream>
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

// The decimal text of every number below 1000 in four bytes, the last one
// holding its length: the values of a frame other than its number and
// second are written with one copy, not with branches on how many digits
// they have, which levels of every length keep sending the wrong way.
class SmallNumbers final {
public:
    static constexpr unsigned Count = 1000;

    constexpr SmallNumbers() : text_{} {
        for (unsigned value = 0; value < Count; ++value) {
            std::array<char, 4> &entry = text_[value];
            const unsigned length = value < 10 ? 1 : value < 100 ? 2 : 3;
            for (unsigned digit = 0, rest = value; digit < length; ++digit, rest /= 10)
                entry[length - 1 - digit] = char('0' + rest % 10);
            entry[3] = char(length);
        }
    }
    // Copies four bytes; the number's own are the first Length(value).
    const char *Text(unsigned value) const { return text_[value].data(); }
    unsigned Length(unsigned value) const { return unsigned(text_[value][3]); }

private:
    std::array<std::array<char, 4>, Count> text_;
};

constexpr SmallNumbers smallNumbers;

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

// Where each object inside the top-level object's array starts, in order:
// the JSON parser keeps no positions, so records are found again by a scan.
// The scan also refuses nesting deeper than a record's value can need (a
// value given as a list is still read, to be refused with its own message):
// the parser would spend many times the text's size on it in memory.
std::vector<std::size_t> RecordOffsets(std::string_view text) {
    constexpr int deepestNesting = 4; // the object, "frames", a record, a list as a value
    std::vector<std::size_t> offsets;
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '{' || c == '[') {
            if (c == '{' && depth == 2)
                offsets.push_back(i);
            if (++depth > deepestNesting)
                Fail(PositionOf(text, i), "nested deeper than a scene's text can be: a record's values are numbers");
        } else if (c == '}' || c == ']')
            --depth;
    }
    return offsets;
}

void ImportJson(std::string_view text, SceneBuilder &builder) {
    const std::vector<std::size_t> offsets = RecordOffsets(text);
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::parse_error &error) {
        std::string reason = error.what();
        const auto detail = reason.find("syntax error");
        Fail(PositionOf(text, error.byte > 0 ? error.byte - 1 : 0),
             detail == std::string::npos ? reason : reason.substr(detail));
    }
    const Position top = PositionOf(text, std::min(text.size(), text.find_first_not_of(" \t\r\n")));
    if (!document.is_object())
        Fail(top, "expected an object with a \"frames\" array");
    for (const auto &[key, value] : document.items())
        if (key != "frames")
            Fail(top, "unknown key " + Shown(key) + ", expected only \"frames\"");
    const auto frames = document.find("frames");
    if (frames == document.end() || !frames->is_array())
        Fail(top, "expected an object with a \"frames\" array");

    // Records come in text order, so their positions are counted on from the last.
    Position at;
    std::size_t counted = 0;
    for (std::size_t index = 0; index < frames->size(); ++index) {
        const nlohmann::json &record = (*frames)[index];
        if (index < offsets.size()) {
            const Position step = PositionOf(text.substr(counted), offsets[index] - counted);
            at = step.line > 1 ? Position{at.line + step.line - 1, step.column}
                               : Position{at.line, at.column + step.column - 1};
            counted = offsets[index];
        }
        // Named only in messages: building it for every record would cost the import.
        const auto which = [index] { return "record " + std::to_string(index + 1); };
        if (!record.is_object())
            Fail(at, which() + " is not an object, expected {\"frame\": ...}");
        Fields values;
        for (const auto &[key, value] : record.items()) {
            const auto found = std::find(ColumnNames.begin(), ColumnNames.end(), key);
            if (found == ColumnNames.end())
                Fail(at, which() + ": unknown key " + Shown(key) +
                             ", expected frame, second, slot, out1 to out8, end or stray_mark_bit");
            const int column = int(found - ColumnNames.begin());
            if (value.is_null())
                continue;
            if (!value.is_number_unsigned())
                Fail(at, which() + ": " + key + " is " + Shown(value.dump()) + ", expected a whole number");
            const auto number = value.get<std::uint64_t>();
            if (number > 0xFFFFFFFFu)
                Fail(at, which() + ": " + key + " is " + Shown(value.dump()) + ", a number far too large");
            values.Set(column, unsigned(number));
        }
        Places places{at, {}};
        places.columns.fill(at.column);
        builder.Add(values, places);
    }
}

} // namespace

void ExportText(const FrameBuffer &scene, std::ostream &out, const ExportOptions &options) {
    const bool csv = options.format == TextFormat::Csv;
    TextWriter text(out);
    if (csv)
        PutCsvHeader(text);
    else
        text.Put("{\"frames\": [");
    bool first = true;
    const auto bytes = scene.Bytes();
    for (int frame = 1; frame <= FrameCount; ++frame) {
        if (!options.allFrames && (frame = NextFrameInUse(bytes, frame)) > FrameCount)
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
