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
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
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

Bytes ReadInput(const std::string &path) {
    const bool standardInput = path == StandardStream;
    const int fd = standardInput ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw ToolError{"cannot read '" + path + "': " + std::strerror(errno)};
    Bytes bytes;
    std::uint8_t chunk[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int error = errno;
            if (!standardInput)
                ::close(fd);
            throw ToolError{"cannot read '" + path + "': " + std::strerror(error)};
        }
        if (got == 0)
            break;
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    if (!standardInput)
        ::close(fd);
    return bytes;
}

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

std::string SizeWarning(std::size_t size) {
    if (size == scene::SceneFileBytes)
        return {};
    return size < scene::SceneFileBytes ? "not 131,072: the frames past its end read as empty"
                                        : "not 131,072: the bytes past 131,072 are ignored";
}

int Info(const std::string &path, bool json) {
    const Bytes file = ReadInput(path);
    scene::FrameBuffer scene;
    scene::ReadSceneImage(file, scene);
    const scene::SceneSummary summary = scene::Summarize(scene);
    const auto filler = FillerOf(file);

    if (json) {
        nlohmann::ordered_json out;
        out["file"] = path;
        out["size"] = file.size();
        const std::string warning = SizeWarning(file.size());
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
        out["filler"] = filler ? nlohmann::ordered_json(*filler) : nlohmann::ordered_json();
        std::cout << out.dump(2) << '\n';
        return 0;
    }

    std::cout << "file: " << path << '\n' << "size: " << file.size() << " bytes";
    if (const std::string warning = SizeWarning(file.size()); !warning.empty())
        std::cout << " (warning: " << warning << ")";
    std::cout << "\nend of scene: ";
    if (summary.markedFrames.empty())
        std::cout << "none";
    for (std::size_t i = 0; i < summary.markedFrames.size(); ++i)
        std::cout << (i ? "; " : "") << scene::DescribeFrame(summary.markedFrames[i]);
    std::cout << "\nlast second in use: "
              << (summary.lastSecondInUse ? std::to_string(summary.lastSecondInUse) : std::string("none")) << '\n';
    for (int output = 1; output <= scene::OutputCount; ++output) {
        const scene::OutputSummary &o = summary.outputs[output - 1];
        std::cout << "output " << output << ": " << Count(o.framesOn, "frame");
        if (scene::IsLevelOutput(output))
            std::cout << " with a level, highest " << o.highestLevel << '\n';
        else
            std::cout << " on\n";
    }
    const std::vector<int> &outside = summary.framesOutsideSecondsInUse;
    std::cout << "frames outside any second: ";
    if (outside.empty())
        std::cout << "all empty";
    for (std::size_t i = 0; i < outside.size(); ++i)
        std::cout << (i ? ", " : outside.size() == 1 ? "frame " : "frames ") << outside[i];
    if (!outside.empty())
        std::cout << (outside.size() == 1 ? " holds something" : " hold something");
    std::cout << "\nfiller bytes: "
              << (filler ? scene::HexBytes(*filler) + ((*filler)[0] || (*filler)[1] ? " (hold something)" : " (empty)")
                         : std::string("missing"))
              << '\n';
    return 0;
}

scene::TextFormat FormatNamed(const std::string &name) {
    return name == "json" ? scene::TextFormat::Json : scene::TextFormat::Csv;
}

int Export(const std::string &path, const std::string &format, bool all, const std::string &output) {
    scene::FrameBuffer scene;
    scene::ReadSceneImage(ReadInput(path), scene);
    WriteOutput(output, [&](std::ostream &out) { scene::ExportText(scene, out, {FormatNamed(format), all}); });
    return 0;
}

int Import(const std::string &path, const std::string &format, const std::string &output) {
    const Bytes text = ReadInput(path);
    const std::string_view view(reinterpret_cast<const char *>(text.data()), text.size());
    scene::FrameBuffer scene;
    try {
        scene::ImportText(view, format.empty() ? scene::GuessTextFormat(view) : FormatNamed(format), scene);
    } catch (const scene::TextImportError &error) {
        std::cerr << (path == StandardStream ? "<stdin>" : path) << ':' << error.Line() << ':' << error.Column()
                  << ": error: " << error.Message() << '\n';
        return 2;
    }
    if (output == StandardStream) {
        WriteOutput(output, [&](std::ostream &out) {
            const auto bytes = scene.Bytes();
            out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
            out.write("\0\0", 2);
        });
        return 0;
    }
    try {
        scene::WriteSceneFile(output, scene);
    } catch (const scene::SceneFileError &error) {
        throw ToolError{"cannot write '" + output + "': " + error.what()};
    }
    return 0;
}

int Diff(const std::string &before, const std::string &after) {
    if (before == StandardStream && after == StandardStream)
        throw ToolError{"only one of the two scenes can come from standard input"};
    const Bytes a = ReadInput(before);
    const Bytes b = ReadInput(after);
    scene::FrameBuffer first;
    scene::FrameBuffer second;
    scene::ReadSceneImage(a, first);
    scene::ReadSceneImage(b, second);
    std::vector<std::string> lines = scene::DescribeDifferences(first, second);
    const auto fillerText = [](const Bytes &file) {
        const auto filler = FillerOf(file);
        return filler ? scene::HexBytes(*filler) : std::string("missing");
    };
    if (fillerText(a) != fillerText(b))
        lines.push_back("filler bytes: " + fillerText(a) + " -> " + fillerText(b));
    if (a.size() != b.size())
        lines.push_back("size: " + std::to_string(a.size()) + " -> " + std::to_string(b.size()) + " bytes");
    for (const std::string &line : lines)
        std::cout << line << '\n';
    return lines.empty() ? 0 : 1;
}

int Render(const std::string &path, const std::string &output, std::optional<int> from, std::optional<int> to) {
    scene::FrameBuffer scene;
    scene::ReadSceneImage(ReadInput(path), scene);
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

} // namespace

int main(int argc, char **argv) {
    CLI::App app{"Inspects, converts, compares and pictures scene script files. Use - for standard input or output.",
                 "scenetool"};
    app.set_version_flag("--version", std::string("scenetool ") + SCENE_EDITOR_VERSION);
    app.require_subcommand(1);
    std::function<int()> command;

    std::string file;
    std::string second;
    std::string output = StandardStream;
    std::string format;
    bool all = false;
    bool json = false;
    std::optional<int> from;
    std::optional<int> to;

    CLI::App *info = app.add_subcommand("info", "Summarises a scene file: size, end of scene, use of each output");
    info->add_option("FILE", file, "scene file")->required();
    info->add_flag("--json", json, "print as JSON");
    info->callback([&] { command = [&] { return Info(file, json); }; });

    CLI::App *exporting = app.add_subcommand("export", "Writes a scene as text, one record per frame");
    exporting->add_option("FILE", file, "scene file")->required();
    exporting->add_option("--format", format, "csv (default) or json")->check(CLI::IsMember({"csv", "json"}));
    exporting->add_flag("--all", all, "every frame, not only those that hold anything");
    exporting->add_option("-o,--output", output, "where to write the text (default: standard output)");
    exporting->callback([&] { command = [&] { return Export(file, format, all, output); }; });

    CLI::App *importing = app.add_subcommand("import", "Makes a scene file from text written by export");
    importing->add_option("TEXT", file, "CSV or JSON text")->required();
    importing->add_option("-o,--output", output, "scene file to write, saved as the editor saves")->required();
    importing->add_option("--format", format, "csv or json (default: guessed from the text)")
        ->check(CLI::IsMember({"csv", "json"}));
    importing->callback([&] { command = [&] { return Import(file, format, output); }; });

    CLI::App *diff = app.add_subcommand("diff", "Shows how two scenes differ; exit status 0 equal, 1 different");
    diff->add_option("A", file, "first scene file")->required();
    diff->add_option("B", second, "second scene file")->required();
    diff->callback([&] { command = [&] { return Diff(file, second); }; });

    CLI::App *render = app.add_subcommand("render", "Draws a scene, or a span of its seconds, as an SVG picture");
    render->add_option("FILE", file, "scene file")->required();
    render->add_option("-o,--output", output, "SVG file to write")->required();
    render->add_option("--from", from, "first second to draw (default 1)");
    render->add_option("--to", to, "last second to draw (default: the last second in use)");
    render->callback([&] { command = [&] { return Render(file, output, from, to); }; });

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError &error) {
        return app.exit(error) == 0 ? 0 : 2;
    }
    try {
        return command();
    } catch (const ToolError &error) {
        std::cerr << "scenetool: " << error.message << '\n';
        return 2;
    }
}
