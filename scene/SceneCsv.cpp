// The scene as CSV: a header of column names, then a record a line.
#include "scene/SceneTextRecords.h"

#include <optional>

namespace scene::text {

namespace {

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

} // namespace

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

} // namespace scene::text
