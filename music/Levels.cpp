#include "music/Levels.h"

#include "music/Song.h"

#include <array>
#include <stdexcept>
#include <string>

namespace music {

namespace {

constexpr int HighestLevel = 127;

// numerator / denominator for a positive denominator, halves away from zero.
int RoundedQuotient(int numerator, int denominator) {
    return numerator >= 0 ? (2 * numerator + denominator) / (2 * denominator)
                          : -((-2 * numerator + denominator) / (2 * denominator));
}

} // namespace

void LevelsFromSong(scene::FrameBuffer &scene, const Song &song, int output, scene::SecondSpan seconds, int lowest,
                    int highest) {
    if (!scene::IsLevelOutput(output))
        throw std::out_of_range("output " + std::to_string(output) + " has no level, only outputs 3 and 4 have");
    if (seconds.first < 1 || seconds.last > scene::LastSecond || seconds.first > seconds.last)
        throw std::out_of_range("seconds " + std::to_string(seconds.first) + " to " + std::to_string(seconds.last));
    if (lowest < 0 || lowest > HighestLevel || highest < 0 || highest > HighestLevel)
        throw std::out_of_range("levels " + std::to_string(lowest) + " to " + std::to_string(highest));
    // A level for each loudness, and the frames written where they lie: a
    // division and two calls for each of the 43,650 frames of a whole scene
    // took longer than recording the step.
    std::array<std::uint8_t, LoudestFrame + 1> levels{};
    for (int loudness = 0; loudness <= LoudestFrame; ++loudness)
        levels[std::size_t(loudness)] =
            std::uint8_t(lowest + RoundedQuotient(loudness * (highest - lowest), LoudestFrame));
    const int first = scene::FrameOf(seconds.first, 1);
    const int last = scene::FrameOf(seconds.last, scene::SlotsPerSecond);
    scene::FrameRecord *const records = &scene.Frame(first);
    for (int frame = first; frame <= last; ++frame)
        scene::SetLevel(records[frame - first], output, levels[song.Loudness(frame)]);
}

} // namespace music
