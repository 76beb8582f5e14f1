// The peak memory of opening a 24-minute song, against the same program
// opening none. The reader keeps figures per frame and per step of its
// analysis, never the samples, so the difference is those figures and the
// buffers of the analysis, not the song's 127 MB. Each run is a process of
// its own that reports its peak resident memory (VmHWM), as start-up is
// measured (CompareStarts.cpp).
//
//   song_memory RUNS           writes the song into a folder of its own, runs
//                              itself with it and without it RUNS times each,
//                              in turn, and compares the medians
//   song_memory --peak [SONG]  opens SONG, if given, and prints its peak in KiB
#include "SynthesisedSong.h"
#include "music/Song.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int SongSeconds = 24 * 60;
constexpr int SongRate = 44'100;
constexpr double TargetMegabytes = 32;

// The most this process has held resident, in KiB.
long PeakKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + std::strlen("VmHWM:"));
    return -1;
}

int ReportPeak(const char *song) {
    if (song && music::ReadSong(song).Beats().empty())
        return 1; // the figure would not be what it is named
    std::printf("%ld\n", PeakKilobytes());
    return 0;
}

// Runs this program with --peak, and the song if given; -1 if it failed.
long PeakOfRun(const std::string &self, const std::string &song) {
    std::string command = "'" + self + "' --peak";
    if (!song.empty())
        command += " '" + song + "'";
    FILE *output = ::popen(command.c_str(), "r");
    if (!output)
        return -1;
    long peak = -1;
    if (std::fscanf(output, "%ld", &peak) != 1)
        peak = -1;
    const int status = ::pclose(output);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? peak : -1;
}

long Median(std::vector<long> values) {
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(values.size() / 2), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[]) {
    if (argc >= 2 && std::strcmp(argv[1], "--peak") == 0 && argc <= 3)
        return ReportPeak(argc == 3 ? argv[2] : nullptr);
    if (argc != 2 || std::atoi(argv[1]) < 1) {
        std::fprintf(stderr, "usage: song_memory RUNS | song_memory --peak [SONG]\n");
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    std::string pattern = (fs::temp_directory_path() / "song-memory-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return 1;
    const fs::path folder = pattern;
    const std::string song = (folder / "24-minutes.wav").string();
    // One channel: the reader mixes to mono first, so a second one would only
    // double the disk the song takes.
    songbench::WriteSong(song, SongRate, 1, SongSeconds);
    const std::string self = fs::read_symlink("/proc/self/exe").string();

    std::vector<long> peaks[2];
    for (int run = 0; run < runs; ++run) {
        // Alternate the order so that neither run always comes second.
        for (int turn = 0; turn < 2; ++turn) {
            const int which = (run + turn) % 2;
            const long peak = PeakOfRun(self, which == 0 ? song : std::string());
            if (peak < 0) {
                std::fprintf(stderr, "song_memory --peak failed\n");
                fs::remove_all(folder);
                return 1;
            }
            peaks[which].push_back(peak);
        }
    }
    fs::remove_all(folder);

    const long withSong = Median(peaks[0]);
    const long withoutSong = Median(peaks[1]);
    const double above = double(withSong - withoutSong) * 1024 / 1e6;
    const bool met = above <= TargetMegabytes;
    std::printf("%d runs of each, medians of the peak resident memory (VmHWM)\n", runs);
    std::printf("%-28s %10ld KiB   %-20s %10ld KiB   above it %6.1f MB   target <= %.0f MB   %s\n",
                "open a 24-minute song", withSong, "no song", withoutSong, above, TargetMegabytes,
                met ? "met" : "MISSED");
    return met ? 0 : 1;
}
