// scenetool: scene script files outside the window. Parses the command
// line, calls the scene library, prints, and maps failures to exit statuses:
// 0 done (diff: equal), 1 diff found differences, 2 any error.
#include "SceneFile.h"
#include "SceneRender.h"
#include "SceneSummary.h"
#include "SceneText.h"
#include "SecondEdits.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A failure to report on standard error; the command ends with status 2.
struct ToolError {
    std::string message;
};

constexpr const char *StandardStream = "-";

// One byte more than a scene file holds: enough to tell that an input is
// longer, without reading an endless one.
constexpr std::size_t SceneBytesToRead = scene::SceneFileBytes + 1;

// Text to import: far above the longest text of a scene (export --all of a
// full scene, 1.6 MB as CSV and 7.3 MB as JSON, or twice that once
// pretty-printed), yet small enough to hold and parse in memory.
constexpr std::size_t LongestText = std::size_t(32) << 20;
constexpr const char *LongestTextShown = "32 MiB (33554432 bytes)";

// As much of an input as a command can use.
struct Input {
    Bytes bytes;
    // The whole input's length where it can be known: a regular file's from
    // the file system, or any input that ended within the bytes read.
    std::optional<std::uint64_t> size;
};

std::string ShownName(const std::string &path) { return path == StandardStream ? "<stdin>" : path; }

ToolError ReadError(const std::string &path, int error) {
    return ToolError{"cannot read '" + ShownName(path) + "': " + std::strerror(error)};
}

// Closes a descriptor the tool opened itself; standard input stays open.
class InputDescriptor final {
public:
    explicit InputDescriptor(const std::string &path)
        : fd_(path == StandardStream ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC)),
          owned_(path != StandardStream) {
        if (fd_ < 0)
            throw ReadError(path, errno);
    }
    InputDescriptor(const InputDescriptor &) = delete;
    InputDescriptor &operator=(const InputDescriptor &) = delete;
    ~InputDescriptor() {
        if (owned_)
            ::close(fd_);
    }
    int Get() const { return fd_; }

private:
    int fd_;
    bool owned_;
};

// Reads until the input ends or limit bytes are in, whichever comes first.
Bytes ReadAtMost(int fd, std::size_t limit, std::size_t expected, const std::string &path) {
    constexpr std::size_t chunk = std::size_t(1) << 16;
    Bytes bytes(std::min(limit, std::max(expected + 1, chunk)));
    std::size_t filled = 0;
    while (filled < limit) {
        if (filled == bytes.size())
            bytes.resize(std::min(limit, 2 * bytes.size()));
        const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw ReadError(path, errno);
        if (got == 0)
            break;
        filled += std::size_t(got);
    }
    bytes.resize(filled);
    return bytes;
}

// Reads no more than limit bytes, so that an endless input such as
// /dev/zero or a pipe that never closes costs no more than a long file.
Input ReadInput(const std::string &path, std::size_t limit) {
    const InputDescriptor input(path);
    struct stat info {};
    const bool regular = ::fstat(input.Get(), &info) == 0 && S_ISREG(info.st_mode);
    const std::uint64_t fileSize = regular ? std::uint64_t(info.st_size) : 0;
    Input read{ReadAtMost(input.Get(), limit, std::size_t(std::min<std::uint64_t>(fileSize, limit)), path), {}};
    if (read.bytes.size() < limit)
        read.size = read.bytes.size();
    else if (regular && fileSize >= read.bytes.size())
        read.size = fileSize;
    return read;
}

Input ReadScene(const std::string &path) { return ReadInput(path, SceneBytesToRead); }

// Writes to the named file, or to standard output for "-".
void WriteOutput(const std::string &path, const std::function<void(std::ostream &)> &write) {
    if (path == StandardStream) {
        write(std::cout);
        std::cout.flush();
        if (!std::cout)
            throw ToolError{"cannot write to standard output"};
        return;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out)
        write(out);
    out.close();
    if (!out)
        throw ToolError{"cannot write '" + path + "': " + std::strerror(errno)};
}

// "1 frame", "2 frames".
std::string Count(int count, const std::string &noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// The two filler bytes after the frames, where the file has them.
std::optional<std::array<std::uint8_t, 2>> FillerOf(const Bytes &file) {
    if (file.size() < scene::SceneFileBytes)
        return std::nullopt;
    return std::array<std::uint8_t, 2>{file[scene::BufferBytes], file[scene::BufferBytes + 1]};
}

std::string FillerText(const Bytes &file) {
    const auto filler = FillerOf(file);
    return filler ? scene::HexBytes(*filler) : std::string("missing");
}

// A stream longer than a scene file is not read to its end, so its length is unknown.
std::string SizeText(const Input &file) {
    return file.size ? std::to_string(*file.size) : "more than " + std::to_string(scene::SceneFileBytes);
}

std::string SizeWarning(const Input &file) {
    if (file.size == scene::SceneFileBytes)
        return {};
    return file.size && *file.size < scene::SceneFileBytes ? "not 131,072: the frames past its end read as empty"
                                                           : "not 131,072: the bytes past 131,072 are ignored";
}

// How many entries of a list the text of info shows: a file of noise marks
// thousands of frames, which --json lists in full.
constexpr std::size_t EntriesShownInText = 5;

// "a; b; c; d; e; and 12 more" for separator "; ".
std::string FirstFew(const std::vector<int> &frames, const std::string &separator,
                     const std::function<std::string(int)> &describe) {
    const std::size_t shown = std::min(frames.size(), EntriesShownInText);
    std::string text;
    for (std::size_t i = 0; i < shown; ++i)
        text += (i ? separator : "") + describe(frames[i]);
    if (frames.size() > shown)
        text += separator + "and " + std::to_string(frames.size() - shown) + " more";
    return text;
}

std::string MarkedFramesText(const std::vector<int> &marked) {
    return marked.empty() ? "none" : FirstFew(marked, "; ", scene::DescribeFrame);
}

std::string FramesOutsideText(const std::vector<int> &outside) {
    if (outside.empty())
        return "all empty";
    const bool one = outside.size() == 1;
    return (one ? "frame " : "frames ") + FirstFew(outside, ", ", [](int frame) { return std::to_string(frame); }) +
           (one ? " holds something" : " hold something");
}

void PrintInfoAsJson(const std::string &path, const Input &file, const scene::SceneSummary &summary) {
    nlohmann::ordered_json out;
    out["file"] = path;
    out["size"] = file.size ? nlohmann::ordered_json(*file.size) : nlohmann::ordered_json();
    const std::string warning = SizeWarning(file);
    out["size_warning"] = warning.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(warning);
    out["end_of_scene"] = nlohmann::ordered_json::array();
    for (const int frame : summary.markedFrames)
        out["end_of_scene"].push_back(
            {{"frame", frame}, {"second", scene::SecondOf(frame)}, {"slot", scene::SlotOf(frame)}});
    out["last_second_in_use"] =
        summary.lastSecondInUse ? nlohmann::ordered_json(summary.lastSecondInUse) : nlohmann::ordered_json();
    for (int output = 1; output <= scene::OutputCount; ++output) {
        const scene::OutputSummary &o = summary.outputs[output - 1];
        nlohmann::ordered_json entry{{"output", output}, {"frames_on", o.framesOn}};
        entry["highest_level"] =
            scene::IsLevelOutput(output) ? nlohmann::ordered_json(o.highestLevel) : nlohmann::ordered_json();
        out["outputs"].push_back(entry);
    }
    out["frames_outside_seconds_in_use"] = summary.framesOutsideSecondsInUse;
    const auto filler = FillerOf(file.bytes);
    out["filler"] = filler ? nlohmann::ordered_json(*filler) : nlohmann::ordered_json();
    // A file name need not be UTF-8; JSON must be, so such bytes show as U+FFFD.
    std::cout << out.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
}

void PrintInfoAsText(const std::string &path, const Input &file, const scene::SceneSummary &summary) {
    std::cout << "file: " << path << '\n' << "size: " << SizeText(file) << " bytes";
    if (const std::string warning = SizeWarning(file); !warning.empty())
        std::cout << " (warning: " << warning << ")";
    std::cout << "\nend of scene: " << MarkedFramesText(summary.markedFrames) << "\nlast second in use: "
              << (summary.lastSecondInUse ? std::to_string(summary.lastSecondInUse) : std::string("none")) << '\n';
    for (int output = 1; output <= scene::OutputCount; ++output) {
        const scene::OutputSummary &o = summary.outputs[output - 1];
        std::cout << "output " << output << ": " << Count(o.framesOn, "frame");
        if (scene::IsLevelOutput(output))
            std::cout << " with a level, highest " << o.highestLevel << '\n';
        else
            std::cout << " on\n";
    }
    const auto filler = FillerOf(file.bytes);
    std::cout << "frames outside any second: " << FramesOutsideText(summary.framesOutsideSecondsInUse)
              << "\nfiller bytes: "
              << (filler ? scene::HexBytes(*filler) + ((*filler)[0] || (*filler)[1] ? " (hold something)" : " (empty)")
                         : std::string("missing"))
              << '\n';
}

int Info(const std::string &path, bool json) {
    const Input file = ReadScene(path);
    scene::FrameBuffer scene;
    scene::ReadSceneImage(file.bytes, scene);
    const scene::SceneSummary summary = scene::Summarize(scene);
    if (json)
        PrintInfoAsJson(path, file, summary);
    else
        PrintInfoAsText(path, file, summary);
    return 0;
}

scene::TextFormat FormatNamed(const std::string &name) {
    return name == "json" ? scene::TextFormat::Json : scene::TextFormat::Csv;
}

int Export(const std::string &path, const std::string &format, bool all, const std::string &output) {
    scene::FrameBuffer scene;
    scene::ReadSceneImage(ReadScene(path).bytes, scene);
    WriteOutput(output, [&](std::ostream &out) { scene::ExportText(scene, out, {FormatNamed(format), all}); });
    return 0;
}

// A whole scene file, its filler bytes zero, as the editor saves it; a named
// file is replaced all at once.
void WriteScene(const std::string &output, const scene::FrameBuffer &scene) {
    if (output == StandardStream) {
        WriteOutput(output, [&](std::ostream &out) {
            const auto bytes = scene.Bytes();
            out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
            out.write("\0\0", 2);
        });
        return;
    }
    try {
        scene::WriteSceneFile(output, scene);
    } catch (const scene::SceneFileError &error) {
        throw ToolError{"cannot write '" + output + "': " + error.what()};
    }
}

Bytes ReadText(const std::string &path) {
    Input text = ReadInput(path, LongestText + 1);
    if (text.bytes.size() > LongestText)
        throw ToolError{"cannot import '" + ShownName(path) + "': the text is longer than " + LongestTextShown +
                        ", far more than a whole scene takes"};
    return std::move(text.bytes);
}

int Import(const std::string &path, const std::string &format, const std::string &output) {
    const Bytes text = ReadText(path);
    const std::string_view view(reinterpret_cast<const char *>(text.data()), text.size());
    scene::FrameBuffer scene;
    try {
        scene::ImportText(view, format.empty() ? scene::GuessTextFormat(view) : FormatNamed(format), scene);
    } catch (const scene::TextImportError &error) {
        std::cerr << ShownName(path) << ':' << error.Line() << ':' << error.Column() << ": error: " << error.Message()
                  << '\n';
        return 2;
    }
    WriteScene(output, scene);
    return 0;
}

int Diff(const std::string &before, const std::string &after) {
    if (before == StandardStream && after == StandardStream)
        throw ToolError{"only one of the two scenes can come from standard input"};
    const Input a = ReadScene(before);
    const Input b = ReadScene(after);
    scene::FrameBuffer first;
    scene::FrameBuffer second;
    scene::ReadSceneImage(a.bytes, first);
    scene::ReadSceneImage(b.bytes, second);
    std::vector<std::string> lines = scene::DescribeDifferences(first, second);
    if (FillerText(a.bytes) != FillerText(b.bytes))
        lines.push_back("filler bytes: " + FillerText(a.bytes) + " -> " + FillerText(b.bytes));
    if (SizeText(a) != SizeText(b))
        lines.push_back("size: " + SizeText(a) + " -> " + SizeText(b) + " bytes");
    for (const std::string &line : lines)
        std::cout << line << '\n';
    return lines.empty() ? 0 : 1;
}

int Render(const std::string &path, const std::string &output, std::optional<int> from, std::optional<int> to) {
    scene::FrameBuffer scene;
    scene::ReadSceneImage(ReadScene(path).bytes, scene);
    const scene::SceneSummary summary = scene::Summarize(scene);
    const int lastInUse = std::max(1, summary.lastSecondInUse);
    const int first = from.value_or(1);
    const int last = to.value_or(std::max(first, lastInUse));
    if (first < 1 || first > scene::LastSecond)
        throw ToolError{"--from " + std::to_string(first) + " is outside 1 to " + std::to_string(scene::LastSecond)};
    if (last < first || last > scene::LastSecond)
        throw ToolError{"--to " + std::to_string(last) + " is outside " + std::to_string(first) + " to " +
                        std::to_string(scene::LastSecond)};
    WriteOutput(output, [&](std::ostream &out) { scene::RenderSvg(scene, first, last, out); });
    return 0;
}

// The arguments of the edit commands arrive as text and are checked before
// any file is read, so that a mistake leaves every file as it was. Each
// message names the option and repeats its text as typed.

// A whole number, or nothing. One too large for an int stays beyond every
// range instead of being refused as no number.
std::optional<int> WholeNumber(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || end != text.data() + text.size())
        return std::nullopt;
    if (error == std::errc::result_out_of_range)
        return text.front() == '-' ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    return error == std::errc() ? std::optional<int>(value) : std::nullopt;
}

// Two whole numbers either side of the first separator, as in 4-7, 12:5 or 0,127.
std::optional<std::pair<int, int>> NumberPair(std::string_view text, char separator) {
    const std::size_t at = text.find(separator);
    if (at == std::string_view::npos)
        return std::nullopt;
    const auto first = WholeNumber(text.substr(0, at));
    const auto second = WholeNumber(text.substr(at + 1));
    if (!first || !second)
        return std::nullopt;
    return std::pair{*first, *second};
}

bool Within(int value, int lowest, int highest) { return value >= lowest && value <= highest; }

std::string Span(int lowest, int highest) { return std::to_string(lowest) + " to " + std::to_string(highest); }

ToolError OptionError(const std::string &option, const std::string &text, const std::string &problem) {
    return ToolError{option + " " + text + " " + problem};
}

struct SecondRange {
    int first;
    int last;
};

// S or S-E.
SecondRange RangeOption(const std::string &option, const std::string &text) {
    auto range = NumberPair(text, '-');
    if (const auto one = WholeNumber(text); !range && one)
        range = {*one, *one};
    if (!range)
        throw OptionError(option, text, "is not a second or a range of seconds, expected S or S-E such as 4-7");
    const auto [first, last] = *range;
    if (!Within(first, 1, scene::LastSecond) || !Within(last, 1, scene::LastSecond))
        throw OptionError(option, text, "is outside " + Span(1, scene::LastSecond));
    if (last < first)
        throw OptionError(option, text,
                          "runs backwards, expected the earlier second first, as in " + std::to_string(last) + "-" +
                              std::to_string(first));
    return {first, last};
}

int SecondOption(const std::string &option, const std::string &text) {
    const auto second = WholeNumber(text);
    if (!second)
        throw OptionError(option, text, "is not a second, expected a number from " + Span(1, scene::LastSecond));
    if (!Within(*second, 1, scene::LastSecond))
        throw OptionError(option, text, "is outside " + Span(1, scene::LastSecond));
    return *second;
}

// How many seconds or copies: 1 or more.
int CountOption(const std::string &option, const std::string &text) {
    const auto count = WholeNumber(text);
    if (!count)
        throw OptionError(option, text, "is not a number, expected a whole number of 1 or more");
    if (*count < 1)
        throw OptionError(option, text, "is below 1, expected a whole number of 1 or more");
    return *count;
}

// Insert and delete refuse a count that reaches past the last second, as
// the scene's own edits do.
int CountFromOption(const std::string &countText, int at) {
    const int count = CountOption("--count", countText);
    const int fitting = scene::LastSecond - at + 1;
    if (count > fitting)
        throw OptionError("--count", countText,
                          "from second " + std::to_string(at) + " runs past " + std::to_string(scene::LastSecond) +
                              ", expected at most " + std::to_string(fitting));
    return count;
}

int LevelOutputOption(const std::string &text) {
    const auto output = WholeNumber(text);
    if (!output || !scene::IsLevelOutput(*output))
        throw OptionError("--output", text, "is not an output with a level, expected 3 or 4");
    return *output;
}

// S:K, second S slot K; the level comes from --levels.
scene::FadeEnd FadeEndOption(const std::string &option, const std::string &text, int level) {
    const auto end = NumberPair(text, ':');
    if (!end)
        throw OptionError(option, text, "is not a second and a slot, expected S:K such as 12:5");
    if (!Within(end->first, 1, scene::LastSecond))
        throw OptionError(option, text, "has a second outside " + Span(1, scene::LastSecond));
    if (!Within(end->second, 1, scene::SlotsPerSecond))
        throw OptionError(option, text, "has a slot outside " + Span(1, scene::SlotsPerSecond));
    return {end->first, end->second, level};
}

// A,B: the level at --from, then at --to.
std::pair<int, int> LevelsOption(const std::string &text) {
    const auto levels = NumberPair(text, ',');
    if (!levels)
        throw OptionError("--levels", text, "is not two levels, expected A,B such as 0,127");
    for (const int level : {levels->first, levels->second})
        if (!Within(level, 0, scene::HighestFadeLevel))
            throw OptionError("--levels", text, "has a level outside " + Span(0, scene::HighestFadeLevel));
    return *levels;
}

// What the command line asked for.
struct Options {
    std::string file;
    std::string second;
    std::string output = StandardStream;
    std::string format;
    bool all = false;
    bool json = false;
    std::optional<int> from;
    std::optional<int> to;
    // The edit commands' arguments as typed.
    std::string seconds;
    std::string copyTo;
    std::string times = "1";
    std::string at;
    std::string count = "1";
    std::string levelOutput;
    std::string fadeFrom;
    std::string fadeTo;
    std::string levels;
};

// Reads a scene, changes it and writes it whole. -o may name the file read:
// it is read to the end before the save replaces it. The filler bytes come
// out zero whatever the input held, as from every save of the editor.
int EditScene(const Options &options, const std::function<void(scene::FrameBuffer &)> &edit) {
    scene::FrameBuffer scene;
    scene::ReadSceneImage(ReadScene(options.file).bytes, scene);
    edit(scene);
    WriteScene(options.output, scene);
    return 0;
}

int Copy(const Options &options) {
    const auto [first, last] = RangeOption("--seconds", options.seconds);
    const int to = SecondOption("--to", options.copyTo);
    const int times = CountOption("--times", options.times);
    const int length = last - first + 1;
    const std::int64_t copied = std::int64_t(length) * times;
    if (to + copied - 1 > scene::LastSecond)
        throw OptionError("--to", options.copyTo,
                          "with " + Count(length, "second") + " copied " + options.times +
                              (times == 1 ? " time" : " times") + " runs past " + std::to_string(scene::LastSecond) +
                              (copied <= scene::LastSecond
                                   ? ", expected --to at most " + std::to_string(scene::LastSecond - copied + 1)
                                   : ", expected at most " + std::to_string(scene::LastSecond) + " seconds in all"));
    return EditScene(options, [&](scene::FrameBuffer &scene) { scene::CopySeconds(scene, first, last, to, times); });
}

int Clear(const Options &options) {
    const auto [first, last] = RangeOption("--seconds", options.seconds);
    return EditScene(options, [&](scene::FrameBuffer &scene) { scene::ClearSeconds(scene, first, last); });
}

int Insert(const Options &options) {
    const int at = SecondOption("--at", options.at);
    const int count = CountFromOption(options.count, at);
    return EditScene(options, [&](scene::FrameBuffer &scene) { scene::InsertSeconds(scene, at, count); });
}

int Delete(const Options &options) {
    const int at = SecondOption("--at", options.at);
    const int count = CountFromOption(options.count, at);
    return EditScene(options, [&](scene::FrameBuffer &scene) { scene::DeleteSeconds(scene, at, count); });
}

int FadeLevels(const Options &options) {
    const int output = LevelOutputOption(options.levelOutput);
    const auto [fromLevel, toLevel] = LevelsOption(options.levels);
    const scene::FadeEnd from = FadeEndOption("--from", options.fadeFrom, fromLevel);
    const scene::FadeEnd to = FadeEndOption("--to", options.fadeTo, toLevel);
    return EditScene(options, [&](scene::FrameBuffer &scene) { scene::Fade(scene, output, from, to); });
}

void AddInfo(CLI::App &app, Options &options, std::function<int()> &command) {
    CLI::App *info = app.add_subcommand("info", "Summarises a scene file: size, end of scene, use of each output");
    info->add_option("FILE", options.file, "scene file")->required();
    info->add_flag("--json", options.json, "print as JSON");
    info->callback([&] { command = [&] { return Info(options.file, options.json); }; });
}

void AddExport(CLI::App &app, Options &options, std::function<int()> &command) {
    CLI::App *exporting = app.add_subcommand("export", "Writes a scene as text, one record per frame");
    exporting->add_option("FILE", options.file, "scene file")->required();
    exporting->add_option("--format", options.format, "csv (default) or json")->check(CLI::IsMember({"csv", "json"}));
    exporting->add_flag("--all", options.all, "every frame, not only those that hold anything");
    exporting->add_option("-o,--output", options.output, "where to write the text (default: standard output)");
    exporting->callback(
        [&] { command = [&] { return Export(options.file, options.format, options.all, options.output); }; });
}

void AddImport(CLI::App &app, Options &options, std::function<int()> &command) {
    CLI::App *importing = app.add_subcommand("import", "Makes a scene file from text written by export");
    importing->add_option("TEXT", options.file, "CSV or JSON text, at most 32 MiB")->required();
    importing->add_option("-o,--output", options.output, "scene file to write, saved as the editor saves")->required();
    importing->add_option("--format", options.format, "csv or json (default: guessed from the text)")
        ->check(CLI::IsMember({"csv", "json"}));
    importing->callback([&] { command = [&] { return Import(options.file, options.format, options.output); }; });
}

void AddDiff(CLI::App &app, Options &options, std::function<int()> &command) {
    CLI::App *diff = app.add_subcommand("diff", "Shows how two scenes differ; exit status 0 equal, 1 different");
    diff->add_option("A", options.file, "first scene file")->required();
    diff->add_option("B", options.second, "second scene file")->required();
    diff->callback([&] { command = [&] { return Diff(options.file, options.second); }; });
}

void AddRender(CLI::App &app, Options &options, std::function<int()> &command) {
    CLI::App *render = app.add_subcommand("render", "Draws a scene, or a span of its seconds, as an SVG picture");
    render->add_option("FILE", options.file, "scene file")->required();
    render->add_option("-o,--output", options.output, "SVG file to write")->required();
    render->add_option("--from", options.from, "first second to draw (default 1)");
    render->add_option("--to", options.to, "last second to draw (default: the last second in use)");
    render->callback([&] { command = [&] { return Render(options.file, options.output, options.from, options.to); }; });
}

// The edit commands: a scene file in, the changed scene out through -o.
CLI::App *AddEdit(CLI::App &app, Options &options, std::function<int()> &command, const std::string &name,
                  const std::string &description, const std::string &outputNames, int (*edit)(const Options &)) {
    CLI::App *editing = app.add_subcommand(name, description);
    editing->add_option("FILE", options.file, "scene file to change")->required();
    editing->add_option(outputNames, options.output, "scene file to write, which may be FILE itself")->required();
    editing->callback([&options, &command, edit] { command = [&options, edit] { return edit(options); }; });
    return editing;
}

void AddCopy(CLI::App &app, Options &options, std::function<int()> &command) {
    CLI::App *copy = AddEdit(app, options, command, "copy",
                             "Copies the outputs of seconds onto later or earlier ones, end-of-scene marks left "
                             "where they are",
                             "-o,--output", Copy);
    copy->add_option("--seconds", options.seconds, "seconds to copy, S or S-E, as they were before the command")
        ->required();
    copy->add_option("--to", options.copyTo, "the first second to copy onto")->required();
    copy->add_option("--times", options.times, "how many copies, one after another (default 1)");
}

void AddClear(CLI::App &app, Options &options, std::function<int()> &command) {
    CLI::App *clear = AddEdit(app, options, command, "clear",
                              "Switches every output of seconds off, end-of-scene marks left", "-o,--output", Clear);
    clear->add_option("--seconds", options.seconds, "seconds to clear, S or S-E")->required();
}

void AddInsert(CLI::App &app, Options &options, std::function<int()> &command) {
    CLI::App *insert = AddEdit(app, options, command, "insert",
                               "Inserts empty seconds; the later ones move later and the last ones drop off the end",
                               "-o,--output", Insert);
    insert->add_option("--at", options.at, "the second the first empty one takes")->required();
    insert->add_option("--count", options.count, "how many seconds (default 1)");
}

void AddDelete(CLI::App &app, Options &options, std::function<int()> &command) {
    CLI::App *deleting =
        AddEdit(app, options, command, "delete",
                "Deletes seconds; the later ones move earlier and empty ones fill the end", "-o,--output", Delete);
    deleting->add_option("--at", options.at, "the first second to delete")->required();
    deleting->add_option("--count", options.count, "how many seconds (default 1)");
}

// Here --output names the output to fade, so the file to write is -o alone.
void AddFade(CLI::App &app, Options &options, std::function<int()> &command) {
    CLI::App *fade =
        AddEdit(app, options, command, "fade",
                "Sets the levels of output 3 or 4 along a straight line from one frame to another", "-o", FadeLevels);
    fade->add_option("--output", options.levelOutput, "the output with a level, 3 or 4")->required();
    fade->add_option("--from", options.fadeFrom, "one end, second S slot K as S:K")->required();
    fade->add_option("--to", options.fadeTo, "the other end, S:K, before or after --from")->required();
    fade->add_option("--levels", options.levels, "the levels at --from and at --to as A,B, each 0 to 127")->required();
}

// One use of each command: its own --help shows it, scenetool --help all of them.
constexpr std::pair<const char *, const char *> Examples[] = {
    {"info", "scenetool info show.bin --json"},
    {"export", "scenetool export show.bin --format json -o show.json"},
    {"import", "scenetool import show.csv -o show.bin"},
    {"diff", "scenetool diff old.bin new.bin"},
    {"render", "scenetool render show.bin -o show.svg --from 1 --to 60"},
    {"copy", "scenetool copy show.bin --seconds 4-7 --to 20 --times 3 -o show.bin"},
    {"clear", "scenetool clear show.bin --seconds 10-12 -o show.bin"},
    {"insert", "scenetool insert show.bin --at 5 --count 2 -o show.bin"},
    {"delete", "scenetool delete show.bin --at 5 --count 2 -o show.bin"},
    {"fade", "scenetool fade show.bin --output 3 --from 2:1 --to 3:30 --levels 0,127 -o show.bin"},
};

void AddExamples(CLI::App &app) {
    std::string all = "Examples:";
    for (const auto &[name, example] : Examples) {
        app.get_subcommand(name)->footer(std::string("Example:\n  ") + example);
        all += std::string("\n  ") + example;
    }
    app.footer(all);
}

int Run(int argc, char **argv) {
    CLI::App app{"Inspects, converts, compares, pictures and edits scene script files. Use - for standard input or "
                 "output.",
                 "scenetool"};
    app.set_version_flag("--version", std::string("scenetool ") + SCENE_EDITOR_VERSION);
    app.require_subcommand(1);
    Options options;
    std::function<int()> command;
    AddInfo(app, options, command);
    AddExport(app, options, command);
    AddImport(app, options, command);
    AddDiff(app, options, command);
    AddRender(app, options, command);
    AddCopy(app, options, command);
    AddClear(app, options, command);
    AddInsert(app, options, command);
    AddDelete(app, options, command);
    AddFade(app, options, command);
    AddExamples(app);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError &error) {
        return app.exit(error) == 0 ? 0 : 2;
    }
    const int status = command();
    // Output that never arrived is a failure, whatever the command found.
    if (!std::cout.flush())
        throw ToolError{"cannot write to standard output"};
    return status;
}

} // namespace

int main(int argc, char **argv) {
    // Past a file-size limit the kernel would kill the tool in the middle of
    // a write; ignored, the write fails with EFBIG and the tool says so, while
    // a save leaves the old file as it was.
    std::signal(SIGXFSZ, SIG_IGN);
    try {
        return Run(argc, argv);
    } catch (const ToolError &error) {
        std::cerr << "scenetool: " << error.message << '\n';
    } catch (const std::bad_alloc &) {
        std::cerr << "scenetool: out of memory\n";
    } catch (const std::exception &error) {
        std::cerr << "scenetool: " << error.what() << '\n';
    } catch (...) {
        std::cerr << "scenetool: unexpected failure\n";
    }
    return 2;
}
