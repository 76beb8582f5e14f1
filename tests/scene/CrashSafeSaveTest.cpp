/*
 * Forks a child that keeps replacing one file with two scenes in turn, kills it after a random
 * delay and compares the file byte for byte with the two whole images. Parent and child share
 * nothing but the target on disk, so the parent waits for the child's death before it reads. The
 * kills repeat up to a count or a time limit, and one last undisturbed save then shows whether
 * leftovers beside the target are cleared.
 */
#include "scene/SceneFile.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace scene {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

std::unique_ptr<FrameBuffer> Filled(std::uint8_t value) {
    auto buffer = std::make_unique<FrameBuffer>();
    for (auto &byte : buffer->Bytes())
        byte = value;
    return buffer;
}

// The file is expected to be the buffer's bytes followed by zeros up to SceneFileBytes, so a file
// that stops short of the padding matches neither image.
Bytes ImageOf(const FrameBuffer &buffer) {
    Bytes image(buffer.Bytes().begin(), buffer.Bytes().end());
    image.resize(SceneFileBytes, 0);
    return image;
}

// A file that cannot be opened gives an empty result, which equals neither image and so fails the
// test too.
Bytes ReadBytes(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

int FilesBeside(const fs::path &target) {
    int count = 0;
    for (const auto &entry : fs::directory_iterator(target.parent_path()))
        count += entry.path() != target;
    return count;
}

// A save killed at any moment leaves the target holding either the complete
// old scene or the complete new one: never a mix, never a short file. What
// a killed save leaves beside it is gone after the next save.
TEST(CrashSafeSaveTest, KilledSavesNeverLeaveAPartialFile) {
    std::string pattern = (fs::temp_directory_path() / "crash-save-XXXXXX").string();
    // mkdtemp replaces the X's in the string itself, so the folder's path can only be taken from
    // it afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path folder = pattern;
    const fs::path target = folder / "scene.bin";

    // 0x11 and 0xEE differ, so a file mixing bytes of both scenes equals neither image.
    const auto old = Filled(0x11);
    const auto fresh = Filled(0xEE);
    const Bytes oldImage = ImageOf(*old);
    const Bytes freshImage = ImageOf(*fresh);
    // The target must exist before the first fork: a child may be killed before it finishes a
    // single save.
    WriteSceneFile(target, *old);

    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::uniform_int_distribution<int> delayMicroseconds(0, 4000);

    constexpr int maximumKills = 300;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int kills = 0;
    int sawOld = 0;
    int sawFresh = 0;
    int killsLeavingFiles = 0;
    int mostFilesLeft = 0;
    for (; kills < maximumKills && std::chrono::steady_clock::now() < deadline; ++kills) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Saves the two scenes in turn until it is killed.
            for (unsigned round = 0;; ++round)
                WriteSceneFile(target, round % 2 == 0 ? *fresh : *old);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        // Reaping the child first means that no write of its own can still change the target while
        // it is read.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child stopped by itself";

        const Bytes now = ReadBytes(target);
        const bool isOld = now == oldImage;
        const bool isFresh = now == freshImage;
        ASSERT_TRUE(isOld || isFresh) << "after kill " << kills << " the target holds " << now.size()
                                      << " bytes of neither scene";
        sawOld += isOld;
        sawFresh += isFresh;
        const int left = FilesBeside(target);
        killsLeavingFiles += left > 0;
        mostFilesLeft = std::max(mostFilesLeft, left);
    }
    const int leftBeforeSave = FilesBeside(target);
    WriteSceneFile(target, *fresh);
    const int leftAfterSave = FilesBeside(target);
    std::printf("%d saves killed: the target held the old scene %d times and the new one %d times; %d kills left "
                "files beside it (at most %d at once, %d before the next save, %d after it)\n",
                kills, sawOld, sawFresh, killsLeavingFiles, mostFilesLeft, leftBeforeSave, leftAfterSave);
    // A run cut off by the deadline after too few kills would prove little, so it fails.
    EXPECT_GE(kills, 50);
    EXPECT_EQ(leftAfterSave, 0);
    fs::remove_all(folder);
}

} // namespace
} // namespace scene
