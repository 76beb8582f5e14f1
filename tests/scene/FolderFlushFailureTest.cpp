// A save whose folder cannot be flushed says so. The failure is injected by
// standing in for the C library's fsync in this test program alone: the
// scene library's calls reach this definition first.
#include "scene/SceneFile.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

bool failFolderFlush = false;

} // namespace

extern "C" int fsync(int fd) {
    struct stat info {};
    if (failFolderFlush && ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        errno = EIO;
        return -1;
    }
    static const auto systemFsync = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fsync"));
    return systemFsync(fd);
}

namespace scene {
namespace {

namespace fs = std::filesystem;

TEST(FolderFlushFailureTest, IsReportedAfterTheFileWasReplaced) {
    std::string pattern = (fs::temp_directory_path() / "folder-flush-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path folder = pattern;
    const fs::path target = folder / "scene.bin";
    FrameBuffer scene;
    scene.MarkEndOfScene(3, 5);

    failFolderFlush = true;
    try {
        WriteSceneFile(target, scene);
        ADD_FAILURE() << "the save reported success";
    } catch (const SceneFileError &error) {
        EXPECT_EQ(error.Code(), 5);
        EXPECT_STREQ(error.what(), "I/O error 5");
    }
    failFolderFlush = false;

    // The file itself already holds the whole new scene, and nothing else was left.
    std::ifstream in(target, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    ASSERT_EQ(bytes.size(), SceneFileBytes);
    EXPECT_EQ(bytes[3 * (FrameOf(3, 5) - 1)], 0x0C);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 1);

    EXPECT_NO_THROW(WriteSceneFile(target, scene));
    fs::remove_all(folder);
}

} // namespace
} // namespace scene
