#pragma once

// The cells of text as spreadsheets write it, and the names of its columns:
// one reader for the scene's text and for the clipboard text of seconds, so
// that whatever one takes as a cell the other takes the same way. Only the
// units that read those texts include it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace scene::text {

// Columns in the order an export writes them. The clipboard text of seconds
// uses second, slot and out1 to out8 of them.
enum Column { Frame, Second, Slot, Out1, Out8 = Out1 + 7, End, StrayMarkBit, ColumnCount };

constexpr std::array<std::string_view, ColumnCount> ColumnNames = {
    "frame", "second", "slot", "out1", "out2", "out3", "out4", "out5", "out6", "out7", "out8", "end", "stray_mark_bit"};

// The column a header's cell names, in any case, as spreadsheets and people
// capitalise it; ColumnCount for any other text.
Column ColumnNamed(std::string_view text);

// Where something was found, for messages: lines and columns from 1, a
// column counted in bytes from the start of its line.
struct Position {
    int line = 1;
    int column = 1;
};

// One cell as the reader found it.
struct Cell {
    // Not a whole number; empty text is none either.
    static constexpr std::int64_t NoNumber = -1;
    // Digits worth more than 4294967295, which no column takes.
    static constexpr std::int64_t TooLarge = -2;

    // Without the spaces around it and without its quotes. A quote inside
    // stays doubled: no number and no column's name holds one.
    std::string_view text;
    // The value of a whole number: digits only, or a zero with a minus
    // sign, as spreadsheets write a negative zero; else NoNumber or TooLarge.
    std::int64_t number = NoNumber;

    bool Empty() const { return text.empty(); }
};

// What follows a cell.
enum class CellEnd { Separator, Line, Text };

// What a line held besides the cells NextLine put in place.
struct LineShape {
    std::size_t cells = 0; // every cell of the line
    bool blank = true;     // every cell empty, none quoted
};

// The cells of a text one after the other, in one pass over it.
//
// - A byte-order mark at the start is skipped.
// - The first line that holds anything but spaces and tabs chooses the
//   separator: tabs when a tab stands between two of its cells (between
//   characters other than spaces, tabs, commas and semicolons, or after a
//   first cell that is a number, the rest of that row empty); else
//   semicolons when it holds one and no comma; else commas.
// - Spaces around a cell are not part of it, nor are tabs unless tabs
//   separate the cells.
// - Lines end with LF or CRLF; the last one may end with the text. A CR
//   elsewhere is part of its cell.
// - A cell may be quoted as CSV quotes it: "" stands for a quote, and the
//   separator and line ends inside are the cell's own; the closing quote
//   must come just before the separator or the line end, spaces aside. A
//   cell that opens a quote and does not close it there is read as it
//   stands, its quotes part of it, but for a pair around all of it.
class CellReader final {
public:
    explicit CellReader(std::string_view text);

    char Separator() const { return separator_; }
    bool AtEnd() const { return at_ == end_; }
    // Back to the first cell.
    void Restart();

    CellEnd Next(Cell &cell);

    // Reads the next line: its cell i into cells[placeOf[i]], the first
    // cell past those into cells[beyond], and any later ones nowhere. A line
    // with fewer cells than places leaves cells of an earlier line in place.
    void NextLine(std::span<const std::uint8_t> placeOf, std::size_t beyond, Cell *cells, LineShape &line);

    // The line the next cell starts on; past the end of the text, one past
    // its last line.
    int Line() const { return line_; }
    // Of a character of the line NextLine read last, as its cells' text
    // points into the text.
    Position PositionOf(const char *at) const;
    Position StartOfLine() const { return {lineOfLine_, 1}; }
    // Where the line NextLine read last ends: at its LF, the CR of its
    // CRLF, or the end of the text.
    const char *EndOfLine() const { return endOfLine_; }

private:
    bool IsSpace(char c) const { return c == ' ' || (c == '\t' && separator_ != '\t'); }
    void SkipSpaces();
    bool ReadQuoted(Cell &cell);
    CellEnd Ending();

    const char *begin_;
    const char *end_;
    const char *at_;
    char separator_;
    int line_ = 1;
    // Of the line NextLine read last.
    const char *startOfLine_ = nullptr;
    const char *endOfLine_ = nullptr;
    int lineOfLine_ = 1;
    bool acrossLines_ = false; // a quoted cell in it holds a line end
    bool quoted_ = false;      // the last cell Next read was in quotes
};

} // namespace scene::text
