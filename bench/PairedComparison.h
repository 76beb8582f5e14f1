#pragma once

// Pairs a measured operation with a physical floor measured in the same run.
// Each pair is interleaved, iteration by iteration, so that the noise of a
// shared machine falls on both sides alike; medians are compared. On a loaded
// machine the scheduler also hands the processor to other processes in the
// middle of a sample, and more often in the longer side's samples, which then
// measure those processes too: an iteration in which either side was
// preempted is left out of both medians, unless fewer than a quarter of the
// iterations were spared. Only samples of 100 us and more are checked: the
// check is a system call, whose wake in the caches and predictors slowed a
// sample of a few microseconds by up to 2 us, while such short samples are
// seldom preempted anyway.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace paired {

inline double NanosecondsOf(const std::function<void()> &operation) {
    const auto start = std::chrono::steady_clock::now();
    operation();
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
}

inline double Median(std::vector<double> samples) {
    std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
    return samples[samples.size() / 2];
}

// The times this thread has been preempted: switched out while it could run.
inline long Preemptions() {
#ifdef RUSAGE_THREAD
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nivcsw;
#else
    return 0;
#endif
}

// Times an operation, and notes in preempted, if given, whether the thread
// was preempted meanwhile.
inline double NanosecondsOf(const std::function<void()> &operation, bool *preempted) {
    if (!preempted)
        return NanosecondsOf(operation);
    const long before = Preemptions();
    const double nanoseconds = NanosecondsOf(operation);
    *preempted = *preempted || Preemptions() != before;
    return nanoseconds;
}

inline constexpr double ShortestCheckedNs = 100e3;

struct Comparison {
    const char *figure;
    const char *baselineName;
    std::function<void()> measured;
    std::function<void()> baseline;
    double target;              // 0: shown for reference, with no target
    double absoluteLimitNs = 0; // a ceiling on the measured side too, where one is set
    double measuredNs = 0;
    double baselineNs = 0;
};

inline void RunComparison(benchmark::State &state, Comparison *comparison) {
    std::vector<double> measured;
    std::vector<double> baseline;
    bool baselineFirst = true;
    // One untimed run of each side first: a side that sets itself up on its
    // first call (a history filled to its limit takes seconds) would
    // otherwise end the run after one iteration with the set-up as its figure.
    comparison->baseline();
    comparison->measured();
    std::vector<double> sparedMeasured;
    std::vector<double> sparedBaseline;
    bool check = false; // decided by the first iteration's samples
    for (auto _ : state) {
        bool preempted = false;
        bool *const note = check ? &preempted : nullptr;
        // Alternate the order so that neither side always runs on a warm cache.
        if (baselineFirst)
            baseline.push_back(NanosecondsOf(comparison->baseline, note));
        measured.push_back(NanosecondsOf(comparison->measured, note));
        if (!baselineFirst)
            baseline.push_back(NanosecondsOf(comparison->baseline, note));
        baselineFirst = !baselineFirst;
        if (measured.size() == 1)
            check = std::min(measured.back(), baseline.back()) >= ShortestCheckedNs;
        if (!preempted) {
            sparedMeasured.push_back(measured.back());
            sparedBaseline.push_back(baseline.back());
        }
    }
    const bool spared = sparedMeasured.size() * 4 >= measured.size();
    comparison->measuredNs = Median(spared ? sparedMeasured : measured);
    comparison->baselineNs = Median(spared ? sparedBaseline : baseline);
    state.counters["measured_us"] = comparison->measuredNs / 1e3;
    state.counters["baseline_us"] = comparison->baselineNs / 1e3;
    state.counters["ratio"] = comparison->measuredNs / comparison->baselineNs;
    state.counters["spared"] = double(sparedMeasured.size()) / double(measured.size());
}

// Each comparison runs for a second, or a fixed count of iterations where
// one is given: for operations of a second or so, whose growing trial runs
// would take a minute.
inline void RegisterComparisons(std::vector<Comparison> &comparisons, benchmark::IterationCount iterations = 0) {
    for (Comparison &comparison : comparisons) {
        auto *registered =
            benchmark::RegisterBenchmark((std::string(comparison.figure) + " vs " + comparison.baselineName).c_str(),
                                         RunComparison, &comparison)
                ->Unit(benchmark::kMicrosecond);
        if (iterations > 0)
            registered->Iterations(iterations);
        else
            registered->MinTime(1.0);
    }
}

// Targets missed so far by Report.
inline int missed = 0;

inline void Report(const char *figure, double measuredNs, const char *baselineName, double baselineNs, double target) {
    const double ratio = measuredNs / baselineNs;
    std::printf("%-28s %12.1f us   %-20s %12.1f us   ratio %6.3f   ", figure, measuredNs / 1e3, baselineName,
                baselineNs / 1e3, ratio);
    if (target <= 0) {
        std::printf("for reference\n");
        return;
    }
    const bool met = ratio <= target;
    missed += met ? 0 : 1;
    std::printf("target <= %.2f   %s\n", target, met ? "met" : "MISSED");
}

// Prints every comparison that ran beside its baseline and target.
inline void ReportComparisons(const std::vector<Comparison> &comparisons) {
    std::printf("\n%-28s %15s   %-20s %15s\n", "figure", "measured", "baseline", "");
    for (const Comparison &comparison : comparisons) {
        if (comparison.measuredNs == 0)
            continue; // filtered out on the command line
        Report(comparison.figure, comparison.measuredNs, comparison.baselineName, comparison.baselineNs,
               comparison.target);
        if (comparison.absoluteLimitNs > 0) {
            const bool met = comparison.measuredNs < comparison.absoluteLimitNs;
            missed += met ? 0 : 1;
            std::printf("%-28s %12.1f us   %-20s %15s   %-12s   target < %.0f us   %s\n", comparison.figure,
                        comparison.measuredNs / 1e3, "", "", "", comparison.absoluteLimitNs / 1e3,
                        met ? "met" : "MISSED");
        }
    }
}

} // namespace paired
