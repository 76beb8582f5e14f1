// Reads arbitrary text as the clipboard text of seconds: it must give a
// block or nothing, never crash, hang or throw. A block it gives must come
// back through a scene: pasted at second 1, written as text and read again,
// the same seconds at the same offsets with the same outputs, the seconds
// in its gaps empty.
#include "scene/SecondsText.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

void Check(bool condition, const char *what) {
    if (!condition) {
        std::fprintf(stderr, "clipboard text broken: %s\n", what);
        std::abort();
    }
}

bool SameFrames(const scene::SecondFrames &a, const scene::SecondFrames &b) {
    return std::memcmp(a.data(), b.data(), sizeof a) == 0;
}

void CheckShape(const scene::SecondsBlock &block) {
    Check(!block.seconds.empty() && block.seconds.front().offset == 0, "a block starts at offset 0");
    for (std::size_t index = 1; index < block.seconds.size(); ++index)
        Check(block.seconds[index].offset > block.seconds[index - 1].offset, "offsets ascend");
    Check(block.Span() <= scene::LastSecond, "a block fits in a scene");
    for (const scene::SecondsBlock::Second &second : block.seconds)
        for (const scene::FrameRecord &frame : second.frames)
            Check((frame.OutputBits & scene::EndOfSceneBits) == 0, "no end-of-scene bit is read");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const auto block = scene::SecondsFromText(std::string_view(reinterpret_cast<const char *>(data), size));
    if (!block)
        return 0;
    CheckShape(*block);

    const int span = block->Span();
    scene::FrameBuffer pasted;
    scene::PasteBlock(pasted, 1, *block);
    const auto back = scene::SecondsFromText(scene::SecondsAsText(pasted, 1, span));
    Check(back.has_value(), "the text written is read");
    Check(back->Span() == span && int(back->seconds.size()) == span, "every second of the span comes back");
    std::size_t given = 0;
    for (const scene::SecondsBlock::Second &second : back->seconds) {
        const bool inBlock = given < block->seconds.size() && block->seconds[given].offset == second.offset;
        Check(SameFrames(second.frames, inBlock ? block->seconds[given].frames : scene::SecondFrames{}),
              inBlock ? "a second comes back with its outputs" : "a second in a gap comes back empty");
        given += inBlock ? 1 : 0;
    }
    Check(given == block->seconds.size(), "every second of the block comes back");
    return 0;
}
