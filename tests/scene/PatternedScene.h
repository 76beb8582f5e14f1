#pragma once

#include "scene/FrameBuffer.h"

#include <cstdint>

namespace scene::fixtures {

// A scene where every frame holds different bytes, end-of-scene bits and
// stray single mark bits included, so that a frame written in the wrong
// place, a bit carried or lost, or a frame touched that should not be,
// shows. Seeds give scenes that differ in every frame.
inline FrameBuffer Patterned(int seed = 0) {
    FrameBuffer scene;
    for (int frame = 1; frame <= FrameCount; ++frame)
        scene.Frame(frame) = {static_cast<std::uint8_t>(frame * 37 + 11 + seed),
                              static_cast<std::uint8_t>(frame * 13 + seed),
                              static_cast<std::uint8_t>(frame * 7 + frame / 256 + seed)};
    return scene;
}

inline bool SameFrame(const FrameRecord &a, const FrameRecord &b) {
    return a.OutputBits == b.OutputBits && a.Out3Level == b.Out3Level && a.Out4Level == b.Out4Level;
}

// A frame's outputs written over a target frame, whose end-of-scene bits stay.
inline FrameRecord OutputsOver(const FrameRecord &target, const FrameRecord &source) {
    return {static_cast<std::uint8_t>((target.OutputBits & EndOfSceneBits) | (source.OutputBits & ~EndOfSceneBits)),
            source.Out3Level, source.Out4Level};
}

} // namespace scene::fixtures
