// The commands that read a scene or a text and print what they find: info,
// export, import, diff and render.
#include "scenetool/Arguments.h"
#include "scenetool/Commands.h"
#include "scenetool/ToolFiles.h"

#include "scene/SceneFile.h"
#include "scene/SceneRender.h"
#include "scene/SceneSummary.h"
#include "scene/SceneText.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scenetool {

namespace {

// The two filler bytes after the frames, where the file has them.
std::optional<std::array<std::uint8_t, 2>> FillerOf(const Bytes &file) {
    // A short file has no filler, which is different from filler of two zeros. The test also keeps
    // both indexes below inside the file.
    if (file.size() < scene::SceneFileBytes)
        return std::nullopt;
    return std::array<std::uint8_t, 2>{file[scene::BufferBytes], file[scene::BufferBytes + 1]};
}

// "missing" can't be mistaken for a pair of bytes, so Diff can compare these texts and still tell
// a short file from one whose filler is zero.
std::string FillerText(const Bytes &file) {
    const auto filler = FillerOf(file);
    return filler ? scene::HexBytes(*filler) : std::string("missing");
}

// A stream longer than a scene file is not read to its end, so its length is unknown.
std::string SizeText(const Input &file) {
    // Two streams that are both too long give the same text here, whatever their real lengths.
    return file.size ? std::to_string(*file.size) : "more than " + std::to_string(scene::SceneFileBytes);
}

std::string SizeWarning(const Input &file) {
    // An unknown size is an empty optional, which never equals a number, so it does not count as
    // the right size.
    if (file.size == scene::SceneFileBytes)
        return {};
    // Only a known size can be too short; an unknown one belongs to a stream that was too long and
    // takes the second text. A file of 100,000 bytes gets the first text, one of 200,000 the
    // second.
    return file.size && *file.size < scene::SceneFileBytes ? "not 131,072: the frames past its end read as empty"
                                                           : "not 131,072: the bytes past 131,072 are ignored";
}

// How many entries of a list the text of info shows: a file of noise marks
// thousands of frames, which --json lists in full.
constexpr std::size_t EntriesShownInText = 5;

// "a; b; c; d; e; and 12 more" for separator "; ".
std::string FirstFew(const std::vector<int> &frames, const std::string &separator,
                     const std::function<std::string(int)> &describe) {
    // With 17 frames, 5 are described and the rest become "and 12 more". With 5 or fewer nothing
    // is added. An empty list gives an empty text, so both callers deal with that case before they
    // call.
    const std::size_t shown = std::min(frames.size(), EntriesShownInText);
    std::string text;
    for (std::size_t i = 0; i < shown; ++i)
        text += (i ? separator : "") + describe(frames[i]);
    if (frames.size() > shown)
        text += separator + "and " + std::to_string(frames.size() - shown) + " more";
    return text;
}

std::string MarkedFramesText(const std::vector<int> &marked) {
    // Takes "; " as the separator, where the plain frame numbers of FramesOutsideText take a
    // comma.
    return marked.empty() ? "none" : FirstFew(marked, "; ", scene::DescribeFrame);
}

std::string FramesOutsideText(const std::vector<int> &outside) {
    if (outside.empty())
        return "all empty";
    // Noun and verb must agree: one frame gives "frame 7 holds something", while seven give five
    // numbers, "and 2 more" and "hold something".
    const bool one = outside.size() == 1;
    return (one ? "frame " : "frames ") + FirstFew(outside, ", ", [](int frame) { return std::to_string(frame); }) +
           (one ? " holds something" : " hold something");
}

// Values that are unknown or do not apply are written as null, so each key is present for every
// scene and a script need not test for it.
void PrintInfoAsJson(const std::string &path, const Input &file, const scene::SceneSummary &summary) {
    nlohmann::ordered_json out;
    out["file"] = path;
    out["size"] = file.size ? nlohmann::ordered_json(*file.size) : nlohmann::ordered_json();
    const std::string warning = SizeWarning(file);
    out["size_warning"] = warning.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(warning);
    // Set to an array first, so that a scene without marks gives [] and not null.
    out["end_of_scene"] = nlohmann::ordered_json::array();
    for (const int frame : summary.markedFrames)
        out["end_of_scene"].push_back(
            {{"frame", frame}, {"second", scene::SecondOf(frame)}, {"slot", scene::SlotOf(frame)}});
    // lastSecondInUse is 0 when no second is in use, and 0 is no valid second, so it becomes null.
    out["last_second_in_use"] =
        summary.lastSecondInUse ? nlohmann::ordered_json(summary.lastSecondInUse) : nlohmann::ordered_json();
    for (int output = 1; output <= scene::OutputCount; ++output) {
        // Outputs are numbered from 1 but stored from 0, so output 3 is outputs[2].
        const scene::OutputSummary &o = summary.outputs[output - 1];
        nlohmann::ordered_json entry{{"output", output}, {"frames_on", o.framesOn}};
        // Only outputs with a level have a highest one; for the others null keeps "no level" apart
        // from a level of 0.
        entry["highest_level"] =
            scene::IsLevelOutput(output) ? nlohmann::ordered_json(o.highestLevel) : nlohmann::ordered_json();
        out["outputs"].push_back(entry);
    }
    // The list is written whole, where the text form stops after a few entries.
    out["frames_outside_seconds_in_use"] = summary.framesOutsideSecondsInUse;
    const auto filler = FillerOf(file.bytes);
    out["filler"] = filler ? nlohmann::ordered_json(*filler) : nlohmann::ordered_json();
    // A file name need not be UTF-8; JSON must be, so such bytes show as U+FFFD.
    std::cout << out.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
}

void PrintInfoAsText(const std::string &path, const Input &file, const scene::SceneSummary &summary) {
    std::cout << "file: " << path << '\n' << "size: " << SizeText(file) << " bytes";
    // The warning shares the size line and appears only when the size is not the expected one.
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
    // Three cases are told apart: no filler because the file is too short, both bytes zero, or at
    // least one that is not.
    std::cout << "frames outside any second: " << FramesOutsideText(summary.framesOutsideSecondsInUse)
              << "\nfiller bytes: "
              << (filler ? scene::HexBytes(*filler) + ((*filler)[0] || (*filler)[1] ? " (hold something)" : " (empty)")
                         : std::string("missing"))
              << '\n';
}

struct InfoOptions {
    std::string file;
    bool json = false;
};

// The file's bytes and size are kept beside the decoded scene, because the size warning and the
// filler are taken from them and not from the summary.
int Info(const InfoOptions &options) {
    const Input file = ReadScene(options.file);
    scene::FrameBuffer scene;
    scene::ReadSceneImage(file.bytes, scene);
    const scene::SceneSummary summary = scene::Summarize(scene);
    if (options.json)
        PrintInfoAsJson(options.file, file, summary);
    else
        PrintInfoAsText(options.file, file, summary);
    return 0;
}

// Everything except json means CSV, including the empty text of an option that was not given. The
// parser accepts no other name than the two.
scene::TextFormat FormatNamed(const std::string &name) {
    return name == "json" ? scene::TextFormat::Json : scene::TextFormat::Csv;
}

struct ExportOptions {
    std::string file;
    std::string format;
    bool all = false;
    std::string seconds; // empty: the whole scene
    std::string output = StandardStream;
};

int Export(const ExportOptions &options) {
    // The scene:: prefix matters: ExportOptions alone names the struct above, which holds the
    // options as typed.
    scene::ExportOptions exporting{FormatNamed(options.format), options.all, std::nullopt};
    // The range is checked before ReadScene is called, so a bad one is reported without touching
    // the file. When it is left out, exporting.seconds stays empty and the whole scene is meant.
    if (!options.seconds.empty()) {
        const auto [first, last] = RangeOption("--seconds", options.seconds);
        exporting.seconds = scene::SecondSpan{first, last};
    }
    scene::FrameBuffer scene;
    scene::ReadSceneImage(ReadScene(options.file).bytes, scene);
    WriteOutput(options.output, [&](std::ostream &out) { scene::ExportText(scene, out, exporting); });
    return 0;
}

struct ImportOptions {
    std::string text;
    std::string format; // empty: guessed from the text
    std::string output;
};

// Reads the text, fills a scene from it and writes that scene as the last step, so a text with an
// error leaves the output file as it was.
int Import(const ImportOptions &options) {
    const Bytes text = ReadText(options.text);
    // The view refers to the bytes in text and copies nothing, so text must stay alive and
    // unchanged until the import is done.
    const std::string_view view(reinterpret_cast<const char *>(text.data()), text.size());
    scene::FrameBuffer scene;
    try {
        // A format given by the user wins; the text is looked at for a guess only when there is
        // none.
        scene::ImportText(view, options.format.empty() ? scene::GuessTextFormat(view) : FormatNamed(options.format),
                          scene);
    } catch (const scene::TextImportError &error) {
        // The error is printed as name:line:column, a form that editors can jump to. It returns 2
        // directly instead of throwing ToolError, because the message is already out.
        std::cerr << ShownName(options.text) << ':' << error.Line() << ':' << error.Column()
                  << ": error: " << error.Message() << '\n';
        return 2;
    }
    WriteScene(options.output, scene);
    return 0;
}

struct DiffOptions {
    std::string before;
    std::string after;
};

int Diff(const DiffOptions &options) {
    // Standard input can be read only once, so the second scene would find nothing left.
    if (options.before == StandardStream && options.after == StandardStream)
        throw ToolError{"only one of the two scenes can come from standard input"};
    const Input a = ReadScene(options.before);
    const Input b = ReadScene(options.after);
    scene::FrameBuffer first;
    scene::FrameBuffer second;
    scene::ReadSceneImage(a.bytes, first);
    scene::ReadSceneImage(b.bytes, second);
    // This compares only the decoded frames. The filler and the size are not part of them, so they
    // are compared separately below and add their own lines.
    std::vector<std::string> lines = scene::DescribeDifferences(first, second);
    if (FillerText(a.bytes) != FillerText(b.bytes))
        lines.push_back("filler bytes: " + FillerText(a.bytes) + " -> " + FillerText(b.bytes));
    // Compared as text so that an unknown size counts too: 131072 differs from "more than 131072",
    // but two unknown sizes are taken as equal.
    if (SizeText(a) != SizeText(b))
        lines.push_back("size: " + SizeText(a) + " -> " + SizeText(b) + " bytes");
    for (const std::string &line : lines)
        std::cout << line << '\n';
    // The status follows from the lines printed: no output means 0. A difference in filler or size
    // alone is enough for 1.
    return lines.empty() ? 0 : 1;
}

// The seconds are optional numbers here, not text, so CLI11 itself refuses anything that is no
// number before Render runs.
struct RenderOptions {
    std::string file;
    std::string output;
    std::optional<int> from;
    std::optional<int> to;
};

int Render(const RenderOptions &options) {
    scene::FrameBuffer scene;
    scene::ReadSceneImage(ReadScene(options.file).bytes, scene);
    const scene::SceneSummary summary = scene::Summarize(scene);
    // A scene with nothing in use has 0 here, and raising it to 1 lets it be drawn as one empty
    // second.
    const int lastInUse = std::max(1, summary.lastSecondInUse);
    const int first = options.from.value_or(1);
    // The default end is never before the start: with --from 50 and 20 as the last second in use,
    // second 50 alone is drawn. This default is why the scene is read before the range is checked.
    const int last = options.to.value_or(std::max(first, lastInUse));
    // Tested before --to, whose default may come from --from: --from 2000 sets both to 2000, and
    // the message should name the option that was typed.
    if (first < 1 || first > scene::LastSecond)
        throw ToolError{"--from " + std::to_string(first) + " is outside 1 to " + std::to_string(scene::LastSecond)};
    // The lower limit is the chosen start, so --from 10 --to 5 is reported as outside 10 to 1455.
    if (last < first || last > scene::LastSecond)
        throw ToolError{"--to " + std::to_string(last) + " is outside " + std::to_string(first) + " to " +
                        std::to_string(scene::LastSecond)};
    WriteOutput(options.output, [&](std::ostream &out) { scene::RenderSvg(scene, first, last, out); });
    return 0;
}

// Like the functions after it, this only declares the command. The parser fills options later, and
// the lambda's share in them keeps them alive until then.
void AddInfo(CLI::App &app, Command &chosen) {
    const auto options = std::make_shared<InfoOptions>();
    CLI::App *info = AddCommand(app, "info", "Summarises a scene file: size, end of scene, use of each output",
                                "scenetool info show.bin --json");
    info->add_option("FILE", options->file, "scene file")->required();
    info->add_flag("--json", options->json, "print as JSON");
    RunWhenChosen(*info, chosen, [options] { return Info(*options); });
}

void AddExport(CLI::App &app, Command &chosen) {
    const auto options = std::make_shared<ExportOptions>();
    CLI::App *exporting = AddCommand(app, "export", "Writes a scene as text, one record per frame",
                                     "scenetool export show.bin --format json -o show.json");
    AddNotes(*exporting, "With --seconds the CSV, copied as it stands, pastes in the editor as those seconds.\n"
                         "--seconds and --all cannot be given together.");
    exporting->add_option("FILE", options->file, "scene file")->required();
    // IsMember makes the parser refuse other names, which FormatNamed would silently take for CSV.
    exporting->add_option("--format", options->format, "csv (default) or json")->check(CLI::IsMember({"csv", "json"}));
    // The option is kept because --seconds needs it to declare that the two exclude each other.
    // Export itself does not check for both.
    CLI::Option *all = exporting->add_flag("--all", options->all, "every frame, not only those that hold anything");
    exporting
        ->add_option("--seconds", options->seconds,
                     "only the seconds S or S-E, all 30 frames of each, empty ones included")
        ->excludes(all);
    exporting->add_option("-o,--output", options->output, "where to write the text (default: standard output)");
    RunWhenChosen(*exporting, chosen, [options] { return Export(*options); });
}

void AddImport(CLI::App &app, Command &chosen) {
    const auto options = std::make_shared<ImportOptions>();
    CLI::App *importing =
        AddCommand(app, "import", "Makes a scene file from text written by export, or seconds as Copy writes them",
                   "scenetool import show.csv -o show.bin");
    // TEXT and the output are both required, so import has no default of writing to standard
    // output as export does.
    importing->add_option("TEXT", options->text, "CSV (commas, semicolons or tabs) or JSON text, at most 32 MiB")
        ->required();
    importing->add_option("-o,--output", options->output, "scene file to write, saved as the editor saves")->required();
    importing->add_option("--format", options->format, "csv or json (default: guessed from the text)")
        ->check(CLI::IsMember({"csv", "json"}));
    RunWhenChosen(*importing, chosen, [options] { return Import(*options); });
}

void AddDiff(CLI::App &app, Command &chosen) {
    const auto options = std::make_shared<DiffOptions>();
    CLI::App *diff = AddCommand(app, "diff", "Shows how two scenes differ; exit status 0 equal, 1 different",
                                "scenetool diff old.bin new.bin");
    // The order matters for the report: A is the scene before and B the one after, as in "old ->
    // new".
    diff->add_option("A", options->before, "first scene file")->required();
    diff->add_option("B", options->after, "second scene file")->required();
    RunWhenChosen(*diff, chosen, [options] { return Diff(*options); });
}

void AddRender(CLI::App &app, Command &chosen) {
    const auto options = std::make_shared<RenderOptions>();
    CLI::App *render = AddCommand(app, "render", "Draws a scene, or a span of its seconds, as an SVG picture",
                                  "scenetool render show.bin -o show.svg --from 1 --to 60");
    render->add_option("FILE", options->file, "scene file")->required();
    // Required, unlike the output of export, so a picture is not printed by accident of leaving it
    // out.
    render->add_option("-o,--output", options->output, "SVG file to write")->required();
    render->add_option("--from", options->from, "first second to draw (default 1)");
    render->add_option("--to", options->to, "last second to draw (default: the last second in use)");
    RunWhenChosen(*render, chosen, [options] { return Render(*options); });
}

} // namespace

// The order of the calls sets the order of these examples in scenetool --help, since each one is
// added to the end of the tool's footer.
void AddReadingCommands(CLI::App &app, Command &chosen) {
    AddInfo(app, chosen);
    AddExport(app, chosen);
    AddImport(app, chosen);
    AddDiff(app, chosen);
    AddRender(app, chosen);
}

} // namespace scenetool
