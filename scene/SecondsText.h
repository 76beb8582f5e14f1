#pragma once

#include "scene/FrameBuffer.h"
#include "scene/SecondEdits.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scene {

// Seconds on the clipboard as text spreadsheets take as cells, and pasted
// back from it. Only the eight outputs travel: the end-of-scene bits stay
// with the frames they are on.

// A stretch of seconds as the clipboard carries it: each second present, by
// its distance from the lowest one, in ascending order.
struct SecondsBlock {
    struct Second {
        int offset = 0; // 0 for the lowest second
        SecondFrames frames{};
    };
    std::vector<Second> seconds;
    // From the lowest second through the highest: 1 for a single second.
    int Span() const;
};

// Seconds first to last (1 <= first <= last <= LastSecond, else
// std::out_of_range) as tab-separated text ending in one line end. A single
// second is the header "slot out1 ... out8" and a line per slot; more than
// one have a "second" column first, numbered as in the scene. Switches are
// 0 or 1, levels 0 to 255.
std::string SecondsAsText(const FrameBuffer &scene, int first, int last);

// The block in such text, as a spreadsheet or another program may have
// changed it, or in a scene's CSV export holding whole seconds; nothing
// when the text is anything else.
// - Cells are read as the scene's text reads them (CsvCells.h): tabs,
//   semicolons or commas between them as the first line shows, quoted as
//   CSV quotes them, spaces around them ignored, lines ended by LF or CRLF,
//   a final line end or none; blank lines at the end.
// - A header names the columns slot and out1 to out8, and may name second,
//   in any order among other columns, which are ignored; without a header
//   the nine columns come in that order and there is no second column.
// - Without a second column the lines are the 30 slots of one second.
//   With one, each second named holds its 30 slots, in any order; a line
//   whose second is empty is a frame outside any second and is skipped.
// - An empty output cell is 0. Switches are 0 or 1, levels 0 to 255.
std::optional<SecondsBlock> SecondsFromText(std::string_view text);

// Writes the outputs of the block from second at on (its second of offset k
// to at + k), end-of-scene bits kept, seconds in the gaps left alone.
// Throws std::out_of_range (changing nothing) when at is outside
// 1..LastSecond or at + Span() - 1 > LastSecond.
void PasteBlock(FrameBuffer &scene, int at, const SecondsBlock &block);

// Writes the block again and again from first, one span after the other,
// through last; the last copy is cut where the range ends (seconds past last
// never change). Throws std::out_of_range when not
// 1 <= first <= last <= LastSecond.
void PasteBlockRepeatedly(FrameBuffer &scene, int first, int last, const SecondsBlock &block);

// Both pastes throw std::invalid_argument, changing nothing, for a block
// whose offsets do not ascend from 0 within LastSecond seconds, which
// SecondsFromText never gives. An empty block writes nothing.

} // namespace scene
