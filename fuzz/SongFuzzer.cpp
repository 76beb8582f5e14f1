// Reads arbitrary bytes as a song: it must give a song or a SongError, never
// crash, hang or throw anything else, and what it gives must keep the
// bounds a Song promises.
#include "music/Song.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

void Check(bool condition, const char *what) {
    if (!condition) {
        std::fprintf(stderr, "song broken: %s\n", what);
        std::abort();
    }
}

void CheckTimes(const std::vector<double> &times, const char *what) {
    Check(std::is_sorted(times.begin(), times.end()), what);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    try {
        const music::Song song = music::ReadSongBytes(data, size, "fuzz");
        Check(song.LastFrame() >= 0 && song.LastFrame() <= scene::FrameCount, "the last frame");
        Check(song.LastSecond() >= 1 && song.LastSecond() <= scene::LastSecond, "the last second");
        for (int frame = 0; frame <= song.LastFrame() + 1; ++frame)
            Check(song.Loudness(frame) <= music::LoudestFrame, "a frame's loudness");
        CheckTimes(song.Beats(), "beats in order");
        std::size_t fewer = 0;
        for (const int sensitivity : {music::LowestSensitivity, music::DefaultSensitivity, music::HighestSensitivity}) {
            const std::vector<double> onsets = song.Onsets(sensitivity, music::ShortestGapFrames);
            CheckTimes(onsets, "onsets in order");
            Check(onsets.size() >= fewer, "a higher sensitivity finds fewer onsets");
            fewer = onsets.size();
        }
        Check(music::MarksAt(song.Beats(), "Beat").size() == song.Beats().size(), "a mark for each beat");
    } catch (const music::SongError &) {
    }
    return 0;
}
