#pragma once

#include "scene/FrameBuffer.h"

#include <iosfwd>

namespace scene {

// Draws seconds fromSecond to toSecond (1 to LastSecond, in order) of a
// scene as an SVG picture: time across, outputs 1 to 8 down, switches as blue
// bars, levels as shades of yellow, the end-of-scene mark as a red line and
// every second labelled.
void RenderSvg(const FrameBuffer &scene, int fromSecond, int toSecond, std::ostream &out);

} // namespace scene
