// An independent reference model of the editor, written from its described
// behaviour in bytes and colours rather than from the product's code: the
// scene, the visible second's spots as the grid shows them, the selection,
// the file, the timing marks and a history of its own. The session's model
// test and the window's drive the same random actions through it, so that
// each compares what it tests with one statement of what the editor must do.
// Plain C++: no Qt, no scene library.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace editormodel {

using Bytes = std::vector<std::uint8_t>;

constexpr int Rows = 8;
constexpr int Slots = 30;
constexpr int LastSecond = 1455;
constexpr std::size_t ImageBytes = 131070;
// A saved file: the frames and two filler bytes.
constexpr std::size_t FileBytes = 131072;

inline int Uniform(std::mt19937 &random, int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
}

enum class Colour { White, Blue, Yellow, Other };

// A spot as the grid shows it; on a switch row only the colour counts.
struct Spot {
    Colour colour = Colour::White;
    int tag = 0;
    std::string caption;
    std::string hint;
    bool operator==(const Spot &) const = default;
};

inline bool IsLevelRow(int row) { return row == 3 || row == 4; }

// Seconds first to last, as the Edit commands take them.
struct Seconds {
    int first = 1;
    int last = 1;
    int Count() const { return last - first + 1; }
    bool operator==(const Seconds &) const = default;
};

// Seconds on the clipboard: the outputs of each second present (3 bytes a
// slot, end-of-scene bits ignored) by its distance from the lowest.
struct CopiedSeconds {
    std::vector<std::pair<int, Bytes>> seconds;
    int Span() const { return seconds.back().first + 1; }
};

// The switch bit of each row in a frame's first byte; rows 3 and 4 have a
// level byte instead (the second and third byte of the frame).
inline std::uint8_t BitOf(int row) {
    static constexpr std::array<std::uint8_t, 9> bits{0, 0x01, 0x02, 0, 0, 0x10, 0x20, 0x40, 0x80};
    return bits[std::size_t(row)];
}

inline std::string Joined(const std::vector<std::string> &parts, const std::string &separator) {
    std::string joined;
    for (std::size_t part = 0; part < parts.size(); ++part)
        joined += (part ? separator : std::string()) + parts[part];
    return joined;
}

// What the editor must show and store.
class Model {
public:
    Bytes frames = Bytes(ImageBytes, 0);
    int second = 1;
    // Where the selection was begun; it runs from here to the visible second.
    int anchor = 1;
    Spot grid[Rows + 1][Slots + 1];
    std::string fileName;
    std::string status;

    static int FrameOf(int second, int slot) { return 30 * second + slot - 1; }
    static bool IsFrameOfASecond(std::int64_t frame) {
        return frame >= FrameOf(1, 1) && frame <= FrameOf(LastSecond, Slots);
    }
    std::uint8_t &ByteOf(int frame, int index) { return frames[std::size_t(3 * (frame - 1) + index)]; }
    bool Marked(int frame) { return (ByteOf(frame, 0) & 0x0C) == 0x0C; }

    void Show() {
        for (int slot = 1; slot <= Slots; ++slot) {
            const int frame = FrameOf(second, slot);
            for (int row = 1; row <= Rows; ++row) {
                Spot &spot = grid[row][slot];
                if (IsLevelRow(row)) {
                    const int level = ByteOf(frame, row - 2);
                    const std::string text = level ? std::to_string(level) : std::string();
                    spot = {level ? Colour::Yellow : Colour::White, level, text, text};
                } else {
                    spot.colour = ByteOf(frame, 0) & BitOf(row) ? Colour::Blue : Colour::White;
                }
            }
        }
    }
    void Store() { StoreInto(frames); }
    // The visible second's spots stored into a scene's bytes.
    void StoreInto(Bytes &scene) const {
        for (int slot = 1; slot <= Slots; ++slot) {
            const auto byteOf = [&](int index) -> std::uint8_t & {
                return scene[std::size_t(3 * (FrameOf(second, slot) - 1) + index)];
            };
            for (int row = 1; row <= Rows; ++row) {
                const Spot &spot = grid[row][slot];
                if (IsLevelRow(row))
                    byteOf(row - 2) = spot.colour == Colour::Yellow ? std::uint8_t(spot.tag & 0xFF) : 0;
                else if (spot.colour == Colour::Blue)
                    byteOf(0) |= BitOf(row);
                else
                    byteOf(0) &= std::uint8_t(~BitOf(row));
            }
        }
    }
    void Toggle(int row, int slot) {
        Spot &spot = grid[row][slot];
        spot.colour = spot.colour == Colour::Blue ? Colour::White : Colour::Blue;
    }
    // A move with the left button held: a switch spot turns on, a level spot
    // turns blue, keeping its level's caption, and stores 0.
    void DraggedOver(int row, int slot) { grid[row][slot].colour = Colour::Blue; }
    // Shift+arrow is the keyboard's move with the left button held, which
    // switches on the spot it moves onto. A level spot is left alone, so
    // that no level is lost.
    void SwitchOn(int row, int slot) {
        if (!IsLevelRow(row))
            grid[row][slot].colour = Colour::Blue;
    }
    // The level the brightness dialog opens on: the slider's highest at most.
    int OpeningLevel(int row, int slot) const { return std::min(grid[row][slot].tag, 127); }
    // The brightness dialog closed; accepted holds the slider's value if it was accepted.
    void LevelChosen(int row, int slot, std::optional<int> accepted) {
        Spot &spot = grid[row][slot];
        if (accepted)
            spot.tag = *accepted;
        spot.hint = std::to_string(spot.tag);
        spot.colour = spot.tag > 0 ? Colour::Yellow : Colour::White;
        spot.caption = spot.tag > 0 ? spot.hint : std::string();
    }
    void SetRow(int row, bool selected) {
        for (int slot = 1; slot <= Slots; ++slot) {
            Spot &spot = grid[row][slot];
            if (!IsLevelRow(row)) {
                spot.colour = selected ? Colour::Blue : Colour::White;
                continue;
            }
            const std::string text = selected ? "127" : "";
            spot = {selected ? Colour::Yellow : Colour::White, selected ? 127 : 0, text, text};
        }
    }
    Seconds Selection() const { return {std::min(anchor, second), std::max(anchor, second)}; }
    struct Selected {
        int anchor;
        int visible;
        bool operator==(const Selected &) const = default;
    };
    Selected Chosen() const { return {anchor, second}; }
    void Step(int delta) {
        Store();
        second += delta;
        if (second > LastSecond)
            second = 1;
        if (second < 1)
            second = 1;
        anchor = second;
        Show();
    }
    // A move with Shift: the anchor stays.
    void Stretch(int target) {
        Store();
        second = target;
        Show();
    }
    void Select(Selected chosen) {
        Store();
        anchor = chosen.anchor;
        second = chosen.visible;
        Show();
    }
    void MarkEnd(int slot) {
        Store();
        for (int frame = 1; frame <= int(ImageBytes / 3); ++frame)
            ByteOf(frame, 0) &= std::uint8_t(~0x0C);
        ByteOf(FrameOf(second, slot), 0) |= 0x0C;
        Show();
    }
    void Loaded(const Bytes &file, const std::string &path) {
        frames.assign(ImageBytes, 0);
        std::copy_n(file.begin(), std::min(file.size(), ImageBytes), frames.begin());
        second = anchor = 1;
        Show();
        fileName = status = path;
    }
    void Cleared() {
        frames.assign(ImageBytes, 0);
        second = anchor = 1;
        Show();
        fileName.clear();
        status.clear();
    }
    // The model's own history: each step the bytes it changed, the second it
    // shows, for New and Load the file before and after it, and for the Edit
    // commands the selection before and after it.
    struct File {
        std::string name;
        std::string status;
        bool operator==(const File &) const = default;
    };
    struct Change {
        std::uint32_t index;
        std::uint8_t before;
        std::uint8_t after;
    };
    struct HistoryStep {
        std::string name;
        std::vector<Change> changes;
        int second;
        std::optional<File> fileBefore;
        std::optional<File> fileAfter;
        std::optional<Selected> selectionBefore;
        std::optional<Selected> selectionAfter;
    };
    std::vector<HistoryStep> history;
    std::size_t done = 0; // steps not undone

    File CurrentFile() const { return {fileName, status}; }
    // Records what an action did since before, with the visible second stored.
    void Record(const std::string &name, const Bytes &before, int shownSecond, std::optional<File> fileBefore = {},
                std::optional<Selected> selectionBefore = {}, std::optional<Selected> selectionAfter = {}) {
        Store();
        HistoryStep step{name, {}, shownSecond, fileBefore, {}, selectionBefore, selectionAfter};
        if (fileBefore)
            step.fileAfter = CurrentFile();
        for (std::size_t i = 0; i < frames.size(); ++i)
            if (frames[i] != before[i])
                step.changes.push_back({std::uint32_t(i), before[i], frames[i]});
        if (step.changes.empty() && step.fileBefore == step.fileAfter)
            return;
        history.resize(done);
        history.push_back(std::move(step));
        if (history.size() > 1000)
            history.erase(history.begin());
        done = history.size();
    }
    void Undo() {
        Store();
        if (done == 0)
            return;
        const HistoryStep &step = history[--done];
        for (const Change &change : step.changes)
            frames[change.index] = change.before;
        Revisit(step.selectionBefore.value_or(Selected{step.second, step.second}), step.fileBefore);
    }
    void Redo() {
        Store();
        if (done == history.size())
            return;
        const HistoryStep &step = history[done++];
        for (const Change &change : step.changes)
            frames[change.index] = change.after;
        Revisit(step.selectionAfter.value_or(Selected{step.second, step.second}), step.fileAfter);
    }
    // Any step but an Edit command's leaves the second it shows alone selected.
    void Revisit(Selected shown, const std::optional<File> &file) {
        second = shown.visible;
        anchor = shown.anchor;
        Show();
        if (file) {
            fileName = file->name;
            status = file->status;
        }
    }
    // Saved under another name: the nearest steps with a file on either side
    // of the present meet the scene as it stands now.
    void SavedAs() {
        for (std::size_t index = done; index > 0; --index)
            if (history[index - 1].fileAfter) {
                history[index - 1].fileAfter = CurrentFile();
                break;
            }
        for (std::size_t index = done; index < history.size(); ++index)
            if (history[index].fileBefore) {
                history[index].fileBefore = CurrentFile();
                break;
            }
    }
    void GoTo(int target) {
        Store();
        second = anchor = target;
        Show();
    }
    // The scene as Save would write it, with the visible second stored.
    Bytes AsStored() const {
        Bytes stored = frames;
        StoreInto(stored);
        return stored;
    }
    // The seconds the overview shows, 1 to this: the last second with any
    // byte set, the last selected one (the visible one among them) or the
    // last marked one, whichever is latest, rounded up to whole minutes, at
    // least one, at most the last second.
    int OverviewSpan() const {
        const Bytes scene = AsStored();
        int last = 0;
        for (int frame = FrameOf(1, 1); frame <= FrameOf(LastSecond, Slots); ++frame)
            if (scene[std::size_t(3 * (frame - 1))] || scene[std::size_t(3 * (frame - 1) + 1)] ||
                scene[std::size_t(3 * (frame - 1) + 2)])
                last = frame / 30;
        last = std::max(last, Selection().last);
        if (!markedFrames.empty())
            last = std::max(last, markedFrames.back() / 30);
        return std::min(std::max(1, (last + 59) / 60) * 60, LastSecond);
    }
    // The Edit commands on seconds.
    static constexpr std::uint8_t MarkBits = 0x0C;
    void PasteOutputs(int target, const Bytes &source) {
        for (int slot = 1; slot <= Slots; ++slot) {
            const std::size_t at = std::size_t(3 * (FrameOf(target, slot) - 1));
            const std::size_t from = std::size_t(3 * (slot - 1));
            frames[at] = std::uint8_t((frames[at] & MarkBits) | (source[from] & ~MarkBits));
            frames[at + 1] = source[from + 1];
            frames[at + 2] = source[from + 2];
        }
    }
    Bytes SecondBytes(int of) const {
        const auto start = frames.begin() + 3 * (FrameOf(of, 1) - 1);
        return Bytes(start, start + 3 * Slots);
    }
    void ClearSeconds(Seconds seconds) {
        for (int target = seconds.first; target <= seconds.last; ++target)
            PasteOutputs(target, Bytes(3 * Slots, 0));
    }
    void InsertSeconds(Seconds seconds) {
        for (int target = LastSecond; target >= seconds.first + seconds.Count(); --target)
            SetSecondBytes(target, SecondBytes(target - seconds.Count()));
        for (int target = seconds.first; target <= seconds.last; ++target)
            SetSecondBytes(target, Bytes(3 * Slots, 0));
    }
    void DeleteSeconds(Seconds seconds) {
        for (int target = seconds.first; target <= LastSecond - seconds.Count(); ++target)
            SetSecondBytes(target, SecondBytes(target + seconds.Count()));
        for (int target = LastSecond - seconds.Count() + 1; target <= LastSecond; ++target)
            SetSecondBytes(target, Bytes(3 * Slots, 0));
    }
    void PasteCopied(int at, const CopiedSeconds &copied) {
        for (const auto &[offset, bytes] : copied.seconds)
            PasteOutputs(at + offset, bytes);
    }
    // Copies end to end from first, the last one cut after last.
    void PasteCopiedRepeatedly(int first, int last, const CopiedSeconds &copied) {
        for (int start = first; start <= last; start += copied.Span())
            for (const auto &[offset, bytes] : copied.seconds)
                if (start + offset <= last)
                    PasteOutputs(start + offset, bytes);
    }
    // An Edit command: edit changes the stored scene, which is one step
    // that leaves the selection after, by default the one before.
    void EditSeconds(const std::string &name, const std::function<void()> &edit, std::optional<Selected> after = {}) {
        Store();
        const Bytes before = frames;
        const Selected selectionBefore = Chosen();
        edit();
        const Selected selectionAfter = after.value_or(selectionBefore);
        anchor = selectionAfter.anchor;
        second = selectionAfter.visible;
        Show();
        Record(name, before, selectionBefore.visible, std::nullopt, selectionBefore, selectionAfter);
    }
    // Timing marks: the frame of each imported mark in the order read, and
    // of them the frames that fall on a second, each once, in order. They
    // belong to the music: no step, never saved.
    std::vector<std::int64_t> markFrames;
    std::vector<int> markedFrames;
    void MarksRead(std::vector<std::int64_t> read) {
        markFrames = std::move(read);
        IndexMarks();
    }
    // Every mark moved, into the seconds or out of them.
    void MarksShifted(std::int64_t by) {
        for (std::int64_t &frame : markFrames)
            frame += by;
        IndexMarks();
    }
    void IndexMarks() {
        markedFrames.clear();
        for (const std::int64_t frame : markFrames)
            if (IsFrameOfASecond(frame))
                markedFrames.push_back(int(frame));
        std::sort(markedFrames.begin(), markedFrames.end());
        markedFrames.erase(std::unique(markedFrames.begin(), markedFrames.end()), markedFrames.end());
    }
    std::size_t MarksOutside() const {
        return std::size_t(std::count_if(markFrames.begin(), markFrames.end(),
                                         [](std::int64_t frame) { return !IsFrameOfASecond(frame); }));
    }
    bool MarksInSeconds(int from, int to) const {
        return std::any_of(markedFrames.begin(), markedFrames.end(),
                           [&](int frame) { return frame >= FrameOf(from, 1) && frame <= FrameOf(to, Slots); });
    }
    // The second of the first mark after the visible second, or before it; 0 for none.
    int MarkedSecondAfter() const {
        for (const int frame : markedFrames)
            if (frame / 30 > second)
                return frame / 30;
        return 0;
    }
    int MarkedSecondBefore() const {
        for (auto frame = markedFrames.rbegin(); frame != markedFrames.rend(); ++frame)
            if (*frame / 30 < second)
                return *frame / 30;
        return 0;
    }
    // Every every-th mark of seconds from to to, from the first: the next
    // output of the list on for that many frames, within the seconds.
    void Pulse(const std::vector<int> &outputs, int length, int level, int every, int from, int to) {
        std::vector<int> within;
        for (const int frame : markedFrames)
            if (frame >= FrameOf(from, 1) && frame <= FrameOf(to, Slots))
                within.push_back(frame);
        std::size_t taken = 0;
        for (std::size_t index = 0; index < within.size(); index += std::size_t(every), ++taken) {
            const int output = outputs[taken % outputs.size()];
            for (int frame = within[index]; frame < within[index] + length && frame <= FrameOf(to, Slots); ++frame)
                if (IsLevelRow(output))
                    ByteOf(frame, output - 2) = std::uint8_t(level);
                else
                    ByteOf(frame, 0) |= BitOf(output);
        }
    }

    void SetSecondBytes(int target, const Bytes &bytes) {
        std::copy(bytes.begin(), bytes.end(), frames.begin() + 3 * (FrameOf(target, 1) - 1));
    }
    void Fade(int output, int fromFrame, int fromLevel, int toFrame, int toLevel) {
        if (fromFrame > toFrame) {
            std::swap(fromFrame, toFrame);
            std::swap(fromLevel, toLevel);
        }
        for (int frame = fromFrame; frame <= toFrame; ++frame) {
            const double exact = fromFrame == toFrame ? toLevel
                                                      : fromLevel + double(toLevel - fromLevel) * (frame - fromFrame) /
                                                                        (toFrame - fromFrame);
            ByteOf(frame, output - 2) = std::uint8_t(std::floor(exact + 0.5 + 1e-9));
        }
    }
    // The selected seconds as text, as Copy must put them on the clipboard:
    // several are numbered in a column of their own.
    std::string SecondsText(Seconds seconds) {
        const bool numbered = seconds.Count() > 1;
        std::string text = numbered ? "second\t" : "";
        text += "slot\tout1\tout2\tout3\tout4\tout5\tout6\tout7\tout8\n";
        for (int of = seconds.first; of <= seconds.last; ++of)
            for (int slot = 1; slot <= Slots; ++slot) {
                const int frame = FrameOf(of, slot);
                if (numbered)
                    text += std::to_string(of) + '\t';
                text += std::to_string(slot);
                for (int row = 1; row <= Rows; ++row)
                    text += '\t' + std::to_string(IsLevelRow(row) ? ByteOf(frame, row - 2)
                                                                  : (ByteOf(frame, 0) & BitOf(row) ? 1 : 0));
                text += '\n';
            }
        return text;
    }
    CopiedSeconds Copied(Seconds seconds) const {
        CopiedSeconds copied;
        for (int of = seconds.first; of <= seconds.last; ++of)
            copied.seconds.emplace_back(of - seconds.first, SecondBytes(of));
        return copied;
    }
    // The selection as the Edit commands' names give it.
    std::string SelectionName() const {
        const Seconds selected = Selection();
        return selected.Count() == 1
                   ? "Second"
                   : "Seconds " + std::to_string(selected.first) + "-" + std::to_string(selected.last);
    }
    // The steps of the Edit commands on the selection, as Undo names them.
    std::string CutStep() const { return "Cut " + SelectionName(); }
    std::string ClearStep() const { return "Clear " + SelectionName(); }
    std::string DeleteStep() const { return "Delete " + SelectionName(); }
    std::string InsertStep() const {
        return Selection().Count() == 1 ? "Insert Second"
                                        : "Insert " + std::to_string(Selection().Count()) + " Seconds";
    }
    // A paste names the seconds it writes, which the selection may not.
    std::string PasteStep(int span) const {
        const int first = Selection().first;
        return span == 1 ? "Paste Second"
                         : "Paste Seconds " + std::to_string(first) + "-" + std::to_string(first + span - 1);
    }

    int FirstMarkedSecond() {
        for (int frame = FrameOf(1, 1); frame <= FrameOf(LastSecond, Slots); ++frame)
            if (Marked(frame))
                return frame / 30;
        return 0;
    }
    // The names of the steps Undo and Redo would take; empty for none.
    std::string UndoName() const { return done ? history[done - 1].name : std::string(); }
    std::string RedoName() const { return done < history.size() ? history[done].name : std::string(); }

    Bytes SavedImage() const {
        Bytes image = frames;
        image.resize(FileBytes, 0);
        return image;
    }
};

// Text another program puts on the clipboard: mostly seconds in one of the
// forms people's tools write, sometimes anything else; with the seconds a
// paste must take from it, if any.
struct ClipboardText {
    std::string text;
    std::optional<CopiedSeconds> seconds;
};

inline ClipboardText RandomClipboardText(std::mt19937 &random) {
    const auto uniform = [&random](int low, int high) { return Uniform(random, low, high); };
    const int form = uniform(0, 9);
    if (form < 2)
        return {uniform(0, 1) ? "Lights up on the chorus" : "", std::nullopt};
    static const std::array<std::string, 3> separators{"\t", ",", ";"};
    const std::string separator = separators[std::size_t(uniform(0, 2))];
    const std::string lineEnd = uniform(0, 1) ? "\r\n" : "\n";
    const std::vector<std::string> names{"slot", "out1", "out2", "out3", "out4", "out5", "out6", "out7", "out8"};
    // The cells of a slot, and its outputs as the paste must take them.
    const auto slotCells = [&](int slot, Bytes &second) {
        std::vector<std::string> cells{std::to_string(slot)};
        for (int row = 1; row <= Rows; ++row) {
            const int value = IsLevelRow(row) ? (uniform(0, 1) ? uniform(0, 255) : 0) : uniform(0, 1);
            // Some programs leave a 0 out.
            cells.push_back(value == 0 && form >= 8 && uniform(0, 3) == 0 ? std::string() : std::to_string(value));
            if (IsLevelRow(row))
                second[std::size_t(3 * (slot - 1) + row - 2)] = std::uint8_t(value);
            else if (value)
                second[std::size_t(3 * (slot - 1))] |= BitOf(row);
        }
        return cells;
    };
    CopiedSeconds block;
    std::vector<std::string> lines;
    if (form < 6) {
        // One second, without a column of seconds.
        Bytes second(3 * Slots, 0);
        if (uniform(0, 1))
            lines.push_back(Joined(names, separator));
        for (int slot = 1; slot <= Slots; ++slot)
            lines.push_back(Joined(slotCells(slot, second), separator));
        block.seconds.emplace_back(0, second);
    } else {
        // Seconds numbered as in some scene, perhaps with gaps (4, 5 and
        // 7), in any order, the column of seconds first or last.
        const int span = uniform(0, 3) == 0 ? uniform(1, uniform(0, 2) == 0 ? 400 : 120) : uniform(1, 6);
        const int lowest = uniform(0, 2) == 0 ? 1 : uniform(1, LastSecond - span + 1);
        const bool secondsLast = uniform(0, 2) == 0;
        std::vector<std::string> header = names;
        if (secondsLast)
            header.push_back("second");
        else
            header.insert(header.begin(), "second");
        lines.push_back(Joined(header, separator));
        std::vector<std::vector<std::string>> groups;
        for (int offset = 0; offset < span; ++offset) {
            if (offset != 0 && offset != span - 1 && uniform(0, 2) == 0)
                continue;
            Bytes second(3 * Slots, 0);
            std::vector<std::string> group;
            for (int slot = 1; slot <= Slots; ++slot) {
                std::vector<std::string> cells = slotCells(slot, second);
                if (secondsLast)
                    cells.push_back(std::to_string(lowest + offset));
                else
                    cells.insert(cells.begin(), std::to_string(lowest + offset));
                group.push_back(Joined(cells, separator));
            }
            if (uniform(0, 3) == 0)
                std::shuffle(group.begin(), group.end(), random);
            groups.push_back(group);
            block.seconds.emplace_back(offset, second);
        }
        if (uniform(0, 2) == 0)
            std::shuffle(groups.begin(), groups.end(), random);
        for (const std::vector<std::string> &group : groups)
            lines.insert(lines.end(), group.begin(), group.end());
        if (uniform(0, 4) == 0) {
            // A frame outside any second, as a scene's export lists it: skipped.
            Bytes ignored(3 * Slots, 0);
            std::vector<std::string> cells = slotCells(uniform(1, Slots), ignored);
            if (secondsLast)
                cells.push_back(std::string());
            else
                cells.insert(cells.begin(), std::string());
            lines.insert(lines.begin() + uniform(1, int(lines.size())), Joined(cells, separator));
        }
    }
    return {Joined(lines, lineEnd) + (uniform(0, 1) ? lineEnd : std::string()), block};
}

// A label file as an audio editor writes it, some marks near a second and
// one in five far away, perhaps outside the seconds; with the frame of each
// mark in the file's order. A time in hundredths of a second falls on
// frame (30 x hundredths + 50) / 100 + 1.
struct LabelFile {
    std::string text;
    std::vector<std::int64_t> frames;
};

inline LabelFile RandomLabelFile(std::mt19937 &random, int nearSecond) {
    LabelFile file;
    for (int mark = Uniform(random, 1, 30); mark > 0; --mark) {
        const int hundredths = Uniform(random, 0, 4) == 0
                                   ? Uniform(random, 0, 146000)
                                   : std::max(0, nearSecond * 100 + Uniform(random, -6000, 6000));
        const std::string fraction = std::to_string(100 + hundredths % 100).substr(1);
        const std::string time = std::to_string(hundredths / 100) + '.' + fraction;
        file.text += Uniform(random, 0, 1) ? time + '\t' + time + "\tBeat\n" : time + '\n';
        file.frames.push_back((30 * hundredths + 50) / 100 + 1);
    }
    return file;
}

// A file another tool wrote: any length, any bytes.
inline Bytes RandomFileBytes(std::mt19937 &random) {
    Bytes bytes(std::size_t(Uniform(random, 0, 140000)));
    for (auto &byte : bytes)
        byte = std::uint8_t(Uniform(random, 0, 255));
    return bytes;
}

} // namespace editormodel
