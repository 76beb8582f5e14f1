#pragma once

#include "FrameBuffer.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace scene {

// What a scene holds, at a glance.
struct OutputSummary {
    int framesOn = 0;     // frames with the switch on, or with a level above 0
    int highestLevel = 0; // outputs 3 and 4 only
};

struct SceneSummary {
    std::vector<int> markedFrames;
    int lastSecondInUse = 0; // the last second with any byte set; 0 if none is
    std::array<OutputSummary, OutputCount> outputs{};
    // Frames that belong to no second and hold anything: 1 to 29, and the
    // frames after the last second.
    std::vector<int> framesOutsideSecondsInUse;
};

SceneSummary Summarize(const FrameBuffer &scene);

// Bytes as people read them in a dump: "0c 40 00".
std::string HexBytes(std::span<const std::uint8_t> bytes);

// Where a frame lies, for people, as second:slot: "frame 94 (3:05)" is slot
// 5 of second 3; or "frame 7 (outside any second)".
std::string DescribeFrame(int frame);

// How two scenes differ, grouped by second and output, one line each:
// "second 12, output 3: slots 4-9 level 64 -> 0". Empty when they are equal.
std::vector<std::string> DescribeDifferences(const FrameBuffer &before, const FrameBuffer &after);

} // namespace scene
