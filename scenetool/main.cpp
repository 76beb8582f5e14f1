// scenetool: scene script files outside the window. Parses the command
// line, calls the scene library, prints, and maps failures to exit statuses:
// 0 done (diff: equal), 1 diff found differences, 2 any error.
#include "SceneFile.h"
#include "SceneRender.h"
#include "SceneSummary.h"
#include "SceneText.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <new>
#include <optional>
#include <string>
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
    return ToolError{"cannot read '" + path + "': " + std::strerror(error)};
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
};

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

int Run(int argc, char **argv) {
    CLI::App app{"Inspects, converts, compares and pictures scene script files. Use - for standard input or output.",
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
