#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace scene {

// One frame of a scene as stored in memory and in the scene script file.
#pragma pack(push, 1)
struct FrameRecord {
    std::uint8_t OutputBits; // switch bits of outputs 1, 2, 5-8 and the two end-of-scene bits
    std::uint8_t Out3Level;  // 0 means off
    std::uint8_t Out4Level;  // 0 means off
};
#pragma pack(pop)
static_assert(sizeof(FrameRecord) == 3, "frame records are three packed bytes");

inline constexpr int FrameCount = 43690;
inline constexpr int SlotsPerSecond = 30;
inline constexpr int OutputCount = 8;
inline constexpr std::size_t BufferBytes = FrameCount * sizeof(FrameRecord); // 131,070

// Slot k of second s is frame 30 * s + k - 1, so second 1 starts at frame 30.
constexpr int FrameOf(int second, int slot) { return SlotsPerSecond * second + slot - 1; }

// Where a second's first frame lies in the buffer's bytes (and the file's).
constexpr std::size_t OffsetOfSecond(int second) { return std::size_t(FrameOf(second, 1) - 1) * sizeof(FrameRecord); }

// The largest second whose 30 frames all lie inside the buffer.
inline constexpr int LastSecond = (FrameCount + 1) / SlotsPerSecond - 1;
static_assert(FrameOf(LastSecond, SlotsPerSecond) <= FrameCount);
static_assert(FrameOf(LastSecond + 1, SlotsPerSecond) > FrameCount);

// A stretch of whole seconds, first through last.
struct SecondSpan {
    int first = 1;
    int last = 1;

    int Count() const { return last - first + 1; }
    friend bool operator==(const SecondSpan &, const SecondSpan &) = default;
};

// The last frame any second reaches; the frames after it, like frames 1 to
// 29, belong to no second.
inline constexpr int LastFrameInASecond = FrameOf(LastSecond, SlotsPerSecond);

// The second a frame belongs to and its slot there, or 0 for frames outside any second.
constexpr int SecondOf(int frame) {
    return frame >= FrameOf(1, 1) && frame <= LastFrameInASecond ? frame / SlotsPerSecond : 0;
}
constexpr int SlotOf(int frame) { return SecondOf(frame) ? frame % SlotsPerSecond + 1 : 0; }
static_assert(SecondOf(FrameOf(3, 5)) == 3 && SlotOf(FrameOf(3, 5)) == 5);

// A frame is marked as the end of the scene only when both bits are set.
inline constexpr std::uint8_t EndOfSceneFirstBit = 0x04;
inline constexpr std::uint8_t EndOfSceneSecondBit = 0x08;
inline constexpr std::uint8_t EndOfSceneBits = EndOfSceneFirstBit | EndOfSceneSecondBit;

// Outputs 3 and 4 carry a level byte; all others are a single switch bit.
constexpr bool IsLevelOutput(int output) { return output == 3 || output == 4; }

// Bit of OutputBits for a switch output (1, 2, 5, 6, 7, 8): bits 2 and 3,
// which outputs 3 and 4 would have had, hold the end-of-scene mark instead.
constexpr std::uint8_t SwitchMask(int output) { return static_cast<std::uint8_t>(1u << (output - 1)); }

// One output of one frame record, as FrameBuffer sets it. Inline: a pulse
// on every beat sets tens of thousands of frames at once.
inline void SetSwitch(FrameRecord &record, int output, bool on) {
    assert(!IsLevelOutput(output));
    auto &bits = record.OutputBits;
    bits = static_cast<std::uint8_t>(on ? bits | SwitchMask(output) : bits & ~SwitchMask(output));
}

inline void SetLevel(FrameRecord &record, int output, std::uint8_t level) {
    assert(IsLevelOutput(output));
    (output == 3 ? record.Out3Level : record.Out4Level) = level;
}

// The whole scene: frames 1 to FrameCount in one contiguous block, which is
// also the byte image of the scene script file. The block lives on the heap
// so that a whole scene can be exchanged without copying it (Swap).
class FrameBuffer final {
public:
    FrameBuffer(); // all zero
    FrameBuffer(const FrameBuffer &other);
    FrameBuffer &operator=(const FrameBuffer &other);
    ~FrameBuffer();
    void Swap(FrameBuffer &other) noexcept { frames_.swap(other.frames_); }

    FrameRecord &Frame(int frame);
    const FrameRecord &Frame(int frame) const;

    bool SwitchOn(int frame, int output) const;
    void SetSwitch(int frame, int output, bool on);
    std::uint8_t Level(int frame, int output) const;
    void SetLevel(int frame, int output, std::uint8_t level);

    bool IsMarked(int frame) const;
    // The first second with a marked frame, or 0 when no second has one.
    int FirstMarkedSecond() const;
    // Leaves exactly one marked frame in the whole buffer.
    void MarkEndOfScene(int second, int slot);
    void Clear();

    std::span<std::uint8_t, BufferBytes> Bytes();
    std::span<const std::uint8_t, BufferBytes> Bytes() const;

    friend bool operator==(const FrameBuffer &, const FrameBuffer &);

private:
    using Frames = std::array<FrameRecord, FrameCount>;
    static_assert(sizeof(Frames) == BufferBytes, "the buffer is one unpadded block");
    // The block comes from calloc, whose zeros in fresh memory cost nothing
    // until a frame is written: the window keeps three scenes from the start
    // (its own, the one before an edit, the overview's), mostly never written.
    struct FreeFrames {
        void operator()(Frames *frames) const;
    };
    std::unique_ptr<Frames, FreeFrames> frames_;
};

} // namespace scene
