#include "SceneSummary.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

namespace scene {

namespace {

bool HoldsAnything(const FrameRecord &record) {
    return record.OutputBits != 0 || record.Out3Level != 0 || record.Out4Level != 0;
}

// One output's state in a frame as a person reads it; the end-of-scene mark
// counts as output 0.
std::string StateText(const FrameBuffer &scene, int frame, int output) {
    if (output == 0) {
        const int mark = scene.Frame(frame).OutputBits & EndOfSceneBits;
        return mark == EndOfSceneBits ? "marked"
               : mark == 0            ? "unmarked"
                                      : "stray mark bit " + std::to_string(mark == EndOfSceneFirstBit ? 2 : 3);
    }
    if (IsLevelOutput(output))
        return "level " + std::to_string(scene.Level(frame, output));
    return scene.SwitchOn(frame, output) ? "on" : "off";
}

std::string Slots(int first, int last) {
    return first == last ? "slot " + std::to_string(first)
                         : "slots " + std::to_string(first) + "-" + std::to_string(last);
}

std::string Bytes(const FrameRecord &record) {
    const std::uint8_t bytes[] = {record.OutputBits, record.Out3Level, record.Out4Level};
    return HexBytes(bytes);
}

} // namespace

std::string HexBytes(std::span<const std::uint8_t> bytes) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t byte : bytes) {
        text += text.empty() ? "" : " ";
        text += hex[byte >> 4];
        text += hex[byte & 15];
    }
    return text;
}

std::string DescribeFrame(int frame) {
    const int second = SecondOf(frame);
    const int slot = SlotOf(frame);
    return "frame " + std::to_string(frame) +
           (second ? " (" + std::to_string(second) + (slot < 10 ? ":0" : ":") + std::to_string(slot) + ")"
                   : " (outside any second)");
}

SceneSummary Summarize(const FrameBuffer &scene) {
    SceneSummary summary;
    for (int frame = 1; frame <= FrameCount; ++frame) {
        const FrameRecord &record = scene.Frame(frame);
        if (!HoldsAnything(record))
            continue;
        if (scene.IsMarked(frame))
            summary.markedFrames.push_back(frame);
        if (!SecondOf(frame))
            summary.framesOutsideSecondsInUse.push_back(frame);
        for (int output = 1; output <= OutputCount; ++output) {
            OutputSummary &out = summary.outputs[output - 1];
            if (IsLevelOutput(output)) {
                const int level = scene.Level(frame, output);
                out.framesOn += level > 0;
                out.highestLevel = std::max(out.highestLevel, level);
            } else {
                out.framesOn += scene.SwitchOn(frame, output);
            }
        }
    }
    summary.lastSecondInUse = LastSecondInUse(scene);
    return summary;
}

int LastSecondInUse(const FrameBuffer &scene, int upTo) {
    if (upTo < 1)
        return 0;
    const auto bytes = scene.Bytes();
    const std::size_t begin = OffsetOfSecond(1);
    std::size_t end = OffsetOfSecond(std::min(upTo, LastSecond) + 1);
    // The empty end of a scene is passed over in blocks, which memcmp reads
    // many bytes at a time: most scenes end long before the last second.
    static constexpr std::array<std::uint8_t, 1024> zeros{};
    while (end - begin >= zeros.size() &&
           std::memcmp(bytes.data() + end - zeros.size(), zeros.data(), zeros.size()) == 0)
        end -= zeros.size();
    while (end > begin && bytes[end - 1] == 0)
        --end;
    return end == begin ? 0 : SecondOf(static_cast<int>((end - 1) / sizeof(FrameRecord)) + 1);
}

int OverviewScale::FirstColumnOf(int second) const { return ((second - 1) * columns + span - 1) / span; }

int OverviewScale::SecondAt(int column) const { return std::clamp(column * span / columns + 1, 1, span); }

int OverviewScale::ColumnOfFrame(int frame) const {
    return (frame - FrameOf(1, 1)) * columns / (SlotsPerSecond * span);
}

int OverviewScale::FirstFrameOf(int column) const {
    return FrameOf(1, 1) + (column * SlotsPerSecond * span + columns - 1) / columns;
}

ColumnRange OverviewScale::ColumnsOfSeconds(int first, int last) const {
    last = std::min(last, span);
    if (first > last)
        return {};
    return {ColumnOfFrame(FrameOf(first, 1)), ColumnOfFrame(FrameOf(last, SlotsPerSecond)) + 1};
}

namespace {

// What a column shows of the frames from frame to end.
OverviewColumn SummarizeFrames(const FrameRecord *frame, const FrameRecord *const end) {
    // When the span changes, every column of a whole scene is summarised
    // again inside one undo, load or edit. So sixteen frames at a time go
    // through the same operations on every byte, which the compiler turns
    // into a few vector instructions; which bytes count for what is sorted
    // out at the end.
    constexpr int chunkFrames = 16;
    constexpr std::size_t lanes = chunkFrames * sizeof(FrameRecord);
    std::array<std::uint8_t, lanes> any{};
    std::array<std::uint8_t, lanes> highest{};
    std::array<std::uint8_t, lanes> both{}; // bit 2 where a byte has bits 2 and 3 set
    const auto take = [&](const FrameRecord *chunkStart) {
        // A copy, which the sums cannot alias as they could the scene's bytes.
        std::array<std::uint8_t, lanes> chunk;
        std::memcpy(chunk.data(), chunkStart, lanes);
        for (std::size_t lane = 0; lane < lanes; ++lane) {
            any[lane] |= chunk[lane];
            highest[lane] = std::max(highest[lane], chunk[lane]);
            both[lane] = static_cast<std::uint8_t>(both[lane] | (chunk[lane] & (chunk[lane] >> 1)));
        }
    };
    const FrameRecord *const begin = frame;
    for (; end - frame >= chunkFrames; frame += chunkFrames)
        take(frame);
    // Taking a frame twice changes none of the three, so the frames left go
    // in the column's last whole chunk instead of one by one, which took a
    // third of a whole scene's time.
    if (frame != end && end - begin >= chunkFrames) {
        take(end - chunkFrames);
        frame = end;
    }
    unsigned bits = 0;
    unsigned marks = 0;
    std::uint8_t out3 = 0;
    std::uint8_t out4 = 0;
    for (std::size_t lane = 0; lane < lanes; lane += sizeof(FrameRecord)) {
        bits |= any[lane + offsetof(FrameRecord, OutputBits)];
        marks |= both[lane + offsetof(FrameRecord, OutputBits)];
        out3 = std::max(out3, highest[lane + offsetof(FrameRecord, Out3Level)]);
        out4 = std::max(out4, highest[lane + offsetof(FrameRecord, Out4Level)]);
    }
    for (; frame != end; ++frame) {
        bits |= frame->OutputBits;
        marks |= frame->OutputBits & (frame->OutputBits >> 1);
        out3 = std::max(out3, frame->Out3Level);
        out4 = std::max(out4, frame->Out4Level);
    }
    return {static_cast<std::uint8_t>(bits & ~EndOfSceneBits), out3, out4, (marks & EndOfSceneFirstBit) != 0};
}

} // namespace

OverviewColumn SummarizeColumn(const FrameBuffer &scene, const OverviewScale &scale, int column) {
    const int first = scale.FirstFrameOf(column);
    const FrameRecord *const frame = &scene.Frame(first);
    return SummarizeFrames(frame, frame + (scale.FirstFrameOf(column + 1) - first));
}

std::vector<OverviewColumn> SummarizeColumns(const FrameBuffer &scene, const OverviewScale &scale,
                                             int lastSecondInUse) {
    std::vector<OverviewColumn> columns(static_cast<std::size_t>(scale.columns));
    // Each column ends where the next begins, found once; the columns after
    // the last second in use stay empty without being read.
    const int unused = FrameOf(std::max(lastSecondInUse, 0) + 1, 1);
    int next = scale.FirstFrameOf(0);
    for (int column = 0; column < scale.columns && next < unused; ++column) {
        const int first = std::exchange(next, scale.FirstFrameOf(column + 1));
        const FrameRecord *const frame = &scene.Frame(first);
        columns[std::size_t(column)] = SummarizeFrames(frame, frame + (next - first));
    }
    return columns;
}

std::vector<std::string> DescribeDifferences(const FrameBuffer &before, const FrameBuffer &after) {
    std::vector<std::string> lines;
    const auto differs = [&](int frame) {
        const FrameRecord &a = before.Frame(frame);
        const FrameRecord &b = after.Frame(frame);
        return a.OutputBits != b.OutputBits || a.Out3Level != b.Out3Level || a.Out4Level != b.Out4Level;
    };
    for (int frame = 1; frame < FrameOf(1, 1); ++frame)
        if (differs(frame))
            lines.push_back(DescribeFrame(frame) + ": " + Bytes(before.Frame(frame)) + " -> " +
                            Bytes(after.Frame(frame)));
    for (int second = 1; second <= LastSecond; ++second) {
        bool secondDiffers = false;
        for (int slot = 1; slot <= SlotsPerSecond && !secondDiffers; ++slot)
            secondDiffers = differs(FrameOf(second, slot));
        if (!secondDiffers)
            continue;
        // Output 0 is the end-of-scene mark, then outputs 1 to 8.
        for (int output = 0; output <= OutputCount; ++output) {
            const std::string where = "second " + std::to_string(second) + ", " +
                                      (output ? "output " + std::to_string(output) : "end of scene");
            for (int slot = 1; slot <= SlotsPerSecond;) {
                const int frame = FrameOf(second, slot);
                const std::string from = StateText(before, frame, output);
                const std::string to = StateText(after, frame, output);
                int last = slot;
                while (last < SlotsPerSecond && StateText(before, FrameOf(second, last + 1), output) == from &&
                       StateText(after, FrameOf(second, last + 1), output) == to)
                    ++last;
                if (from != to) {
                    // "level 64 -> 0": the word once, as a person would write it.
                    const bool levels = from.starts_with("level ") && to.starts_with("level ");
                    lines.push_back(where + ": " + Slots(slot, last) + " " + from + " -> " +
                                    (levels ? to.substr(6) : to));
                }
                slot = last + 1;
            }
        }
    }
    for (int frame = LastFrameInASecond + 1; frame <= FrameCount; ++frame)
        if (differs(frame))
            lines.push_back(DescribeFrame(frame) + ": " + Bytes(before.Frame(frame)) + " -> " +
                            Bytes(after.Frame(frame)));
    return lines;
}

} // namespace scene
