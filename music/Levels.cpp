#include "music/Levels.h"

#include "music/Song.h"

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
    const int last = scene::FrameOf(seconds.last, scene::SlotsPerSecond);
    for (int frame = scene::FrameOf(seconds.first, 1); frame <= last; ++frame) {
        const int level = lowest + RoundedQuotient(song.Loudness(frame) * (highest - lowest), LoudestFrame);
        scene.SetLevel(frame, output, std::uint8_t(level));
    }
}

} // namespace music
