#pragma once

#include "scene/FrameBuffer.h"

#include <array>

namespace scene {

// Edits of whole seconds and fades, shared by the window's Edit menu and
// scenetool. Seconds run from 1 to LastSecond; an argument outside its range
// throws std::out_of_range and changes nothing. The frames that belong to no
// second never move and never change.

// The frames of one second, slot 1 first.
using SecondFrames = std::array<FrameRecord, SlotsPerSecond>;

SecondFrames FramesOfSecond(const FrameBuffer &scene, int second);

// Copy, paste and clear touch the eight outputs only: every frame they
// write keeps its own end-of-scene bits.

// Writes the outputs of source into every second from first through last.
void PasteOutputs(FrameBuffer &scene, int first, int last, const SecondFrames &source);
// Copies the outputs of seconds first to last, as they were before the
// call, onto to and the seconds right after it, times times in all.
void CopySeconds(FrameBuffer &scene, int first, int last, int to, int times = 1);
void ClearSeconds(FrameBuffer &scene, int first, int last);

// Insert and delete move whole frames, their end-of-scene bits included.

// count empty seconds at at; what was there and after moves later, and the
// last count seconds drop off the end.
void InsertSeconds(FrameBuffer &scene, int at, int count = 1);
// Removes count seconds from at; the later ones move earlier, and the last
// count seconds become empty.
void DeleteSeconds(FrameBuffer &scene, int at, int count = 1);

inline constexpr int HighestFadeLevel = 127;

// One end of a fade: the level a frame of a second gets.
struct FadeEnd {
    int second = 1;
    int slot = 1;
    int level = 0;
};

// Sets the levels of output 3 or 4 along a straight line between two frames,
// in either order: each end gets its level, every frame between the level
// on the line rounded to the nearest integer, halves away from zero. A fade
// of one frame gives it the level of to. Levels run from 0 to HighestFadeLevel.
void Fade(FrameBuffer &scene, int output, FadeEnd from, FadeEnd to);

} // namespace scene
