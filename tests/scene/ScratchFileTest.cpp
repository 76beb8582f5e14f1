// The new file a save writes before renaming it over the target, seen at
// the moment it is created. This test program stands in for the C
// library's openat (the scene library's calls reach this definition first):
// it records how each new file was made, and can act as a file system
// without unnamed files or as another save's clean-up that strikes right
// after a named new file was created.
#include "scene/SceneFile.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct OpenatStandIn {
    bool active = false;
    bool noUnnamedFiles = false;
    std::vector<mode_t> createdWith; // each new file's permissions just after it was made
    // Runs once, after the first file created by name.
    std::function<void(int folder, const char *name)> afterNamedCreation;
};

OpenatStandIn standIn;

bool IsUnnamed(int flags) { return (flags & O_TMPFILE) == O_TMPFILE; }

} // namespace

extern "C" int openat(int folder, const char *path, int flags, ...) {
    int mode = 0;
    if ((flags & O_CREAT) || IsUnnamed(flags)) {
        va_list rest;
        va_start(rest, flags);
        mode = va_arg(rest, int);
        va_end(rest);
    }
    static const auto systemOpenat =
        reinterpret_cast<int (*)(int, const char *, int, ...)>(::dlsym(RTLD_NEXT, "openat"));
    if (!standIn.active)
        return systemOpenat(folder, path, flags, mode);
    if (IsUnnamed(flags) && standIn.noUnnamedFiles) {
        errno = EOPNOTSUPP;
        return -1;
    }
    const int fd = systemOpenat(folder, path, flags, mode);
    if (fd >= 0 && ((flags & O_CREAT) || IsUnnamed(flags))) {
        struct stat info {};
        ::fstat(fd, &info);
        standIn.createdWith.push_back(info.st_mode & 07777);
    }
    if (fd >= 0 && (flags & O_CREAT) && standIn.afterNamedCreation) {
        const auto interfere = std::move(standIn.afterNamedCreation);
        standIn.afterNamedCreation = nullptr;
        interfere(folder, path);
    }
    return fd;
}

namespace scene {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes ReadBytes(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path &path, const Bytes &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A scene that differs from the old file's bytes, and the file it gives.
FrameBuffer NewScene() {
    FrameBuffer scene;
    scene.MarkEndOfScene(3, 5);
    return scene;
}

Bytes ImageOf(const FrameBuffer &scene) {
    Bytes image(scene.Bytes().begin(), scene.Bytes().end());
    image.resize(SceneFileBytes, 0);
    return image;
}

class ScratchFileTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "scratch-file-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        // No umask hides what mode a new file is made with.
        savedUmask_ = ::umask(0);
        standIn = {};
        standIn.noUnnamedFiles = true;
    }
    void TearDown() override {
        standIn = {};
        for (int fd : held_)
            ::close(fd);
        ::umask(savedUmask_);
        fs::remove_all(folder_);
    }
    void Save(const FrameBuffer &scene) {
        standIn.active = true;
        try {
            WriteSceneFile(folder_ / "scene.bin", scene);
        } catch (...) {
            standIn.active = false;
            throw;
        }
        standIn.active = false;
    }
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto &entry : fs::directory_iterator(folder_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path folder_;
    mode_t savedUmask_ = 0;
    std::vector<int> held_; // descriptors an interference keeps open
};

// Where the file system has no unnamed files, the new file has a name from
// the moment it is made, and anyone its mode lets in can open it. It is made
// private and given the old file's mode only once it has its owner.
TEST_F(ScratchFileTest, NamedNewFileIsPrivateUntilItHasTheOldFilesMode) {
    for (const mode_t mode : {0600, 0640, 0644, 0666}) {
        SCOPED_TRACE("old file's mode " + std::to_string(mode));
        WriteBytes(folder_ / "scene.bin", Bytes(SceneFileBytes, 0x11));
        ASSERT_EQ(::chmod((folder_ / "scene.bin").c_str(), mode), 0);
        standIn.createdWith.clear();

        ASSERT_NO_THROW(Save(NewScene()));

        ASSERT_EQ(standIn.createdWith.size(), 1u);
        EXPECT_EQ(standIn.createdWith[0] & 077, 0u) << "made with mode " << std::oct << standIn.createdWith[0];
        struct stat saved {};
        ASSERT_EQ(::stat((folder_ / "scene.bin").c_str(), &saved), 0);
        EXPECT_EQ(saved.st_mode & 07777, mode);
        EXPECT_TRUE(ReadBytes(folder_ / "scene.bin") == ImageOf(NewScene())) << "the file does not hold the new scene";
    }
}

// Another save of the same file, whose pid this process cannot see, may
// clean up in the moment between the creation of a named new file and its
// lock. The save notices, takes another name and succeeds; a file another
// save made under the same name is left alone.
struct InterferenceCase {
    const char *name;
    std::function<void(int folder, const char *name, std::vector<int> &held)> interfere;
    const char *foreignFile; // a file that must survive, or nullptr
    friend void PrintTo(const InterferenceCase &interference, std::ostream *out) { *out << interference.name; }
};

class CleanUpRaceTest : public ScratchFileTest, public testing::WithParamInterface<InterferenceCase> {};

TEST_P(CleanUpRaceTest, SaveTakesAnotherNameAndSucceeds) {
    WriteBytes(folder_ / "scene.bin", Bytes(SceneFileBytes, 0x11));
    std::string interferedWith;
    standIn.afterNamedCreation = [&](int folder, const char *name) {
        interferedWith = name;
        GetParam().interfere(folder, name, held_);
    };

    ASSERT_NO_THROW(Save(NewScene()));

    ASSERT_FALSE(interferedWith.empty()) << "no file was created by name";
    // The clean-up finishes: it removes the file it holds, which the save
    // must not have used.
    for (int fd : held_) {
        struct stat heldFile {};
        struct stat saved {};
        ASSERT_EQ(::fstat(fd, &heldFile), 0);
        ASSERT_EQ(::stat((folder_ / "scene.bin").c_str(), &saved), 0);
        EXPECT_NE(heldFile.st_ino, saved.st_ino) << "the save used a file the clean-up held";
        fs::remove(folder_ / interferedWith);
    }
    EXPECT_TRUE(ReadBytes(folder_ / "scene.bin") == ImageOf(NewScene())) << "the file does not hold the new scene";
    std::vector<std::string> expected{"scene.bin"};
    if (GetParam().foreignFile) {
        expected.push_back(interferedWith);
        EXPECT_TRUE(ReadBytes(folder_ / interferedWith) == Bytes{0x42}) << "another save's file was changed";
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Entries(), expected);
}

void RemoveIt(int folder, const char *name, std::vector<int> &) { ::unlinkat(folder, name, 0); }

// The clean-up has taken the lock and is about to remove the file when the
// save tries to lock it.
void HoldIt(int folder, const char *name, std::vector<int> &held) {
    const int fd = ::openat(folder, name, O_RDONLY | O_CLOEXEC);
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &lock), 0);
    held.push_back(fd);
}

// A save whose pid is the same number in its own namespace makes its file
// under the freed name.
void RemoveItAndMakeAnother(int folder, const char *name, std::vector<int> &) {
    ::unlinkat(folder, name, 0);
    const int fd = ::openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    const std::uint8_t byte = 0x42;
    ASSERT_EQ(::write(fd, &byte, 1), 1);
    ::close(fd);
}

INSTANTIATE_TEST_SUITE_P(CleanUps, CleanUpRaceTest,
                         testing::Values(InterferenceCase{"RemovedBeforeItWasLocked", RemoveIt, nullptr},
                                         InterferenceCase{"HeldByTheCleanUp", HoldIt, nullptr},
                                         InterferenceCase{"NameTakenByAnotherSave", RemoveItAndMakeAnother, "kept"}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace scene
