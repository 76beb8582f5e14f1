// The scene as CSV: a header of column names, then a record a line.
#include "scene/SceneTextRecords.h"

namespace scene::text {

namespace {

// Where NextLine puts a line's cells. A header's cells go by their place
// in the line: a header names each column at most once, so one cell past
// the number of columns is the last one ever looked at. A record's go to
// the columns the header named in their places, and the first cell past
// those to TooMany, for the message that the record is too long.
constexpr std::size_t HeaderCellsRead = ColumnCount + 1;
constexpr std::size_t TooMany = ColumnCount;
using LineCells = std::array<Cell, HeaderCellsRead + 1>;

constexpr std::array<std::uint8_t, HeaderCellsRead> HeaderPlaces = [] {
    std::array<std::uint8_t, HeaderCellsRead> places{};
    for (std::size_t index = 0; index < places.size(); ++index)
        places[index] = std::uint8_t(index);
    return places;
}();

// The column each cell of a record stands for, by its place in the line.
std::vector<std::uint8_t> ReadCsvHeader(const CellReader &reader, const LineCells &cells, std::size_t count) {
    std::vector<std::uint8_t> columnOf;
    std::array<bool, ColumnCount> named{};
    for (std::size_t index = 0; index < std::min(count, HeaderCellsRead); ++index) {
        const Cell &cell = cells[index];
        const Column column = ColumnNamed(cell.text);
        if (column == ColumnCount)
            Fail(reader.PositionOf(cell.text.data()),
                 "unknown column " + Shown(cell.text) +
                     ", expected frame, second, slot, out1 to out8, end or stray_mark_bit");
        if (named[column])
            Fail(reader.PositionOf(cell.text.data()), "column " + Shown(cell.text) + " is named twice");
        named[column] = true;
        columnOf.push_back(std::uint8_t(column));
    }
    if (!named[Frame] && !(named[Second] && named[Slot]))
        Fail(reader.StartOfLine(), "the header names neither 'frame' nor 'second' and 'slot'");
    return columnOf;
}

// A record's cells, for the place of a value in a message.
struct RecordCells {
    const CellReader &reader;
    const LineCells &cells;
    std::uint32_t named; // bit c: the header names column c
};

Position ValueAt(const void *record, int column) {
    const auto &[reader, cells, named] = *static_cast<const RecordCells *>(record);
    return (named >> column & 1) != 0 ? reader.PositionOf(cells[std::size_t(column)].text.data())
                                      : reader.StartOfLine();
}

void ReadCsvRecord(const CellReader &reader, const LineCells &cells, std::size_t count,
                   const std::vector<std::uint8_t> &columnOf, std::uint32_t named, SceneBuilder &builder) {
    if (count != columnOf.size())
        Fail(reader.PositionOf(count > columnOf.size() ? cells[TooMany].text.data() : reader.EndOfLine()),
             "found " + std::to_string(count) + " fields, expected " + std::to_string(columnOf.size()) +
                 " as in the header");
    Fields values;
    for (const std::uint8_t column : columnOf) {
        const Cell &cell = cells[column];
        if (cell.number >= 0)
            values.Set(column, unsigned(cell.number));
        else if (!cell.Empty())
            Fail(reader.PositionOf(cell.text.data()),
                 "found " + Shown(cell.text) +
                     (cell.number == Cell::TooLarge ? ", a number far too large" : ", expected a whole number"));
    }
    const RecordCells record{reader, cells, named};
    builder.Add(values, Places{reader.StartOfLine(), ValueAt, &record});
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
    CellReader reader(text);
    std::vector<std::uint8_t> columnOf; // empty until the header is read
    std::uint32_t named = 0;            // bit c: the header names column c
    LineCells cells;
    LineShape line;
    while (!reader.AtEnd()) {
        const bool header = columnOf.empty();
        if (header)
            reader.NextLine(HeaderPlaces, HeaderCellsRead, cells.data(), line);
        else
            reader.NextLine(columnOf, TooMany, cells.data(), line);
        // Nothing but separators, spaces and tabs: a blank line, wherever it
        // is, as a spreadsheet writes an empty row and Paste skips it.
        if (line.blank)
            continue;
        if (header) {
            columnOf = ReadCsvHeader(reader, cells, line.cells);
            for (const std::uint8_t column : columnOf)
                named |= std::uint32_t(1) << column;
        } else {
            ReadCsvRecord(reader, cells, line.cells, columnOf, named, builder);
        }
    }
    if (columnOf.empty())
        Fail({reader.Line(), 1}, "no header line, expected the column names");
}

} // namespace scene::text
