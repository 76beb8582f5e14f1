// Runs two programs alternately many times and compares their whole-process
// wall time and peak resident memory (medians), each as a ratio to the second.
// --for-reference shows the figures without their targets, and never fails;
// --until-painted has the programs run until their window's first paint (see
// QuitWhenShown.h). scripts/bench shows both kinds beside the headline
// figures of an X server (see docs/performance.md).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Sample {
    double milliseconds;
    double peakKilobytes;
};

bool Run(const char *program, Sample &sample) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::execl(program, program, static_cast<char *>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    sample.milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    sample.peakKilobytes = double(usage.ru_maxrss);
    return true;
}

double Median(std::vector<double> values) {
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[]) {
    bool forReference = false;
    bool untilPainted = false;
    bool unknownOption = false;
    for (; argc > 1 && std::strncmp(argv[1], "--", 2) == 0; --argc, ++argv) {
        forReference |= std::strcmp(argv[1], "--for-reference") == 0;
        untilPainted |= std::strcmp(argv[1], "--until-painted") == 0;
        unknownOption |= std::strcmp(argv[1], "--for-reference") != 0 && std::strcmp(argv[1], "--until-painted") != 0;
    }
    if (argc != 4 || unknownOption) {
        std::fprintf(stderr, "usage: compare_starts [--for-reference] [--until-painted] RUNS PROGRAM BASELINE\n");
        return 2;
    }
    if (untilPainted)
        ::setenv("START_UNTIL_PAINTED", "1", 1);
    else
        ::unsetenv("START_UNTIL_PAINTED");
    const int runs = std::max(1, std::atoi(argv[1]));
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Qt wants a private runtime folder; without one each start also warns.
    char runtime[] = "/tmp/compare-starts-XXXXXX";
    const bool ownRuntime = !std::getenv("XDG_RUNTIME_DIR") && ::mkdtemp(runtime);
    if (ownRuntime)
        ::setenv("XDG_RUNTIME_DIR", runtime, 1);

    std::vector<double> time[2], memory[2];
    for (int run = 0; run < runs; ++run) {
        // Alternate the order so that neither program always starts second.
        for (int turn = 0; turn < 2; ++turn) {
            const int which = (run + turn) % 2;
            Sample sample{};
            if (!Run(argv[2 + which], sample)) {
                std::fprintf(stderr, "%s failed\n", argv[2 + which]);
                return 1;
            }
            time[which].push_back(sample.milliseconds);
            memory[which].push_back(sample.peakKilobytes);
        }
    }

    int missed = 0;
    const auto report = [&missed, forReference](const char *figure, const char *unit, double measured, double baseline,
                                                double target) {
        const double ratio = measured / baseline;
        std::printf("%-28s %10.1f %-3s   %-20s %10.1f %-3s   ratio %6.3f   ", figure, measured, unit,
                    "empty main window", baseline, unit, ratio);
        if (forReference) {
            std::printf("for reference\n");
            return;
        }
        missed += ratio <= target ? 0 : 1;
        std::printf("target <= %.2f   %s\n", target, ratio <= target ? "met" : "MISSED");
    };
    std::printf("%d runs of each, medians, QT_QPA_PLATFORM=%s\n", runs, std::getenv("QT_QPA_PLATFORM"));
    report(untilPainted ? "start to first paint, time" : "start to shown window, time", "ms", Median(time[0]),
           Median(time[1]), 1.3);
    report(untilPainted ? "to first paint, peak memory" : "start, peak resident memory", "KB", Median(memory[0]),
           Median(memory[1]), 1.2);
    if (ownRuntime)
        ::rmdir(runtime);
    return missed == 0 ? 0 : 1;
}
