// Reading an audio editor's label file of the most timing marks allowed,
// against splitting the same text into lines and converting the two times of
// each with std::from_chars (see PairedComparison.h).
#include "PairedComparison.h"
#include "scene/TimingMarks.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace paired;

std::string labels;

// Marks as an audio editor exports them: times with six decimals, a range
// every fourth mark, short labels with a longer one among them.
std::string LabelText() {
    std::string text;
    char line[96];
    for (std::size_t mark = 0; mark < scene::MostTimingMarks; ++mark) {
        const double start = double(mark) * 0.0143 + 0.5;
        const double end = mark % 4 == 3 ? start + 0.25 : start;
        const char *label = mark % 8 == 7 ? "Chorus, second half, lights up" : "Beat";
        const int length = std::snprintf(line, sizeof line, "%.6f\t%.6f\t%s %zu\n", start, end, label, mark);
        text.append(line, std::size_t(length));
    }
    return text;
}

void ReadMarks() { benchmark::DoNotOptimize(scene::ParseTimingMarks(labels, "marks.txt").size()); }

void ConvertLines() {
    std::string_view text = labels;
    double sum = 0;
    while (!text.empty()) {
        const std::size_t lineEnd = text.find('\n');
        const std::string_view line = text.substr(0, lineEnd);
        text = lineEnd == std::string_view::npos ? std::string_view() : text.substr(lineEnd + 1);
        const char *end = line.data() + line.size();
        double start = 0, stop = 0;
        const auto first = std::from_chars(line.data(), end, start);
        std::from_chars(first.ptr + 1, end, stop);
        sum += start + stop;
    }
    benchmark::DoNotOptimize(sum);
}

} // namespace

int main(int argc, char *argv[]) {
    benchmark::Initialize(&argc, argv);
    labels = LabelText();

    std::vector<Comparison> comparisons = {
        {"read 100,000 timing marks", "lines + from_chars", ReadMarks, ConvertLines, 2.0},
    };
    RegisterComparisons(comparisons);
    benchmark::RunSpecifiedBenchmarks();
    ReportComparisons(comparisons);
    std::printf("(%zu bytes of label text)\n", labels.size());
    benchmark::Shutdown();
    return missed == 0 ? 0 : 1;
}
