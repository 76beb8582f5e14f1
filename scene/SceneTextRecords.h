#pragma once

// What the CSV and the JSON halves of the scene's text share: the values of
// a record, the writer that formats them, and the builder that checks
// records and collects them into a scene; the columns come from CsvCells.h.
// Only the text's own units include it.
#include "scene/CsvCells.h"
#include "scene/FrameBuffer.h"
#include "scene/SceneText.h"
#include "scene/SmallNumbers.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace scene::text {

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

inline Fields FieldsOf(const FrameRecord &record, int frame) {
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

// Where a record was found, and each of its values: the record's place,
// unless the format can tell a value's own, which is worked out only for a
// message.
struct Places {
    Position record;
    Position (*valueAt)(const void *format, int column) = nullptr;
    const void *format = nullptr; // what valueAt is given

    Position operator[](int column) const { return valueAt ? valueAt(format, column) : record; }
};

[[noreturn]] void Fail(Position at, const std::string &message);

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

// The first frame from frame on that holds anything, or FrameCount + 1.
int NextFrameInUse(std::span<const std::uint8_t, BufferBytes> bytes, int frame);

// A value as a message quotes it: its start, as far as its first line
// goes, and "..." where it goes on.
std::string Shown(std::string_view text);

void PutCsvHeader(TextWriter &text);
void PutCsvRecord(TextWriter &text, const Fields &fields);
void ImportCsv(std::string_view text, SceneBuilder &builder);

void PutJsonRecord(TextWriter &text, const Fields &fields);
void ImportJson(std::string_view text, SceneBuilder &builder);

} // namespace scene::text
