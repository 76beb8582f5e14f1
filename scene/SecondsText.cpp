#include "SecondsText.h"

#include "scene/CsvCells.h"
#include "scene/SmallNumbers.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace scene {
namespace {

void RequireSeconds(int first, int last) {
    if (first < 1 || first > last || last > LastSecond)
        throw std::out_of_range("seconds " + std::to_string(first) + " to " + std::to_string(last) +
                                " are not a span within 1 to " + std::to_string(LastSecond));
}

// What a column of the text holds: second, slot and out1 to out8 of the
// scene text's columns; the others are read past.
using enum text::Column;
using text::Cell;
using text::CellEnd;
using text::CellReader;
using text::ColumnNamed;
using text::ColumnNames;
using text::LineShape;
constexpr std::uint8_t Ignored = ColumnCount;

constexpr int HighestLevel = 255;

// ---- Writing ----

// Room for the header, and for any line with the bytes a copy of four or
// eight writes past its own: a line is at most 28 bytes, a second of four
// digits, a slot of two, six switches and two levels of three, their
// separators and the line end.
constexpr std::size_t HeaderRoom = 64;
constexpr std::size_t LineRoom = 32;

char *Put(char *at, std::string_view text) {
    std::memcpy(at, text.data(), text.size());
    return at + text.size();
}

// Writes four bytes, keeps the number's own.
char *PutSmallNumber(char *at, unsigned value) {
    std::memcpy(at, smallNumbers.Text(value), 4);
    return at + smallNumbers.Length(value);
}

// ---- Reading ----

// The role of each column, by its place in a line.
struct Columns {
    std::vector<std::uint8_t> roles;
    bool seconds = false; // a column names each line's second
};

// The cells of a line that matter, kept by role; the cells of other
// columns all pass through the one after them.
struct Line {
    std::array<Cell, ColumnCount + 1> cells{};
    LineShape shape;
};

// A whole number from 0 to highest, or nothing.
std::optional<int> Number(const Cell &cell, int highest) {
    return cell.number >= 0 && cell.number <= highest ? std::optional<int>(int(cell.number)) : std::nullopt;
}

std::uint8_t RoleNamed(const Cell &cell) {
    const text::Column column = ColumnNamed(cell.text);
    return column == Second || (column >= Slot && column <= Out8) ? std::uint8_t(column) : Ignored;
}

// Those of text without a header: slot and out1 to out8 in that order, or
// with the second before them, as Copy writes several seconds; the cells of
// the first line tell which.
Columns PlainColumns(CellReader &reader) {
    std::size_t cells = 1;
    for (Cell cell; reader.Next(cell) == CellEnd::Separator;)
        ++cells;
    reader.Restart();
    Columns columns;
    columns.seconds = cells == 1 + std::size_t(Out8 - Slot + 1);
    if (columns.seconds)
        columns.roles.push_back(Second);
    for (int role = Slot; role <= Out8; ++role)
        columns.roles.push_back(std::uint8_t(role));
    return columns;
}

// The columns a header names: each of slot and out1 to out8 once, second
// at most once. Nothing when the header lacks one or names one twice.
std::optional<Columns> ColumnsOfHeader(CellReader &reader) {
    Columns columns;
    std::array<bool, ColumnCount> named{};
    for (Cell cell;;) {
        const CellEnd end = reader.Next(cell);
        const std::uint8_t role = RoleNamed(cell);
        if (role != Ignored && std::exchange(named[role], true))
            return std::nullopt;
        columns.roles.push_back(role);
        if (end != CellEnd::Separator)
            break;
    }
    if (std::find(named.begin() + Slot, named.begin() + Out8 + 1, false) != named.begin() + Out8 + 1)
        return std::nullopt;
    columns.seconds = named[Second];
    return columns;
}

// The frame a line gives: slot and outputs. Nothing when a cell holds no
// value its column takes.
std::optional<std::pair<int, FrameRecord>> FrameOfLine(const Line &line) {
    const auto slot = Number(line.cells[Slot], SlotsPerSecond);
    if (!slot || *slot < 1)
        return std::nullopt;
    FrameRecord record{};
    for (int output = 1; output <= OutputCount; ++output) {
        const Cell &cell = line.cells[std::size_t(Out1 + output - 1)];
        int value = int(cell.number);
        // No number (a negative one) compares above every highest value too.
        if (std::uint64_t(cell.number) > std::uint64_t(IsLevelOutput(output) ? HighestLevel : 1)) {
            if (!cell.Empty())
                return std::nullopt;
            value = 0;
        }
        if (IsLevelOutput(output))
            (output == 3 ? record.Out3Level : record.Out4Level) = static_cast<std::uint8_t>(value);
        else
            record.OutputBits |= static_cast<std::uint8_t>(SwitchMask(output) * value);
    }
    return std::pair{*slot, record};
}

// The seconds of the text as its lines give them, in any order.
class BlockBuilder final {
public:
    BlockBuilder() : indexOf_(LastSecond + 1, -1) {}

    // False for a slot given twice.
    bool Add(int second, int slot, const FrameRecord &record) {
        int &index = indexOf_[std::size_t(second)];
        if (index < 0) {
            index = int(collected_.size());
            collected_.emplace_back();
        }
        Collected &collected = collected_[std::size_t(index)];
        const std::uint32_t bit = std::uint32_t(1) << (slot - 1);
        if (collected.slots & bit)
            return false;
        collected.slots |= bit;
        collected.frames[std::size_t(slot - 1)] = record;
        return true;
    }

    // Nothing when no second was given or one lacks a slot.
    std::optional<SecondsBlock> Block() const {
        SecondsBlock block;
        block.seconds.reserve(collected_.size());
        int lowest = 0;
        for (int second = 1; second <= LastSecond; ++second) {
            const int index = indexOf_[std::size_t(second)];
            if (index < 0)
                continue;
            const Collected &collected = collected_[std::size_t(index)];
            if (collected.slots != EverySlot)
                return std::nullopt;
            if (lowest == 0)
                lowest = second;
            block.seconds.push_back({second - lowest, collected.frames});
        }
        if (block.seconds.empty())
            return std::nullopt;
        return block;
    }

private:
    static constexpr std::uint32_t EverySlot = (std::uint32_t(1) << SlotsPerSecond) - 1;

    struct Collected {
        std::uint32_t slots = 0; // bit k - 1 for slot k
        SecondFrames frames{};
    };

    std::vector<int> indexOf_; // in collected_, by second; -1 for seconds not given
    std::vector<Collected> collected_;
};

// A block built by hand could name a second twice, one before the lowest
// or one further than any scene reaches; pasting it would write where the
// caller never meant to, some of it before a later check failed.
void RequireAscendingFromZero(const SecondsBlock &block) {
    for (std::size_t index = 0; index < block.seconds.size(); ++index) {
        const int offset = block.seconds[index].offset;
        const int least = index == 0 ? 0 : block.seconds[index - 1].offset + 1;
        if (offset < least || offset > (index == 0 ? 0 : LastSecond - 1))
            throw std::invalid_argument("the block's offset " + std::to_string(offset) + " at " +
                                        std::to_string(index) + " does not ascend from 0 within " +
                                        std::to_string(LastSecond) + " seconds");
    }
}

} // namespace

int SecondsBlock::Span() const { return seconds.empty() ? 0 : seconds.back().offset + 1; }

std::string SecondsAsText(const FrameBuffer &scene, int first, int last) {
    RequireSeconds(first, last);
    const bool numbered = first < last;
    std::string text(HeaderRoom + LineRoom * std::size_t(last - first + 1) * SlotsPerSecond, '\0');
    char *at = text.data();
    if (numbered)
        at = Put(Put(at, ColumnNames[Second]), "\t");
    for (int column = Slot; column <= Out8; ++column)
        at = Put(Put(at, ColumnNames[std::size_t(column)]), column == Out8 ? "\n" : "\t");
    for (int second = first; second <= last; ++second) {
        // The second's number and its tab, copied onto each of its lines in
        // one piece of eight bytes; nothing of it for a single second.
        char number[8] = {};
        std::size_t numberLength = 0;
        if (numbered) {
            numberLength = std::size_t(std::to_chars(number, number + 4, second).ptr - number);
            number[numberLength++] = '\t';
        }
        const FrameRecord *record = &scene.Frame(FrameOf(second, 1));
        for (unsigned slot = 1; slot <= SlotsPerSecond; ++slot, ++record) {
            std::memcpy(at, number, sizeof number);
            at = PutSmallNumber(at + numberLength, slot);
            for (int output = 1; output <= OutputCount; ++output) {
                *at++ = '\t';
                if (IsLevelOutput(output))
                    at = PutSmallNumber(at, output == 3 ? record->Out3Level : record->Out4Level);
                else
                    *at++ = (record->OutputBits & SwitchMask(output)) ? '1' : '0';
            }
            *at++ = '\n';
        }
    }
    text.resize(std::size_t(at - text.data()));
    return text;
}

std::optional<SecondsBlock> SecondsFromText(std::string_view text) {
    CellReader reader(text);
    // A first line that starts with a number is a frame's, not a header.
    Cell first;
    reader.Next(first);
    reader.Restart();
    const auto header =
        Number(first, LastSecond) ? std::optional<Columns>(PlainColumns(reader)) : ColumnsOfHeader(reader);
    if (!header)
        return std::nullopt;
    const Columns &columns = *header;

    BlockBuilder builder;
    bool blankBefore = false;
    for (Line line; !reader.AtEnd();) {
        reader.NextLine(columns.roles, Ignored, line.cells.data(), line.shape);
        if (line.shape.blank) {
            // A spreadsheet's empty row within a block has every cell, the
            // second's among them, and so stands for no second.
            if (columns.seconds && line.shape.cells == columns.roles.size())
                continue;
            blankBefore = true;
            continue;
        }
        if (blankBefore || line.shape.cells != columns.roles.size())
            return std::nullopt;
        int second = 1;
        if (columns.seconds) {
            if (line.cells[Second].Empty())
                continue;
            const auto number = Number(line.cells[Second], LastSecond);
            if (!number || *number < 1)
                return std::nullopt;
            second = *number;
        }
        const auto frame = FrameOfLine(line);
        if (!frame || !builder.Add(second, frame->first, frame->second))
            return std::nullopt;
    }
    return builder.Block();
}

void PasteBlock(FrameBuffer &scene, int at, const SecondsBlock &block) {
    RequireAscendingFromZero(block);
    if (at < 1 || at > LastSecond || block.Span() > LastSecond - at + 1)
        throw std::out_of_range("a block of " + std::to_string(block.Span()) + " seconds from second " +
                                std::to_string(at) + " does not fit within 1 to " + std::to_string(LastSecond));
    for (const SecondsBlock::Second &second : block.seconds)
        PasteOutputs(scene, at + second.offset, at + second.offset, second.frames);
}

void PasteBlockRepeatedly(FrameBuffer &scene, int first, int last, const SecondsBlock &block) {
    RequireSeconds(first, last);
    RequireAscendingFromZero(block);
    const int span = block.Span();
    if (span == 0)
        return;
    for (int start = first; start <= last; start += span)
        for (const SecondsBlock::Second &second : block.seconds) {
            if (start + second.offset > last)
                break;
            PasteOutputs(scene, start + second.offset, start + second.offset, second.frames);
        }
}

} // namespace scene
