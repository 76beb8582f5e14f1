// The file layer's cases that Windows has of its own: the codes of its
// failures, read-only files, files open elsewhere, devices by name, a full
// disk, files with several names, and what killed saves leave behind.
#include "SceneFileTestSupport.h"

#include <windows.h>

#include <cstdlib>
#include <optional>

namespace scene {
namespace {

using namespace testing_support;

TEST(SceneFileErrorTest, WindowsCodesMapAsTheWindowShowsThem) {
    const struct {
        int code;
        std::string expected;
    } cases[] = {{ERROR_FILE_NOT_FOUND, "2 File not found"},
                 {ERROR_PATH_NOT_FOUND, "3 Invalid filename"},
                 {ERROR_TOO_MANY_OPEN_FILES, "4 Too many open files"},
                 {ERROR_ACCESS_DENIED, "5 File access denied"},
                 {ERROR_SHARING_VIOLATION, "32 I/O error 32"},
                 {ERROR_DISK_FULL, "112 I/O error 112"},
                 {ERROR_INVALID_NAME, "123 I/O error 123"}};
    for (const auto &[code, expected] : cases) {
        EXPECT_EQ(Describe(SceneFileError::FromOsError(code)), expected) << code;
        EXPECT_EQ(SceneFileError::FromOsError(code).OsError(), code);
    }
    EXPECT_EQ(SceneFileError::PathNotFound().OsError(), ERROR_PATH_NOT_FOUND);
}

std::string Outcome(const std::function<void()> &operation) {
    try {
        operation();
    } catch (const SceneFileError &error) {
        return Describe(error);
    }
    return "ok";
}

// What a file held a case's path before the save.
Bytes OldScene() { return RandomBytes(SceneFileBytes, 92); }

// Paths that Windows refuses, or that hold no file, as a file dialog or a
// command line can name them. A refused save leaves the file and its folder
// as they were.
struct WindowsPathCase {
    const char *name;
    // Makes what the path names; handles that must stay open go to held.
    std::function<std::string(const fs::path &folder, std::vector<HANDLE> &held)> arrange;
    const char *load;
    const char *save;
    friend void PrintTo(const WindowsPathCase &path, std::ostream *out) { *out << path.name; }
};

class WindowsPathTest : public SceneFileTest, public testing::WithParamInterface<WindowsPathCase> {
protected:
    void TearDown() override {
        for (HANDLE handle : held_)
            ::CloseHandle(handle);
        for (const auto &entry : fs::directory_iterator(folder_))
            ::SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
        SceneFileTest::TearDown();
    }
    std::vector<HANDLE> held_;
};

TEST_P(WindowsPathTest, LoadAndSaveGiveTheSystemsAnswer) {
    const std::string path = GetParam().arrange(folder_, held_);
    const auto before = Entries();

    const auto frames = RandomBytes(BufferBytes, 91);
    auto buffer = BufferOf(frames);
    EXPECT_EQ(Outcome([&] { scene::ReadSceneFile(path, *buffer); }), GetParam().load);
    const std::string saved = Outcome([&] { scene::WriteSceneFile(path, *BufferOf(frames)); });
    EXPECT_EQ(saved, GetParam().save);
    for (HANDLE handle : held_)
        ::CloseHandle(handle);
    held_.clear();
    if (saved != "ok" && fs::exists(Path("scene.bin"))) {
        EXPECT_EQ(ReadBytes(Path("scene.bin")), OldScene()) << "the refused save changed the file";
    }
    EXPECT_EQ(Entries(), before);
}

std::string SceneWithAttribute(const fs::path &folder, DWORD attribute) {
    WriteBytes(folder / "scene.bin", OldScene());
    EXPECT_TRUE(::SetFileAttributesW((folder / "scene.bin").c_str(), attribute));
    return Utf8(folder / "scene.bin");
}

// Another program has the scene open and shares the given access with others.
std::string SceneOpenElsewhere(const fs::path &folder, std::vector<HANDLE> &held, DWORD sharing) {
    WriteBytes(folder / "scene.bin", OldScene());
    held.push_back(::CreateFileW((folder / "scene.bin").c_str(), GENERIC_READ | GENERIC_WRITE, sharing, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    EXPECT_NE(held.back(), INVALID_HANDLE_VALUE);
    return Utf8(folder / "scene.bin");
}

INSTANTIATE_TEST_SUITE_P(
    Paths, WindowsPathTest,
    testing::Values(
        WindowsPathCase{"ReadOnlyFile",
                        [](const fs::path &folder, std::vector<HANDLE> &) {
                            return SceneWithAttribute(folder, FILE_ATTRIBUTE_READONLY);
                        },
                        "ok", "5 File access denied"},
        WindowsPathCase{"HiddenFile",
                        [](const fs::path &folder, std::vector<HANDLE> &) {
                            return SceneWithAttribute(folder, FILE_ATTRIBUTE_HIDDEN);
                        },
                        "ok", "ok"},
        WindowsPathCase{
            "OpenElsewhereSharingNothing",
            [](const fs::path &folder, std::vector<HANDLE> &held) { return SceneOpenElsewhere(folder, held, 0); },
            "32 I/O error 32", "32 I/O error 32"},
        // A program that lets others read and write, but not delete, keeps
        // the file's name: the save cannot put a new file in its place.
        WindowsPathCase{"OpenElsewhereSharingAllButDeletion",
                        [](const fs::path &folder, std::vector<HANDLE> &held) {
                            return SceneOpenElsewhere(folder, held, FILE_SHARE_READ | FILE_SHARE_WRITE);
                        },
                        "ok", "32 I/O error 32"},
        WindowsPathCase{"NameWithACharacterWindowsRefuses",
                        [](const fs::path &folder, std::vector<HANDLE> &) { return Utf8(folder / "a<b.bin"); },
                        "123 I/O error 123", "123 I/O error 123"},
        WindowsPathCase{"NameNotInUtf8",
                        [](const fs::path &folder, std::vector<HANDLE> &) { return Utf8(folder) + "\\\xff.bin"; },
                        "1113 I/O error 1113", "1113 I/O error 1113"},
        // A device takes the bytes as they come and reads as empty.
        WindowsPathCase{"NulDevice", [](const fs::path &, std::vector<HANDLE> &) { return std::string("NUL"); }, "ok",
                        "ok"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SceneFileTest, ReadOnlyAttributeStaysWithARefusedFile) {
    const std::string path = SceneWithAttribute(folder_, FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(Outcome([&] { scene::WriteSceneFile(path, FrameBuffer()); }), "5 File access denied");
    EXPECT_TRUE(::GetFileAttributesW(Path("scene.bin").c_str()) & FILE_ATTRIBUTE_READONLY);
    ::SetFileAttributesW(Path("scene.bin").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Wine's replacement of a file does not carry its attributes over, as the
// system's does.
bool RunsUnderWine() { return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

// The replacement takes the old file's attributes, as the editor's users
// expect of a save.
TEST_F(SceneFileTest, SaveKeepsTheFilesAttributes) {
    if (RunsUnderWine())
        GTEST_SKIP() << "Wine's ReplaceFileW does not carry a file's attributes over to its replacement";
    SceneWithAttribute(folder_, FILE_ATTRIBUTE_HIDDEN);
    const auto frames = RandomBytes(BufferBytes, 94);
    WriteSceneFile(Path("scene.bin"), *BufferOf(frames));
    EXPECT_TRUE(::GetFileAttributesW(Path("scene.bin").c_str()) & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(ReadBytes(Path("scene.bin")), ImageOf(frames));
    EXPECT_EQ(Entries(), std::vector<std::string>{"scene.bin"});
}

// The other names would keep the old scene after a replacement: the scene is
// written into the file itself, which every name then shows.
TEST_F(SceneFileTest, FileWithSeveralNamesIsWrittenInPlace) {
    WriteBytes(Path("scene.bin"), RandomBytes(SceneFileBytes + 500, 95));
    ASSERT_TRUE(::CreateHardLinkW(Path("other name.bin").c_str(), Path("scene.bin").c_str(), nullptr));
    const auto frames = RandomBytes(BufferBytes, 96);
    WriteSceneFile(Path("scene.bin"), *BufferOf(frames));
    EXPECT_EQ(ReadBytes(Path("scene.bin")), ImageOf(frames));
    EXPECT_EQ(ReadBytes(Path("other name.bin")), ImageOf(frames));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"other name.bin", "scene.bin"}));
}

// A drive with little room, which the test fills: the system's own "disk
// full" (ERROR_DISK_FULL). scripts/windows-scene maps one for Wine.
class FullDiskTest : public testing::Test, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        const char *drive = std::getenv("SCENE_EDITOR_SMALL_DRIVE");
        if (!drive || !*drive)
            GTEST_SKIP() << "no small drive to fill: SCENE_EDITOR_SMALL_DRIVE names none (scripts/windows-scene maps "
                            "one when run as root)";
        folder_ = NewTestFolder("full-disk", drive);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    // Takes every byte the drive has left.
    void Fill() {
        HANDLE filler = ::CreateFileW((folder_ / "filler").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(filler, INVALID_HANDLE_VALUE);
        const Bytes block(512, 0xEE);
        DWORD written = 0;
        while (::WriteFile(filler, block.data(), DWORD(block.size()), &written, nullptr) && written > 0) {
        }
        const DWORD error = ::GetLastError();
        ::CloseHandle(filler);
        ASSERT_EQ(error, DWORD(ERROR_DISK_FULL)) << "the drive did not fill";
    }
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto &entry : fs::directory_iterator(folder_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path folder_;
};

TEST_P(FullDiskTest, SaveFailsWithTheSystemsCodeAndKeepsTheOldScene) {
    const bool existing = GetParam();
    const auto old = RandomBytes(SceneFileBytes, 97);
    if (existing)
        WriteBytes(folder_ / "scene.bin", old);
    Fill();
    const auto before = Entries();
    EXPECT_EQ(Outcome([&] { WriteSceneFile(folder_ / "scene.bin", *BufferOf(RandomBytes(BufferBytes, 98))); }),
              "112 I/O error 112");
    EXPECT_EQ(Entries(), before);
    if (existing) {
        EXPECT_EQ(ReadBytes(folder_ / "scene.bin"), old);
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FullDiskTest, testing::Bool(),
                         [](const auto &info) { return info.param ? "OverAScene" : "NewFile"; });

// A process of this test program's own, held suspended: it runs until it is
// ended, and its id is not given to another process while the handle is open.
class HeldProcess final {
public:
    HeldProcess() {
        std::wstring program(MAX_PATH, L'\0');
        program.resize(::GetModuleFileNameW(nullptr, program.data(), DWORD(program.size())));
        std::wstring commandLine = L"\"" + program + L"\" --gtest_list_tests";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        started_ = ::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                                    CREATE_SUSPENDED | CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process_);
    }
    HeldProcess(const HeldProcess &) = delete;
    HeldProcess &operator=(const HeldProcess &) = delete;
    ~HeldProcess() {
        if (!started_)
            return;
        End();
        ::CloseHandle(process_.hThread);
        ::CloseHandle(process_.hProcess);
    }
    bool Started() const { return started_; }
    std::string Id() const { return std::to_string(process_.dwProcessId); }
    void End() {
        ::TerminateProcess(process_.hProcess, 1);
        ::WaitForSingleObject(process_.hProcess, INFINITE);
    }

private:
    bool started_ = false;
    PROCESS_INFORMATION process_{};
};

// The next successful save removes what killed saves of the same file left
// behind, and nothing else: not the files of saves still running, here or
// (held open, so that they cannot be deleted) on another computer sharing
// the folder.
TEST_F(SceneFileTest, SaveRemovesOnlyLeftoversOfEndedSaves) {
    HeldProcess endedSave;
    HeldProcess runningSave;
    ASSERT_TRUE(endedSave.Started() && runningSave.Started());
    endedSave.End();
    const std::string ended = endedSave.Id();
    const std::string running = runningSave.Id();
    const std::vector<std::string> leftovers = {".scene.bin.saving-" + ended + "-0",
                                                ".scene.bin.saving-" + ended + "-17"};
    std::vector<std::string> kept = {
        ".scene.bin.saving-" + running + "-3",   // its save may still be running
        ".other.bin.saving-" + ended + "-1",     // another file's
        ".scene.bin.saving-" + ended + "-1x",    // not the pattern
        ".scene.bin.saving-" + ended,            // not the pattern
        "scene.bin.saving-" + ended + "-1",      // not hidden
        ".scene.bin.saving-" + ended + "-2.bak", // not the pattern
        ".scene.bin.saving--1",                  // no process
    };
    for (const auto &name : leftovers)
        WriteBytes(Path(name), {1});
    for (const auto &name : kept)
        WriteBytes(Path(name), {1});
    const std::string folder = ".scene.bin.saving-" + ended + "-6";
    fs::create_directory(Path(folder));
    const std::string elsewhere = ".scene.bin.saving-" + ended + "-7"; // written by a save on another computer
    WriteBytes(Path(elsewhere), {1});
    HANDLE held = ::CreateFileW(Path(elsewhere).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    kept.insert(kept.end(), {folder, elsewhere, "scene.bin"});

    WriteSceneFile(Path("scene.bin"), FrameBuffer());
    ::CloseHandle(held);
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(Entries(), kept);
}

} // namespace
} // namespace scene
