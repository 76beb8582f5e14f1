// Export and import of a whole scene as text, and the clipboard text of
// every second copied and pasted back, each against the standard library
// writing and reading the same text line by line (see PairedComparison.h).
#include "PairedComparison.h"
#include "scene/SceneText.h"
#include "scene/SecondsText.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>

namespace {

using namespace paired;

// Shared inputs that main fills once before the benchmarks run; the benchmark bodies only read
// them, so each repetition works on the same text and the same scene.
scene::FrameBuffer whole;
std::string exported;
std::string clipboard; // of every second

// The fixed seed yields the same bytes in every run, so results of separate runs stay comparable.
// Only the low eight bits of each random number are kept.
void FillEveryFrame() {
    std::mt19937 random(11);
    for (auto &byte : whole.Bytes())
        byte = static_cast<std::uint8_t>(random());
}

void Export() {
    std::ostringstream out;
    scene::ExportText(whole, out, {scene::TextFormat::Csv, true, {}});
    // str() copies the whole text, so that copy is part of the measured time, here and in
    // WriteText.
    benchmark::DoNotOptimize(out.str().size());
}

void Import() {
    scene::FrameBuffer back;
    scene::ImportText(exported, scene::TextFormat::Csv, back);
    benchmark::DoNotOptimize(back.Bytes().data());
}

void CopyEverySecond() {
    const std::string text = scene::SecondsAsText(whole, 1, scene::LastSecond);
    benchmark::DoNotOptimize(text.data());
}

void PasteEverySecond() {
    const auto block = scene::SecondsFromText(clipboard);
    benchmark::DoNotOptimize(block->seconds.data());
}

// The same text written line by line to a stream, and read back line by line.
void WriteText(const std::string &text) {
    // getline strips each line's newline and the loop puts it back, so a last line without one
    // would gain it.
    std::ostringstream out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        out << line << '\n';
    benchmark::DoNotOptimize(out.str().size());
}

// Counts fields as separators plus one per line: "a,b,c" has two commas and gives 3, and an empty
// line gives 1. Quotes are not interpreted.
void ReadText(const std::string &text, char separator) {
    std::istringstream in(text);
    std::size_t fields = 0;
    for (std::string line; std::getline(in, line);)
        fields += static_cast<std::size_t>(std::count(line.begin(), line.end(), separator)) + 1;
    benchmark::DoNotOptimize(fields);
}

void ExportAndImport() {
    Export();
    Import();
}

void WriteAndReadText() {
    WriteText(exported);
    ReadText(exported, ',');
}

} // namespace

int main(int argc, char *argv[]) {
    benchmark::Initialize(&argc, argv);
    FillEveryFrame();
    std::ostringstream text;
    // Uses the same options as Export, so the library side handles the very text that Export
    // produces.
    scene::ExportText(whole, text, {scene::TextFormat::Csv, true, {}});
    exported = text.str();
    clipboard = scene::SecondsAsText(whole, 1, scene::LastSecond);

    // The lambdas capture nothing and read the globals when called, so both texts must be in place
    // before the benchmarks run.
    std::vector<Comparison> comparisons = {
        {"export + import, 43,690 frames", "text written + read", ExportAndImport, WriteAndReadText, 2.0},
        {"export alone", "text written", Export, [] { WriteText(exported); }, 0},
        {"import alone", "text read", Import, [] { ReadText(exported, ','); }, 0},
        {"copy of 1455 seconds as clipboard text", "text written", CopyEverySecond, [] { WriteText(clipboard); }, 2.0},
        {"paste of that text back (SecondsFromText)", "text read", PasteEverySecond, [] { ReadText(clipboard, '\t'); },
         2.0},
    };
    RegisterComparisons(comparisons);
    benchmark::RunSpecifiedBenchmarks();
    ReportComparisons(comparisons);
    std::printf("(%zu bytes of CSV text, %zu bytes of clipboard text in %td lines)\n", exported.size(),
                clipboard.size(), std::count(clipboard.begin(), clipboard.end(), '\n'));
    benchmark::Shutdown();
    // A nonzero exit status lets a calling script notice missed comparisons.
    return missed == 0 ? 0 : 1;
}
