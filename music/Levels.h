#pragma once

#include "scene/FrameBuffer.h"

namespace music {

class Song;

// Follows a song's loudness with the level of output 3 or 4: each frame of
// the seconds gets lowest + round(loudness x (highest - lowest) / 127),
// halves away from zero, so a silent frame (and every frame past the song's
// end) gets lowest and the loudest gets highest; highest below lowest turns
// the ramp over. Levels run from 0 to 127. Bad arguments throw
// std::out_of_range and change nothing.
void LevelsFromSong(scene::FrameBuffer &scene, const Song &song, int output, scene::SecondSpan seconds, int lowest,
                    int highest);

} // namespace music
