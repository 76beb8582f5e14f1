// The commands that follow the timing marks of a label file: marks lists
// them with the frames they fall on, pulse switches outputs on at them.
#include "scenetool/Arguments.h"
#include "scenetool/Commands.h"
#include "scenetool/ToolFiles.h"

#include "scene/MarkIndex.h"
#include "scene/TimingMarks.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace scenetool {

namespace {

// Far enough to move a mark from any frame of a scene to any other.
constexpr int LongestShift = scene::FrameCount;

int ShiftOption(const std::string &text) { return NumberOption("--shift", text, -LongestShift, LongestShift); }

// The scene's messages are worded as sentences for the window; after
// "scenetool: " they read as the tool's other messages do. A message that
// starts with the file's name, if one is given, keeps the name as it is.
std::string AsToolMessage(std::string message, const std::string &name = {}) {
    if (!message.empty() && message.back() == '.')
        message.pop_back();
    if (!message.empty() && (name.empty() || !message.starts_with(name)))
        message.front() = char(std::tolower(static_cast<unsigned char>(message.front())));
    return message;
}

// The marks of a label file, or of standard input, moved by shift frames.
std::vector<scene::TimingMark> ReadMarks(const std::string &path, int shift) {
    // A byte past the largest label file lets the parser refuse a larger one
    // without reading an endless input to its end.
    const Bytes text = ReadInput(path, scene::LargestLabelFile + 1).bytes;
    const std::string name = ShownName(path);
    std::vector<scene::TimingMark> marks;
    try {
        marks = scene::ParseTimingMarks({reinterpret_cast<const char *>(text.data()), text.size()}, name);
    } catch (const scene::TimingMarksError &error) {
        throw ToolError{AsToolMessage(error.what(), name)};
    }
    scene::ShiftTimingMarks(marks, shift);
    return marks;
}

std::string RightAligned(const std::string &text, std::size_t width) {
    return std::string(width - std::min(width, text.size()), ' ') + text;
}

// "second 12 slot 16", or "outside"; secondWidth aligns the seconds.
std::string PlaceText(std::int64_t frame, std::size_t secondWidth) {
    if (!scene::IsFrameOfASecond(frame))
        return "outside";
    return "second " + RightAligned(std::to_string(scene::SecondOf(int(frame))), secondWidth) + " slot " +
           RightAligned(std::to_string(scene::SlotOf(int(frame))), 2);
}

// Columns as wide as their widest entry, so that every label starts in the
// same column; a mark without a label ends its line without spaces.
void PrintMarksAsText(const scene::MarkIndex &index) {
    const std::vector<scene::TimingMark> &marks = index.Marks();
    std::size_t timeWidth = 0;
    std::size_t frameWidth = 0;
    std::size_t secondWidth = 1;
    for (const scene::TimingMark &mark : marks) {
        timeWidth = std::max(timeWidth, mark.time.size());
        frameWidth = std::max(frameWidth, std::to_string(mark.frame).size());
        if (scene::IsFrameOfASecond(mark.frame))
            secondWidth = std::max(secondWidth, std::to_string(scene::SecondOf(int(mark.frame))).size());
    }
    std::size_t placeWidth = 0;
    for (const scene::TimingMark &mark : marks)
        placeWidth = std::max(placeWidth, PlaceText(mark.frame, secondWidth).size());
    for (const scene::TimingMark &mark : marks) {
        const std::string place = PlaceText(mark.frame, secondWidth);
        std::cout << RightAligned(mark.time, timeWidth) << "  frame "
                  << RightAligned(std::to_string(mark.frame), frameWidth) << "  " << place;
        if (!mark.label.empty())
            std::cout << std::string(placeWidth - place.size() + 2, ' ') << mark.label;
        std::cout << '\n';
    }
    std::cout << Count(int(marks.size()), "timing mark") << ", " << index.OutsideCount()
              << " outside the seconds of a scene, " << Count(int(index.Frames().size()), "frame") << " marked\n";
}

void PrintMarksAsJson(const scene::MarkIndex &index) {
    nlohmann::ordered_json out;
    out["marks"] = nlohmann::ordered_json::array();
    for (const scene::TimingMark &mark : index.Marks()) {
        const bool inside = scene::IsFrameOfASecond(mark.frame);
        out["marks"].push_back(
            {{"time", mark.time},
             {"frame", mark.frame},
             {"second", inside ? nlohmann::ordered_json(scene::SecondOf(int(mark.frame))) : nlohmann::ordered_json()},
             {"slot", inside ? nlohmann::ordered_json(scene::SlotOf(int(mark.frame))) : nlohmann::ordered_json()},
             {"label", mark.label}});
    }
    out["counts"] = {{"timing_marks", index.Marks().size()},
                     {"outside", index.OutsideCount()},
                     {"frames_marked", index.Frames().size()}};
    // A label file need not be UTF-8; JSON must be, so such bytes show as U+FFFD.
    std::cout << out.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
}

struct MarksOptions {
    std::string labels;
    std::string shift = "0";
    bool json = false;
};

int ListMarks(const MarksOptions &options) {
    const int shift = ShiftOption(options.shift);
    std::vector<scene::TimingMark> marks = ReadMarks(options.labels, shift);
    // A label file is normally in time order already; marks on one frame
    // keep the order of the file.
    std::stable_sort(marks.begin(), marks.end(),
                     [](const scene::TimingMark &a, const scene::TimingMark &b) { return a.frame < b.frame; });
    const scene::MarkIndex index(std::move(marks));
    if (options.json)
        PrintMarksAsJson(index);
    else
        PrintMarksAsText(index);
    return 0;
}

struct PulseOptions : EditFiles {
    std::string labels;
    std::string shift = "0";
    std::string outputs;
    std::string frames = std::to_string(scene::PulseSettings{}.frames);
    std::string level = std::to_string(scene::PulseSettings{}.level);
    std::string every = std::to_string(scene::PulseSettings{}.every);
    std::string seconds = "1-" + std::to_string(scene::LastSecond);
};

int Pulse(const PulseOptions &options) {
    const int shift = ShiftOption(options.shift);
    scene::PulseSettings settings;
    settings.outputs = scene::PulseOutputsFromText(options.outputs);
    if (settings.outputs.empty())
        throw OptionError("--outputs", options.outputs,
                          "is not a list of outputs " + Span(1, scene::OutputCount) + ", each once");
    settings.frames = NumberOption("--frames", options.frames, 1, scene::MostPulseFrames);
    settings.level = NumberOption("--level", options.level, 1, scene::HighestPulseLevel);
    settings.every = NumberOption("--every", options.every, 1, scene::LongestPulseStride);
    const auto [first, last] = RangeOption("--seconds", options.seconds);
    settings.firstSecond = first;
    settings.lastSecond = last;
    if (options.labels == StandardStream && options.file == StandardStream)
        throw ToolError{"only one of the scene and the label file can come from standard input"};
    const scene::MarkIndex index(ReadMarks(options.labels, shift));
    const std::vector<int> &marked = index.Frames();
    const int status =
        EditScene(options, [&](scene::FrameBuffer &scene) { scene::PulseAtMarks(scene, marked, settings); });
    // The output is written all the same, so that a script's next step finds
    // it, but a shift or a range that missed every mark should not pass unseen.
    if (index.FramesInSeconds(first, last) == 0)
        std::cerr << "scenetool: " << AsToolMessage(scene::NoMarksText(first, last)) << '\n';
    return status;
}

void AddMarks(CLI::App &app, Command &chosen) {
    const auto options = std::make_shared<MarksOptions>();
    CLI::App *marks =
        AddCommand(app, "marks", "Lists the timing marks of a label file in time order, with their frames",
                   "scenetool marks labels.txt --shift -15");
    AddNotes(*marks, std::string(scene::FrameRule) +
                         "\nMarks outside seconds 1 to 1455 are listed as outside; no command uses them.");
    marks->add_option("LABELS", options->labels, "label file, a mark a line: start [end [label]]; at most 32 MiB")
        ->required();
    marks->add_option("--shift", options->shift, "frames to move every mark by, -43690 to 43690 (default 0)");
    marks->add_flag("--json", options->json, "print as JSON");
    RunWhenChosen(*marks, chosen, [options] { return ListMarks(*options); });
}

// Here --outputs names the outputs to pulse, so the file to write is -o alone.
void AddPulse(CLI::App &app, Command &chosen) {
    const auto options = std::make_shared<PulseOptions>();
    CLI::App *pulse =
        AddEdit(app, "pulse", "Switches outputs on for a few frames at the timing marks of a label file, in turn",
                "scenetool pulse show.bin --marks labels.txt --outputs 1,2,5 --every 2 -o show.bin", "-o", *options);
    AddNotes(*pulse, "Of the frames marked within --seconds, pulses at the first and then at every --every-th:\n"
                     "each pulse switches the next output of --outputs on (3 and 4: to --level) for --frames\n"
                     "frames, ending with the last of --seconds. Nothing is switched off, end-of-scene marks\n"
                     "stay, and marks outside the seconds of a scene are not used.");
    pulse->add_option("--marks", options->labels, "label file, as marks reads it")->required();
    pulse->add_option("--shift", options->shift, "frames to move every mark by, -43690 to 43690 (default 0)");
    pulse->add_option("--outputs", options->outputs, "the outputs in the order of the chase, such as 1,2,5")
        ->required();
    pulse->add_option("--frames", options->frames, "how long each pulse lasts, 1 to 30 frames (default 3)");
    pulse->add_option("--level", options->level, "the level of outputs 3 and 4, 1 to 127 (default 127)");
    pulse->add_option("--every", options->every, "pulse at every mark (1, the default) or every 2nd to 16th");
    pulse->add_option("--seconds", options->seconds, "the seconds to pulse in, S or S-E (default 1-1455)");
    RunWhenChosen(*pulse, chosen, [options] { return Pulse(*options); });
}

} // namespace

void AddTimingCommands(CLI::App &app, Command &chosen) {
    AddMarks(app, chosen);
    AddPulse(app, chosen);
}

} // namespace scenetool
