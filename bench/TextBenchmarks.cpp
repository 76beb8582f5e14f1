// Export and import of a whole scene as text, against the standard library
// writing and reading the same amount of text line by line (see
// PairedComparison.h).
#include "PairedComparison.h"
#include "SceneText.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>

namespace {

using namespace paired;

scene::FrameBuffer whole;
std::string exported;

void FillEveryFrame() {
    std::mt19937 random(11);
    for (auto &byte : whole.Bytes())
        byte = static_cast<std::uint8_t>(random());
}

void Export() {
    std::ostringstream out;
    scene::ExportText(whole, out, {scene::TextFormat::Csv, true});
    benchmark::DoNotOptimize(out.str().size());
}

void Import() {
    scene::FrameBuffer back;
    scene::ImportText(exported, scene::TextFormat::Csv, back);
    benchmark::DoNotOptimize(back.Bytes().data());
}

// The same text written line by line to a stream, and read back line by line.
void WriteText() {
    std::ostringstream out;
    std::istringstream lines(exported);
    for (std::string line; std::getline(lines, line);)
        out << line << '\n';
    benchmark::DoNotOptimize(out.str().size());
}

void ReadText() {
    std::istringstream in(exported);
    std::size_t fields = 0;
    for (std::string line; std::getline(in, line);)
        fields += static_cast<std::size_t>(std::count(line.begin(), line.end(), ',')) + 1;
    benchmark::DoNotOptimize(fields);
}

void ExportAndImport() {
    Export();
    Import();
}

void WriteAndReadText() {
    WriteText();
    ReadText();
}

} // namespace

int main(int argc, char *argv[]) {
    benchmark::Initialize(&argc, argv);
    FillEveryFrame();
    std::ostringstream text;
    scene::ExportText(whole, text, {scene::TextFormat::Csv, true});
    exported = text.str();

    std::vector<Comparison> comparisons = {
        {"export + import, 43,690 frames", "text written + read", ExportAndImport, WriteAndReadText, 2.0},
        {"export alone", "text written", Export, WriteText, 0},
        {"import alone", "text read", Import, ReadText, 0},
    };
    RegisterComparisons(comparisons);
    benchmark::RunSpecifiedBenchmarks();
    ReportComparisons(comparisons);
    std::printf("(%zu bytes of CSV text)\n", exported.size());
    benchmark::Shutdown();
    return missed == 0 ? 0 : 1;
}
