/*
 * Writes a stretch of a scene to a stream as one SVG document, without changing the scene. Frame
 * numbers become x positions and output numbers become y positions, and everything drawn shares
 * these two mappings. SVG paints in document order, so the order of writing is the stacking order:
 * background, second lines, rows with their bars, then the end marks on top.
 */
#include "SceneRender.h"

#include <cassert>
#include <ostream>
#include <string>

namespace scene {

namespace {

constexpr int FrameWidth = 2;
constexpr int LabelsWidth = 70;
constexpr int RulerHeight = 22;
constexpr int RowHeight = 16;
constexpr int RowGap = 6;
constexpr int Margin = 10;

// Output 1 starts at 22 and output 2 at 44. One past the last output gives the bottom of the rows,
// which sets the picture's height.
int RowTop(int output) { return RulerHeight + (output - 1) * (RowHeight + RowGap); }

// A stretch of frames of one output in one state.
struct Run {
    int firstFrame;
    int frames;
    int value; // 1 for a switch that is on, the level for outputs 3 and 4
};

// A switch gives 0 or 1, so 0 means nothing to draw for both kinds of output.
int ValueOf(const FrameBuffer &scene, int frame, int output) {
    return IsLevelOutput(output) ? scene.Level(frame, output) : scene.SwitchOn(frame, output);
}

} // namespace

void RenderSvg(const FrameBuffer &scene, int fromSecond, int toSecond, std::ostream &out) {
    assert(fromSecond >= 1 && fromSecond <= toSecond && toSecond <= LastSecond);
    const int firstFrame = FrameOf(fromSecond, 1);
    const int lastFrame = FrameOf(toSecond, SlotsPerSecond);
    const auto xOf = [&](int frame) { return LabelsWidth + (frame - firstFrame) * FrameWidth; };
    // The frame after the last is used only as a position, the right edge of the last frame; it is
    // not read.
    const int width = xOf(lastFrame + 1) + Margin;
    const int height = RowTop(OutputCount + 1) + Margin;

    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
        << "\" viewBox=\"0 0 " << width << ' ' << height << "\" font-family=\"sans-serif\" font-size=\"11\">\n"
        << "<title>Scene, seconds " << fromSecond << " to " << toSecond << "</title>\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";

    for (int second = fromSecond; second <= toSecond; ++second) {
        const int x = xOf(FrameOf(second, 1));
        out << "<line class=\"second\" x1=\"" << x << "\" y1=\"" << RulerHeight - 6 << "\" x2=\"" << x << "\" y2=\""
            << height - Margin << "\" stroke=\"#c0c0c0\"/>\n"
            << "<text class=\"second\" x=\"" << x + 2 << "\" y=\"" << RulerHeight - 8 << "\">" << second << "</text>\n";
    }

    for (int output = 1; output <= OutputCount; ++output) {
        const int top = RowTop(output);
        out << "<text class=\"output\" x=\"" << Margin << "\" y=\"" << top + RowHeight - 4 << "\">Output " << output
            << "</text>\n"
            << "<rect class=\"row\" x=\"" << LabelsWidth << "\" y=\"" << top << "\" width=\""
            << xOf(lastFrame + 1) - LabelsWidth << "\" height=\"" << RowHeight << "\" fill=\"#f0f0f0\"/>\n";
        // One shape for each stretch of equal frames keeps the picture small.
        for (int frame = firstFrame; frame <= lastFrame;) {
            Run run{frame, 1, ValueOf(scene, frame, output)};
            // The bound is tested first, so a run ends at the picture's edge even if the state
            // goes on. Levels 64, 64, 128 make two runs, of 2 frames and 1.
            while (frame + run.frames <= lastFrame && ValueOf(scene, frame + run.frames, output) == run.value)
                ++run.frames;
            // Must come before the continue, or a stretch that is off would repeat forever.
            frame += run.frames;
            if (run.value == 0)
                continue;
            out << "<rect class=\"" << (IsLevelOutput(output) ? "level" : "on") << "\" data-output=\"" << output
                << "\" data-frame=\"" << run.firstFrame << "\" data-frames=\"" << run.frames << "\" x=\""
                << xOf(run.firstFrame) << "\" y=\"" << top << "\" width=\"" << run.frames * FrameWidth << "\" height=\""
                << RowHeight << '"';
            // Dividing by 255.0 keeps the fraction: level 64 gives about 0.25, where whole-number
            // division would give 0.
            if (IsLevelOutput(output))
                out << " data-level=\"" << run.value << "\" fill=\"#e0b000\" fill-opacity=\"" << run.value / 255.0
                    << '"';
            else
                out << " fill=\"#0000ff\"";
            out << "/>\n";
        }
    }

    for (int frame = firstFrame; frame <= lastFrame; ++frame)
        if (scene.IsMarked(frame)) {
            // Centred on the frame, so the line of width 2 covers exactly that frame.
            const int x = xOf(frame) + FrameWidth / 2;
            out << "<line class=\"end\" data-frame=\"" << frame << "\" x1=\"" << x << "\" y1=\"" << RulerHeight
                << "\" x2=\"" << x << "\" y2=\"" << height - Margin << "\" stroke=\"#ff0000\" stroke-width=\"2\"/>\n";
        }
    out << "</svg>\n";
}

} // namespace scene
