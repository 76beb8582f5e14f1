#include "SecondEdits.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace scene {
namespace {

// The bits of a frame's first byte that belong to outputs, not to the mark.
constexpr std::uint8_t OutputBitsMask = static_cast<std::uint8_t>(~EndOfSceneBits);

void RequireInRange(int value, int lowest, int highest, const char *what) {
    if (value < lowest || value > highest)
        throw std::out_of_range(std::string(what) + " " + std::to_string(value) + " is outside " +
                                std::to_string(lowest) + " to " + std::to_string(highest));
}

void RequireSeconds(int first, int last) {
    RequireInRange(first, 1, LastSecond, "second");
    RequireInRange(last, first, LastSecond, "second");
}

// The outputs of source over target, target's end-of-scene bits kept.
FrameRecord WithOutputsOf(const FrameRecord &target, const FrameRecord &source) {
    return {static_cast<std::uint8_t>((target.OutputBits & EndOfSceneBits) | (source.OutputBits & OutputBitsMask)),
            source.Out3Level, source.Out4Level};
}

void PasteInto(FrameBuffer &scene, int second, const FrameRecord *source) {
    FrameRecord *target = &scene.Frame(FrameOf(second, 1));
    for (int slot = 0; slot < SlotsPerSecond; ++slot)
        target[slot] = WithOutputsOf(target[slot], source[slot]);
}

std::uint8_t *SecondBytes(FrameBuffer &scene, int second) { return scene.Bytes().data() + OffsetOfSecond(second); }

constexpr std::size_t SecondByteCount = SlotsPerSecond * sizeof(FrameRecord);

// A line of the text split at its separator, spaces around each cell trimmed.
std::vector<std::string_view> Cells(std::string_view line, char separator) {
    std::vector<std::string_view> cells;
    for (;;) {
        const std::size_t end = line.find(separator);
        std::string_view cell = line.substr(0, end);
        while (!cell.empty() && cell.front() == ' ')
            cell.remove_prefix(1);
        while (!cell.empty() && cell.back() == ' ')
            cell.remove_suffix(1);
        cells.push_back(cell);
        if (end == std::string_view::npos)
            return cells;
        line.remove_prefix(end + 1);
    }
}

std::optional<int> Number(std::string_view cell) {
    int value = 0;
    const auto [end, error] = std::from_chars(cell.data(), cell.data() + cell.size(), value);
    if (cell.empty() || error != std::errc() || end != cell.data() + cell.size() || value < 0)
        return std::nullopt;
    return value;
}

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return (x >= 'A' && x <= 'Z' ? char(x - 'A' + 'a') : x) == y;
           });
}

// Column 0 is the slot, columns 1 to 8 the outputs.
constexpr int TextColumns = 1 + OutputCount;
constexpr std::array<std::string_view, TextColumns> ColumnNames{"slot", "out1", "out2", "out3", "out4",
                                                                "out5", "out6", "out7", "out8"};

std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
}

// Where each of the nine columns sits in a line, from a header; nothing
// when a column is missing or named twice.
std::optional<std::array<std::size_t, TextColumns>> ColumnsOfHeader(const std::vector<std::string_view> &header) {
    std::array<std::size_t, TextColumns> at;
    at.fill(header.size());
    for (std::size_t cell = 0; cell < header.size(); ++cell)
        for (int column = 0; column < TextColumns; ++column)
            if (SameName(header[cell], ColumnNames[std::size_t(column)])) {
                if (at[std::size_t(column)] != header.size())
                    return std::nullopt;
                at[std::size_t(column)] = cell;
            }
    if (std::find(at.begin(), at.end(), header.size()) != at.end())
        return std::nullopt;
    return at;
}

} // namespace

SecondFrames FramesOfSecond(const FrameBuffer &scene, int second) {
    RequireSeconds(second, second);
    SecondFrames frames;
    const FrameRecord *first = &scene.Frame(FrameOf(second, 1));
    std::copy(first, first + SlotsPerSecond, frames.begin());
    return frames;
}

void PasteOutputs(FrameBuffer &scene, int first, int last, const SecondFrames &source) {
    RequireSeconds(first, last);
    for (int second = first; second <= last; ++second)
        PasteInto(scene, second, source.data());
}

void CopySeconds(FrameBuffer &scene, int first, int last, int to, int times) {
    RequireSeconds(first, last);
    RequireInRange(times, 1, LastSecond, "count");
    const int length = last - first + 1;
    RequireInRange(to, 1, LastSecond, "second");
    RequireInRange(to + length * times - 1, to, LastSecond, "second");
    const FrameRecord *start = &scene.Frame(FrameOf(first, 1));
    const std::vector<FrameRecord> source(start, start + length * SlotsPerSecond);
    for (int copy = 0; copy < times; ++copy)
        for (int second = 0; second < length; ++second)
            PasteInto(scene, to + copy * length + second, source.data() + second * SlotsPerSecond);
}

void ClearSeconds(FrameBuffer &scene, int first, int last) { PasteOutputs(scene, first, last, SecondFrames{}); }

void InsertSeconds(FrameBuffer &scene, int at, int count) {
    RequireSeconds(at, at);
    RequireInRange(count, 1, LastSecond - at + 1, "count");
    const std::size_t moved = (LastSecond - at - count + 1) * SecondByteCount;
    std::memmove(SecondBytes(scene, at + count), SecondBytes(scene, at), moved);
    std::memset(SecondBytes(scene, at), 0, std::size_t(count) * SecondByteCount);
}

void DeleteSeconds(FrameBuffer &scene, int at, int count) {
    RequireSeconds(at, at);
    RequireInRange(count, 1, LastSecond - at + 1, "count");
    const std::size_t moved = (LastSecond - at - count + 1) * SecondByteCount;
    std::memmove(SecondBytes(scene, at), SecondBytes(scene, at + count), moved);
    std::memset(SecondBytes(scene, LastSecond - count + 1), 0, std::size_t(count) * SecondByteCount);
}

void Fade(FrameBuffer &scene, int output, FadeEnd from, FadeEnd to) {
    if (!IsLevelOutput(output))
        throw std::out_of_range("output " + std::to_string(output) + " has no level, only outputs 3 and 4 have");
    for (const FadeEnd &end : {from, to}) {
        RequireSeconds(end.second, end.second);
        RequireInRange(end.slot, 1, SlotsPerSecond, "slot");
        RequireInRange(end.level, 0, HighestFadeLevel, "level");
    }
    int first = FrameOf(from.second, from.slot);
    int last = FrameOf(to.second, to.slot);
    int firstLevel = from.level;
    int lastLevel = to.level;
    if (first > last) {
        std::swap(first, last);
        std::swap(firstLevel, lastLevel);
    }
    const int steps = last - first;
    for (int step = 0; step <= steps; ++step) {
        // Levels are never negative, so rounding halves up is rounding them
        // away from zero; integers keep every frame exact.
        const int level =
            steps == 0 ? lastLevel : (2 * (firstLevel * (steps - step) + lastLevel * step) + steps) / (2 * steps);
        scene.SetLevel(first + step, output, static_cast<std::uint8_t>(level));
    }
}

std::string SecondAsText(const SecondFrames &second) {
    std::string text;
    for (std::size_t column = 0; column < ColumnNames.size(); ++column)
        text.append(column ? "," : "").append(ColumnNames[column]);
    text += '\n';
    for (int slot = 1; slot <= SlotsPerSecond; ++slot) {
        const FrameRecord &record = second[std::size_t(slot - 1)];
        text += std::to_string(slot);
        for (int output = 1; output <= OutputCount; ++output) {
            text += ',';
            if (output == 3)
                text += std::to_string(record.Out3Level);
            else if (output == 4)
                text += std::to_string(record.Out4Level);
            else
                text += (record.OutputBits & SwitchMask(output)) ? '1' : '0';
        }
        text += '\n';
    }
    return text;
}

std::optional<SecondFrames> SecondFromText(std::string_view text) {
    std::vector<std::string_view> lines = Lines(text);
    if (lines.empty())
        return std::nullopt;
    const char separator = lines.front().find('\t') != std::string_view::npos ? '\t' : ',';

    std::array<std::size_t, TextColumns> at{0, 1, 2, 3, 4, 5, 6, 7, 8};
    std::size_t width = TextColumns;
    const std::vector<std::string_view> first = Cells(lines.front(), separator);
    if (!Number(first.front())) {
        const auto header = ColumnsOfHeader(first);
        if (!header)
            return std::nullopt;
        at = *header;
        width = first.size();
        lines.erase(lines.begin());
    }
    if (lines.size() != SlotsPerSecond)
        return std::nullopt;

    SecondFrames second{};
    std::array<bool, SlotsPerSecond> given{};
    for (const std::string_view line : lines) {
        const std::vector<std::string_view> cells = Cells(line, separator);
        if (cells.size() != width)
            return std::nullopt;
        std::array<int, TextColumns> values{};
        for (int column = 0; column < TextColumns; ++column) {
            const auto value = Number(cells[at[std::size_t(column)]]);
            const int highest = column == 0 ? SlotsPerSecond : IsLevelOutput(column) ? 255 : 1;
            if (!value || *value > highest || (column == 0 && *value < 1))
                return std::nullopt;
            values[std::size_t(column)] = *value;
        }
        const std::size_t slot = std::size_t(values[0] - 1);
        if (given[slot])
            return std::nullopt;
        given[slot] = true;
        FrameRecord &record = second[slot];
        for (int output = 1; output <= OutputCount; ++output) {
            if (IsLevelOutput(output))
                SetLevel(record, output, static_cast<std::uint8_t>(values[std::size_t(output)]));
            else
                SetSwitch(record, output, values[std::size_t(output)] == 1);
        }
    }
    return second;
}

} // namespace scene
