/*
 * Holds the scene's frames in one heap block and reads and writes them by frame number, output and
 * second. Single-frame access goes through Frame, which turns the 1-based number into an array
 * index; the range and output checks are asserts, so callers must keep to them where NDEBUG
 * removes these. Clearing, marking the end and comparing work on the whole block, including frames
 * that belong to no second.
 */
#include "FrameBuffer.h"

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <new>

namespace scene {

namespace {

// Room for the frames: zeroed, which makes them empty frames, or left as it
// is for a copy to fill.
void *FramesBlock(std::size_t bytes, bool zeroed) {
    void *frames = zeroed ? std::calloc(1, bytes) : std::malloc(bytes);
    if (!frames)
        throw std::bad_alloc();
    return frames;
}

} // namespace

// The block comes from calloc or malloc, so it must go back through free, not delete.
void FrameBuffer::FreeFrames::operator()(Frames *frames) const { std::free(frames); }

FrameBuffer::FrameBuffer() : frames_(static_cast<Frames *>(FramesBlock(sizeof(Frames), true))) {}

// The block starts uninitialised because the assignment below fills every frame at once.
FrameBuffer::FrameBuffer(const FrameBuffer &other)
    : frames_(static_cast<Frames *>(FramesBlock(sizeof(Frames), false))) {
    *frames_ = *other.frames_;
}

// Copies into the block already held, so nothing is allocated and pointers into this buffer stay
// valid.
FrameBuffer &FrameBuffer::operator=(const FrameBuffer &other) {
    *frames_ = *other.frames_;
    return *this;
}

FrameBuffer::~FrameBuffer() = default;

FrameRecord &FrameBuffer::Frame(int frame) {
    assert(frame >= 1 && frame <= FrameCount);
    return (*frames_)[static_cast<std::size_t>(frame - 1)];
}

const FrameRecord &FrameBuffer::Frame(int frame) const {
    assert(frame >= 1 && frame <= FrameCount);
    return (*frames_)[static_cast<std::size_t>(frame - 1)];
}

bool FrameBuffer::SwitchOn(int frame, int output) const {
    assert(!IsLevelOutput(output));
    return (Frame(frame).OutputBits & SwitchMask(output)) != 0;
}

void FrameBuffer::SetSwitch(int frame, int output, bool on) { scene::SetSwitch(Frame(frame), output, on); }

std::uint8_t FrameBuffer::Level(int frame, int output) const {
    assert(IsLevelOutput(output));
    const auto &record = Frame(frame);
    return output == 3 ? record.Out3Level : record.Out4Level;
}

void FrameBuffer::SetLevel(int frame, int output, std::uint8_t level) { scene::SetLevel(Frame(frame), output, level); }

bool FrameBuffer::IsMarked(int frame) const { return (Frame(frame).OutputBits & EndOfSceneBits) == EndOfSceneBits; }

// Runs from frame 30 to 43679, so a mark in frames 1 to 29 or 43680 to 43690 is not found.
int FrameBuffer::FirstMarkedSecond() const {
    for (int frame = FrameOf(1, 1); frame <= LastFrameInASecond; ++frame)
        if (IsMarked(frame))
            return SecondOf(frame);
    return 0;
}

void FrameBuffer::MarkEndOfScene(int second, int slot) {
    // Every frame, not just the seconds: a loaded file may carry marks, or
    // single stray mark bits, anywhere.
    for (auto &record : *frames_)
        record.OutputBits = static_cast<std::uint8_t>(record.OutputBits & ~EndOfSceneBits);
    // Set after the clearing, which would otherwise wipe it; second 3, slot 5 is frame 94.
    Frame(FrameOf(second, slot)).OutputBits |= EndOfSceneBits;
}

void FrameBuffer::Clear() { frames_->fill(FrameRecord{}); }

std::span<std::uint8_t, BufferBytes> FrameBuffer::Bytes() {
    return std::span<std::uint8_t, BufferBytes>(reinterpret_cast<std::uint8_t *>(frames_->data()), BufferBytes);
}

std::span<const std::uint8_t, BufferBytes> FrameBuffer::Bytes() const {
    return std::span<const std::uint8_t, BufferBytes>(reinterpret_cast<const std::uint8_t *>(frames_->data()),
                                                      BufferBytes);
}

// Comparing raw bytes works because the records are packed without padding; a differing stray bit
// makes two scenes unequal.
bool operator==(const FrameBuffer &a, const FrameBuffer &b) {
    return std::memcmp(a.frames_->data(), b.frames_->data(), BufferBytes) == 0;
}

} // namespace scene
