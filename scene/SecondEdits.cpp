/*
 * Edits a scene's seconds in place, in two ways. Pasting, copying and clearing go frame by frame
 * through WithOutputsOf, which merges new outputs with the target's own mark bits, while inserting
 * and deleting shift raw bytes, marks and all. Fade works on single frames and sets one level
 * output. Each edit checks its arguments before its first write, so a throw leaves the scene as it
 * was.
 */
#include "SecondEdits.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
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

// The lower bound for last is first, so a reversed span is refused too.
void RequireSeconds(int first, int last) {
    RequireInRange(first, 1, LastSecond, "second");
    RequireInRange(last, first, LastSecond, "second");
}

// The outputs of source over target, target's end-of-scene bits kept.
FrameRecord WithOutputsOf(const FrameRecord &target, const FrameRecord &source) {
    return {static_cast<std::uint8_t>((target.OutputBits & EndOfSceneBits) | (source.OutputBits & OutputBitsMask)),
            source.Out3Level, source.Out4Level};
}

// Checks nothing itself: second must already be in range, and source must point to SlotsPerSecond
// records, slot 1 first.
void PasteInto(FrameBuffer &scene, int second, const FrameRecord *source) {
    FrameRecord *target = &scene.Frame(FrameOf(second, 1));
    for (int slot = 0; slot < SlotsPerSecond; ++slot)
        target[slot] = WithOutputsOf(target[slot], source[slot]);
}

std::uint8_t *SecondBytes(FrameBuffer &scene, int second) { return scene.Bytes().data() + OffsetOfSecond(second); }

constexpr std::size_t SecondByteCount = SlotsPerSecond * sizeof(FrameRecord);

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
    // The last second written must fit. Copying seconds 1 to 2 onto 4 three times fills 4 to 9, as
    // 4 + 2 x 3 - 1 = 9. The checks above come first, so both factors of the product are bounded
    // by LastSecond.
    RequireInRange(to + length * times - 1, to, LastSecond, "second");
    const FrameRecord *start = &scene.Frame(FrameOf(first, 1));
    // A copy of the source, because the target may overlap it: copying seconds 1 to 3 onto 2 would
    // otherwise overwrite second 2 before it is read.
    const std::vector<FrameRecord> source(start, start + length * SlotsPerSecond);
    for (int copy = 0; copy < times; ++copy)
        for (int second = 0; second < length; ++second)
            PasteInto(scene, to + copy * length + second, source.data() + second * SlotsPerSecond);
}

// Pastes a second of zero frames, so an end-of-scene mark within the span survives.
void ClearSeconds(FrameBuffer &scene, int first, int last) { PasteOutputs(scene, first, last, SecondFrames{}); }

void InsertSeconds(FrameBuffer &scene, int at, int count) {
    RequireSeconds(at, at);
    RequireInRange(count, 1, LastSecond - at + 1, "count");
    // The seconds from at that still fit after the shift. When count reaches to the end this is 0
    // and the move does nothing.
    const std::size_t moved = (LastSecond - at - count + 1) * SecondByteCount;
    // The two ranges can overlap, hence memmove, and the move must come before the clearing, which
    // would wipe the seconds at at.
    std::memmove(SecondBytes(scene, at + count), SecondBytes(scene, at), moved);
    std::memset(SecondBytes(scene, at), 0, std::size_t(count) * SecondByteCount);
}

void DeleteSeconds(FrameBuffer &scene, int at, int count) {
    RequireSeconds(at, at);
    RequireInRange(count, 1, LastSecond - at + 1, "count");
    const std::size_t moved = (LastSecond - at - count + 1) * SecondByteCount;
    std::memmove(SecondBytes(scene, at), SecondBytes(scene, at + count), moved);
    // After the move the last count seconds still hold their old bytes, which would otherwise stay
    // as duplicates or as the seconds meant to go.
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
    // Levels are swapped along with their frames, so each end keeps its own. Equal frames are not
    // swapped, which leaves lastLevel as the level of to for a fade of one frame.
    if (first > last) {
        std::swap(first, last);
        std::swap(firstLevel, lastLevel);
    }
    const int steps = last - first;
    // Adding steps before dividing by 2 x steps rounds to the nearest level. From 0 to 10 over 4
    // steps, step 1 is 2.5 on the line and gives (2 x 10 + 4) / 8 = 3. With no steps the division
    // would be by zero, so that case is taken apart.
    for (int step = 0; step <= steps; ++step) {
        // Levels are never negative, so rounding halves up is rounding them
        // away from zero; integers keep every frame exact.
        const int level =
            steps == 0 ? lastLevel : (2 * (firstLevel * (steps - step) + lastLevel * step) + steps) / (2 * steps);
        scene.SetLevel(first + step, output, static_cast<std::uint8_t>(level));
    }
}

} // namespace scene
