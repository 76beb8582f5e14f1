// The undo history: the memory it holds for many clicks and for a whole
// scene against fixed targets, and the time to record, undo and redo a click
// and a whole scene against copying the same bytes (see PairedComparison.h).
#include "PairedComparison.h"
#include "scene/SceneHistory.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace paired;
using scene::BufferBytes;
using scene::FrameBuffer;
using scene::SceneHistory;

constexpr std::size_t SecondBytes = scene::SlotsPerSecond * sizeof(scene::FrameRecord);

std::size_t OffsetOfSecond(int second) { return (scene::FrameOf(second, 1) - 1) * sizeof(scene::FrameRecord); }

void FillRandom(FrameBuffer &buffer, unsigned seed) {
    std::mt19937 random(seed);
    // Never zero, so that every byte of a full scene differs from a new one.
    std::uniform_int_distribution<int> byte(1, 255);
    for (auto &value : buffer.Bytes())
        value = static_cast<std::uint8_t>(byte(random));
}

const scene::FileState Named{"/home/user/scenes/light show for the summer fair.scn",
                             "/home/user/scenes/light show for the summer fair.scn"};
const scene::FileState Unnamed{"", ""};

// ---------------------------------------------------------------------------
// Memory

constexpr int Clicks = 10'000;

// Clicks on random spots, as the window records them: the 90 bytes of the
// visible second around each. Half flip one switch bit, half set a level.
std::size_t HeldAfterClicks() {
    // Room for every click, so that the figure is what 10,000 steps cost
    // rather than the 1,000 the window keeps.
    SceneHistory history(Clicks);
    FrameBuffer buffer;
    std::mt19937 random(1);
    const auto pick = [&](int lowest, int highest) {
        return std::uniform_int_distribution<int>(lowest, highest)(random);
    };
    for (int click = 0; click < Clicks; ++click) {
        const int second = pick(1, scene::LastSecond);
        const int frame = scene::FrameOf(second, pick(1, scene::SlotsPerSecond));
        const std::size_t offset = OffsetOfSecond(second);
        std::array<std::uint8_t, SecondBytes> before;
        std::memcpy(before.data(), buffer.Bytes().data() + offset, SecondBytes);
        if (click % 2)
            buffer.SetSwitch(frame, 8, !buffer.SwitchOn(frame, 8));
        else
            buffer.SetLevel(frame, 3, buffer.Level(frame, 3) ? 0 : 100);
        history.Record("Click", second, offset, before, buffer.Bytes().subspan(offset, SecondBytes));
    }
    if (history.StepCount() != Clicks) {
        std::printf("the history kept %zu of %d clicks\n", history.StepCount(), Clicks);
        ++missed;
    }
    return history.HeldBytes();
}

std::size_t HeldAfterNew() {
    SceneHistory history;
    FrameBuffer buffer;
    FillRandom(buffer, 2);
    const FrameBuffer before = buffer;
    buffer.Clear();
    history.Record("New", 1, 0, before.Bytes(), buffer.Bytes(), Named, Unnamed);
    return history.HeldBytes();
}

std::size_t HeldAfterLoad() {
    SceneHistory history;
    FrameBuffer before;
    FrameBuffer after;
    FillRandom(before, 3);
    FillRandom(after, 4);
    history.Record("Load", 1, 0, before.Bytes(), after.Bytes(), Unnamed, Named);
    return history.HeldBytes();
}

struct MemoryFigure {
    const char *figure;
    std::size_t (*held)();
    double targetBytes; // a ceiling, or 0: shown for reference
    const char *note;   // the target in words
    std::size_t heldBytes = 0;
};

void MeasureMemory(benchmark::State &state, MemoryFigure *figure) {
    for (auto _ : state)
        figure->heldBytes = figure->held();
    state.counters["held_bytes"] = static_cast<double>(figure->heldBytes);
    state.counters["target_bytes"] = figure->targetBytes;
}

void ReportMemory(const std::vector<MemoryFigure> &figures) {
    std::printf("\n%-36s %12s   %s\n", "memory figure", "held bytes", "target");
    for (const MemoryFigure &figure : figures) {
        if (figure.heldBytes == 0)
            continue; // filtered out on the command line
        std::printf("%-36s %12zu   ", figure.figure, figure.heldBytes);
        if (figure.targetBytes <= 0) {
            std::printf("%-30s for reference\n", figure.note);
            continue;
        }
        const bool met = static_cast<double>(figure.heldBytes) <= figure.targetBytes;
        missed += met ? 0 : 1;
        std::printf("<= %-8.0f %-19s %s\n", figure.targetBytes, figure.note, met ? "met" : "MISSED");
    }
}

// ---------------------------------------------------------------------------
// Time

FrameBuffer fullScene;
FrameBuffer otherFullScene;
FrameBuffer emptyScene;
FrameBuffer working; // what the undos and redos write to
std::array<std::uint8_t, SecondBytes> secondBefore{};
std::array<std::uint8_t, SecondBytes> secondAfter{};
std::vector<std::uint8_t> copy(BufferBytes);

// Histories that fill up to their bounds as the benchmarks run, so that
// recording also drops the oldest steps, as it does in a long session.
SceneHistory clickHistory;
SceneHistory newHistory;
SceneHistory loadHistory;
SceneHistory undoClickHistory;
SceneHistory undoNewHistory;
SceneHistory undoLoadHistory;

void Copy(const std::uint8_t *bytes, std::size_t size) {
    std::memcpy(copy.data(), bytes, size);
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
}

void RecordClick() { clickHistory.Record("Click", 1, OffsetOfSecond(1), secondBefore, secondAfter); }

void CopySecondTwice() {
    Copy(secondBefore.data(), SecondBytes);
    Copy(secondAfter.data(), SecondBytes);
}

void RecordNew() { newHistory.Record("New", 1, 0, fullScene.Bytes(), emptyScene.Bytes(), Named, Unnamed); }

void CopyScene() { Copy(fullScene.Bytes().data(), BufferBytes); }

void RecordLoad() { loadHistory.Record("Load", 1, 0, fullScene.Bytes(), otherFullScene.Bytes(), Unnamed, Named); }

void CopySceneTwice() {
    Copy(fullScene.Bytes().data(), BufferBytes);
    Copy(otherFullScene.Bytes().data(), BufferBytes);
}

void UndoRedo(SceneHistory &history) {
    history.Undo(working);
    history.Redo(working);
    benchmark::DoNotOptimize(working.Bytes().data());
}

void UndoRedoClick() { UndoRedo(undoClickHistory); }
void UndoRedoNew() { UndoRedo(undoNewHistory); }
void UndoRedoLoad() { UndoRedo(undoLoadHistory); }

// What an undo and a redo of a New must write at least: the old scene back,
// then zeros over it.
void CopyAndClearScene() {
    std::memcpy(working.Bytes().data(), fullScene.Bytes().data(), BufferBytes);
    std::memset(working.Bytes().data(), 0, BufferBytes);
    benchmark::DoNotOptimize(working.Bytes().data());
    benchmark::ClobberMemory();
}

void PrepareTimings() {
    FillRandom(fullScene, 5);
    FillRandom(otherFullScene, 6);
    secondBefore[40] = 0x0C;
    secondAfter = secondBefore;
    secondAfter[40] |= 0x80;

    working = emptyScene;
    std::memcpy(working.Bytes().data() + OffsetOfSecond(1), secondAfter.data(), SecondBytes);
    undoClickHistory.Record("Click", 1, OffsetOfSecond(1), emptyScene.Bytes().subspan(OffsetOfSecond(1), SecondBytes),
                            secondAfter);
    undoNewHistory.Record("New", 1, 0, fullScene.Bytes(), emptyScene.Bytes(), Named, Unnamed);
    undoLoadHistory.Record("Load", 1, 0, fullScene.Bytes(), otherFullScene.Bytes(), Unnamed, Named);
}

} // namespace

int main(int argc, char *argv[]) {
    benchmark::Initialize(&argc, argv);

    std::vector<MemoryFigure> memory = {
        {"10,000 single-spot clicks", HeldAfterClicks, 1 << 20, "(1 MiB)"},
        {"New on a full scene", HeldAfterNew, 1.1 * BufferBytes, "(1.1 scene images)"},
        {"Load of a full scene over another", HeldAfterLoad, 0, "about two scene images"},
    };
    for (MemoryFigure &figure : memory)
        benchmark::RegisterBenchmark((std::string("held: ") + figure.figure).c_str(), MeasureMemory, &figure)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);

    PrepareTimings();
    // An undo and a redo of a whole scene do what their floor does, so they
    // are held to it. Recording also finds the changed runs and stores them
    // in new memory, and a click is too small for its copy to be a floor, so
    // those are shown beside a copy for reference and held to a ceiling far
    // below what a user would notice.
    std::vector<Comparison> comparisons = {
        {"record a click (90 bytes)", "copy 90 bytes twice", RecordClick, CopySecondTwice, 0, 2'000},
        {"undo + redo a click", "copy 90 bytes twice", UndoRedoClick, CopySecondTwice, 0, 2'000},
        {"record a New (whole scene)", "copy the scene", RecordNew, CopyScene, 0, 200'000},
        {"undo + redo a New", "copy + clear the scene", UndoRedoNew, CopyAndClearScene, 1.5},
        {"record a Load (whole scene)", "copy the scene twice", RecordLoad, CopySceneTwice, 0, 200'000},
        {"undo + redo a Load", "copy the scene twice", UndoRedoLoad, CopySceneTwice, 1.5},
    };
    RegisterComparisons(comparisons);

    benchmark::RunSpecifiedBenchmarks();
    ReportMemory(memory);
    ReportComparisons(comparisons);
    benchmark::Shutdown();
    return missed == 0 ? 0 : 1;
}
