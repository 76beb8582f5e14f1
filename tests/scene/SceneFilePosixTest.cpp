// The file layer's cases that only POSIX systems have: pipes, sockets,
// terminals and devices, permission bits, owners and access lists, leases,
// resource limits, links, and files held by saves in other processes.
#include "SceneFileTestSupport.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/loop.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace scene {
namespace {

using namespace testing_support;

constexpr uid_t UnprivilegedUser = 65534;

// Runs a file operation in a child process, optionally as an unprivileged
// user (permission bits do not stop root) or with a resource limit, and
// returns "ok" or the error's code and text. An operation that has not
// returned within ten seconds is killed and reported as hanging.
std::string InChild(const std::function<void()> &operation, const std::function<void()> &prepare = {}) {
    int channel[2];
    if (::pipe(channel) != 0)
        return "pipe failed";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        if (prepare)
            prepare();
        std::string result = "ok";
        try {
            operation();
        } catch (const SceneFileError &error) {
            result = Describe(error);
        }
        (void)!::write(channel[1], result.data(), result.size());
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string result;
    char chunk[256];
    pollfd answer{channel[0], POLLIN, 0};
    bool hung = false;
    while (!(hung = ::poll(&answer, 1, 10000) == 0)) {
        const ssize_t got = ::read(channel[0], chunk, sizeof chunk);
        if (got <= 0)
            break;
        result.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(channel[0]);
    if (hung)
        ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    return hung ? "hung" : result;
}

void DropPrivileges() {
    if (::getuid() != 0)
        return;
    if (::setgroups(0, nullptr) != 0 || ::setgid(UnprivilegedUser) != 0 || ::setuid(UnprivilegedUser) != 0)
        ::_exit(1);
}

TEST_F(SceneFileTest, ErrorNumbersMapByMeaningNotByValue) {
    const struct {
        int osError;
        std::string expected;
    } cases[] = {{ENOENT, "2 File not found"},      {ENOTDIR, "3 Invalid filename"},  {EMFILE, "4 Too many open files"},
                 {ENFILE, "4 Too many open files"}, {EACCES, "5 File access denied"}, {EPERM, "5 File access denied"},
                 {EROFS, "5 File access denied"},   {EISDIR, "5 File access denied"}, {EIO, "5 I/O error 5"},
                 {ESRCH, "3 I/O error 3"},          {EINTR, "4 I/O error 4"},         {ENOSPC, "28 I/O error 28"}};
    for (const auto &[osError, expected] : cases)
        EXPECT_EQ(Describe(SceneFileError::FromOsError(osError)), expected) << osError;
    EXPECT_EQ(Describe(SceneFileError::CloseFailed(EIO)), "1 I/O error 1");
}

// Callers that word failures their own way get the system's number; a
// missing folder is told apart from a missing file there as well.
TEST_F(SceneFileTest, ErrorsKeepTheSystemsNumber) {
    for (const int osError : {ENOENT, EMFILE, EACCES, EISDIR, EFBIG, ENOSPC})
        EXPECT_EQ(SceneFileError::FromOsError(osError).OsError(), osError);
    EXPECT_EQ(SceneFileError::FromOsError(ENOTDIR).OsError(), ENOTDIR);
    EXPECT_EQ(SceneFileError::CloseFailed(EIO).OsError(), EIO);
    const auto readingFails = [](const fs::path &path) {
        FrameBuffer buffer;
        try {
            ReadSceneFile(path, buffer);
        } catch (const SceneFileError &error) {
            return error.OsError();
        }
        return 0;
    };
    EXPECT_EQ(readingFails(Path("nothing.bin")), ENOENT);
    EXPECT_EQ(readingFails(InMissingFolder(folder_)), ENOTDIR);
}

TEST_F(SceneFileTest, TooManyOpenFiles) {
    WriteBytes(Path("in.bin"), {1, 2, 3});
    const auto path = Path("in.bin");
    const auto lowerLimit = [] {
        const rlimit limit{64, 64};
        ::setrlimit(RLIMIT_NOFILE, &limit);
    };
    EXPECT_EQ(InChild(
                  [&] {
                      // Sanitizer runtimes need descriptors of their own to check the
                      // error's type; let them do it once before every descriptor is taken.
                      EXPECT_EQ(SceneFileError::FromOsError(EMFILE).Code(), 4);
                      std::vector<int> held;
                      for (int fd; (fd = ::dup(STDIN_FILENO)) >= 0;)
                          held.push_back(fd);
                      const auto release = [&] {
                          for (int fd : held)
                              ::close(fd);
                      };
                      FrameBuffer buffer;
                      try {
                          ReadSceneFile(path, buffer);
                      } catch (...) {
                          release();
                          throw;
                      }
                      release();
                  },
                  lowerLimit),
              "4 Too many open files");
}

// A full disk and a file-size limit both surface as the system's own number.
TEST_F(SceneFileTest, WriteErrorsShowTheSystemNumber) {
    EXPECT_EQ(InChild([] { WriteSceneFile("/dev/full", FrameBuffer()); }), "28 I/O error 28");

    const auto old = RandomBytes(SceneFileBytes, 5);
    WriteBytes(Path("scene.bin"), old);
    const auto path = Path("scene.bin");
    const auto limitFileSize = [] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{65536, 65536};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    };
    EXPECT_EQ(InChild([&] { WriteSceneFile(path, FrameBuffer()); }, limitFileSize), "27 I/O error 27");
    EXPECT_EQ(ReadBytes(path), old);
    EXPECT_EQ(Entries(), std::vector<std::string>{"scene.bin"});
}

// Bytes of any length are saved as a scene is. Written in place (the file
// has a second name), the file is cut to the new length, and a file-size
// limit below it is refused before the old bytes are touched.
struct AnyBytesCase {
    const char *name;
    std::size_t before; // 0: no file yet
    std::size_t after;
    bool twoNames;
    rlim_t sizeLimit;
    const char *expected;
    friend void PrintTo(const AnyBytesCase &c, std::ostream *out) { *out << c.name; }
};

class AnyBytesTest : public SceneFileTest, public testing::WithParamInterface<AnyBytesCase> {};

TEST_P(AnyBytesTest, FileHoldsTheOldBytesOrTheNew) {
    const AnyBytesCase &c = GetParam();
    const auto path = Path("text.csv");
    const auto old = RandomBytes(c.before, 50);
    if (c.before > 0)
        WriteBytes(path, old);
    if (c.twoNames)
        fs::create_hard_link(path, Path("also.csv"));
    const auto bytes = RandomBytes(c.after, 51);
    const auto limitFileSize = [&] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{c.sizeLimit, c.sizeLimit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    };
    EXPECT_EQ(InChild([&] { WriteFileAtomically(path, bytes); }, limitFileSize), c.expected);
    const bool written = c.expected == std::string("ok");
    EXPECT_EQ(ReadBytes(path), written ? bytes : old);
    if (c.twoNames) {
        EXPECT_EQ(ReadBytes(Path("also.csv")), written ? bytes : old);
    }
    EXPECT_EQ(Entries().size(), c.twoNames ? 2u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, AnyBytesTest,
    testing::Values(AnyBytesCase{"NewFile", 0, 1000, false, RLIM_INFINITY, "ok"},
                    AnyBytesCase{"ReplacedByNothing", 1000, 0, false, RLIM_INFINITY, "ok"},
                    AnyBytesCase{"ReplacedByMore", 1000, 300000, false, RLIM_INFINITY, "ok"},
                    AnyBytesCase{"InPlaceByLess", 300000, 10, true, RLIM_INFINITY, "ok"},
                    AnyBytesCase{"InPlaceByMore", 10, 300000, true, RLIM_INFINITY, "ok"},
                    AnyBytesCase{"InPlaceWithinTheSizeLimit", 100, 10000, true, 65536, "ok"},
                    AnyBytesCase{"ReplacedPastTheSizeLimit", 100, 10000, false, 8192, "27 I/O error 27"},
                    AnyBytesCase{"InPlacePastTheSizeLimit", 100, 10000, true, 8192, "27 I/O error 27"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SceneFileTest, ReadOnlyFileLoadsButRefusesToBeSavedOver) {
    const auto old = RandomBytes(SceneFileBytes, 6);
    const auto path = Path("locked.bin");
    WriteBytes(path, old);
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    EXPECT_EQ(InChild(
                  [&] {
                      FrameBuffer buffer;
                      ReadSceneFile(path, buffer);
                  },
                  DropPrivileges),
              "ok");
    EXPECT_EQ(InChild([&] { WriteSceneFile(path, FrameBuffer()); }, DropPrivileges), "5 File access denied");
    EXPECT_EQ(ReadBytes(path), old);
    EXPECT_EQ(Entries(), std::vector<std::string>{"locked.bin"});
}

TEST_F(SceneFileTest, ReadOnlyFolderRefusesANewFile) {
    fs::create_directory(Path("locked"));
    fs::permissions(Path("locked"), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
    const auto path = Path("locked") / "new.bin";
    EXPECT_EQ(InChild([&] { WriteSceneFile(path, FrameBuffer()); }, DropPrivileges), "5 File access denied");
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(SceneFileTest, UnreadableFileIsAccessDenied) {
    const auto path = Path("secret.bin");
    WriteBytes(path, {1});
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(InChild(
                  [&] {
                      FrameBuffer buffer;
                      ReadSceneFile(path, buffer);
                  },
                  DropPrivileges),
              "5 File access denied");
}

TEST_F(SceneFileTest, SavingOverAFileKeepsItsPermissionBits) {
    const auto path = Path("scene.bin");
    WriteBytes(path, {1, 2});
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    WriteSceneFile(path, FrameBuffer());
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(fs::file_size(path), SceneFileBytes);
}

TEST_F(SceneFileTest, PrivilegedSaveKeepsTheOwner) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only a privileged saver can keep another user's ownership";
    const auto path = Path("theirs.bin");
    WriteBytes(path, {1});
    ASSERT_EQ(::chown(path.c_str(), UnprivilegedUser, UnprivilegedUser), 0);
    WriteSceneFile(path, FrameBuffer());
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, UnprivilegedUser);
    EXPECT_EQ(info.st_gid, UnprivilegedUser);
}

TEST_F(SceneFileTest, SavingThroughALinkReplacesTheFileItPointsTo) {
    fs::create_directory(Path("real"));
    WriteBytes(Path("real") / "scene.bin", {9});
    fs::create_symlink("real/scene.bin", Path("link.bin"));

    const auto image = RandomBytes(BufferBytes, 9);
    WriteSceneFile(Path("link.bin"), *BufferOf(image));

    EXPECT_TRUE(fs::is_symlink(Path("link.bin")));
    const auto file = ReadBytes(Path("real") / "scene.bin");
    ASSERT_EQ(file.size(), SceneFileBytes);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), file.begin()));
    EXPECT_EQ(fs::directory_iterator(Path("real"))->path().filename(), "scene.bin");
}

// Paths a file dialog can name that hold no file: Load and Save return at
// once, refuse pipes and sockets, and leave the scene and the path as they
// were; character devices read and take bytes like files.
struct SpecialPathCase {
    const char *name;
    const char *device; // a device's path, or nullptr for a pipe or socket made in the folder
    enum class Peer { None, SilentWriter, Socket } peer;
    const char *load; // "ok" or the error's code and text
    const char *save;
    friend void PrintTo(const SpecialPathCase &special, std::ostream *out) { *out << special.name; }
};

class SpecialPathTest : public SceneFileTest, public testing::WithParamInterface<SpecialPathCase> {
protected:
    // Makes the path; descriptors that keep a peer alive go to held_.
    fs::path Arrange() {
        const SpecialPathCase &special = GetParam();
        if (special.device)
            return special.device;
        const fs::path path = Path("special.bin");
        if (special.peer == SpecialPathCase::Peer::Socket) {
            const int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
            EXPECT_EQ(::bind(listening, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
            EXPECT_EQ(::listen(listening, 1), 0);
            held_.push_back(listening);
            return path;
        }
        EXPECT_EQ(::mkfifo(path.c_str(), 0666), 0);
        // Open for both ends, a peer that is there but never writes nor reads.
        if (special.peer == SpecialPathCase::Peer::SilentWriter)
            held_.push_back(::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
        return path;
    }
    void TearDown() override {
        for (int fd : held_)
            ::close(fd);
        SceneFileTest::TearDown();
    }
    std::vector<int> held_;
};

TEST_P(SpecialPathTest, LoadReturnsAtOnceAndRefusesWhatHoldsNoScene) {
    const fs::path path = Arrange();
    const auto before = RandomBytes(BufferBytes, 21);
    const std::string expected = GetParam().load;
    EXPECT_EQ(InChild([&] {
                  auto buffer = BufferOf(before);
                  try {
                      ReadSceneFile(path, *buffer);
                  } catch (const SceneFileError &) {
                      if (!(*buffer == *BufferOf(before)))
                          throw SceneFileError(0, "the failed load changed the scene");
                      throw;
                  }
                  if (!(*buffer == FrameBuffer()))
                      throw SceneFileError(0, "a device loaded as something other than an empty scene");
              }),
              expected);
}

TEST_P(SpecialPathTest, SaveReturnsAtOnceAndRefusesWhatHoldsNoScene) {
    const fs::path path = Arrange();
    const auto type = fs::symlink_status(path).type();
    const auto entries = Entries();
    EXPECT_EQ(InChild([&] { WriteSceneFile(path, *BufferOf(RandomBytes(BufferBytes, 22))); }), GetParam().save);
    EXPECT_EQ(fs::symlink_status(path).type(), type);
    EXPECT_EQ(Entries(), entries);
}

INSTANTIATE_TEST_SUITE_P(
    NonRegularPaths, SpecialPathTest,
    testing::Values(SpecialPathCase{"PipeWithoutPeer", nullptr, SpecialPathCase::Peer::None, "5 File access denied",
                                    "5 File access denied"},
                    SpecialPathCase{"PipeWithSilentPeer", nullptr, SpecialPathCase::Peer::SilentWriter,
                                    "5 File access denied", "5 File access denied"},
                    SpecialPathCase{"Socket", nullptr, SpecialPathCase::Peer::Socket, "5 File access denied",
                                    "5 File access denied"},
                    SpecialPathCase{"DevZero", "/dev/zero", SpecialPathCase::Peer::None, "ok", "ok"},
                    SpecialPathCase{"DevNull", "/dev/null", SpecialPathCase::Peer::None, "ok", "ok"},
                    SpecialPathCase{"DevFull", "/dev/full", SpecialPathCase::Peer::None, "ok", "28 I/O error 28"}),
    [](const auto &info) { return std::string(info.param.name); });

// A terminal is a character device like /dev/null, but it answers a read
// only when someone types and takes a write only as fast as something reads
// the screen. However it is named, Load and Save refuse it at once.
struct TerminalCase {
    const char *name;
    const char *path; // nullptr for the terminal's own name under /dev/pts
    enum class Attach { None, Controlling, StandardInput, StandardOutput } attach;
    friend void PrintTo(const TerminalCase &terminal, std::ostream *out) { *out << terminal.name; }
};

class TerminalTest : public SceneFileTest, public testing::WithParamInterface<TerminalCase> {
protected:
    void SetUp() override {
        SceneFileTest::SetUp();
        controller_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(controller_, 0);
        ASSERT_EQ(::grantpt(controller_), 0);
        ASSERT_EQ(::unlockpt(controller_), 0);
        terminal_ = ::ptsname(controller_);
    }
    void TearDown() override {
        ::close(controller_);
        SceneFileTest::TearDown();
    }
    // Runs in the child: makes the terminal what the case's path names there.
    void AttachTerminal() const {
        using Attach = TerminalCase::Attach;
        const Attach attach = GetParam().attach;
        if (attach == Attach::None)
            return;
        // A session leader opening a terminal without O_NOCTTY makes it its
        // controlling terminal, the one /dev/tty names.
        if (attach == Attach::Controlling && ::setsid() < 0)
            ::_exit(1);
        const int fd = ::open(terminal_.c_str(), attach == Attach::Controlling ? O_RDWR : O_RDWR | O_NOCTTY);
        if (fd < 0)
            ::_exit(1);
        if (attach == Attach::StandardInput && ::dup2(fd, STDIN_FILENO) < 0)
            ::_exit(1);
        if (attach == Attach::StandardOutput && ::dup2(fd, STDOUT_FILENO) < 0)
            ::_exit(1);
    }

    int controller_ = -1;
    std::string terminal_;
};

TEST_P(TerminalTest, LoadAndSaveRefuseAtOnce) {
    const std::string path = GetParam().path ? GetParam().path : terminal_;
    const auto attach = [this] { AttachTerminal(); };
    EXPECT_EQ(InChild(
                  [&] {
                      FrameBuffer buffer;
                      ReadSceneFile(path, buffer);
                  },
                  attach),
              "5 File access denied");
    EXPECT_EQ(InChild([&] { WriteSceneFile(path, FrameBuffer()); }, attach), "5 File access denied");
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, TerminalTest,
    testing::Values(TerminalCase{"PseudoTerminal", nullptr, TerminalCase::Attach::None},
                    TerminalCase{"ControllingTerminal", "/dev/tty", TerminalCase::Attach::Controlling},
                    TerminalCase{"StandardInputFromATerminal", "/dev/stdin", TerminalCase::Attach::StandardInput},
                    TerminalCase{"StandardOutputToATerminal", "/dev/stdout", TerminalCase::Attach::StandardOutput}),
    [](const auto &info) { return std::string(info.param.name); });

// A block device holds a file system; a scene written over its start would
// destroy it. A loop device over a file in the folder stands in for a disk.
class BlockDeviceTest : public SceneFileTest, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        SceneFileTest::SetUp();
        if (::geteuid() != 0)
            GTEST_SKIP() << "attaching a loop device needs root";
        disk_ = RandomBytes(2 * SceneFileBytes, 31);
        WriteBytes(Path("disk.img"), disk_);
        const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
        if (control < 0)
            GTEST_SKIP() << "no loop devices here";
        const int backing = ::open(Path("disk.img").c_str(), O_RDWR | O_CLOEXEC);
        // Another test may take the free device first; then ask again.
        for (int attempt = 0; attempt < 20 && loop_ < 0; ++attempt) {
            const int number = ::ioctl(control, LOOP_CTL_GET_FREE);
            if (number < 0)
                break;
            device_ = "/dev/loop" + std::to_string(number);
            loop_ = ::open(device_.c_str(), O_RDWR | O_CLOEXEC);
            if (loop_ >= 0 && ::ioctl(loop_, LOOP_SET_FD, backing) != 0) {
                ::close(loop_);
                loop_ = -1;
            }
        }
        ::close(backing);
        ::close(control);
        if (loop_ < 0)
            GTEST_SKIP() << "no loop device could be attached";
    }
    void TearDown() override {
        if (loop_ >= 0) {
            ::ioctl(loop_, LOOP_CLR_FD);
            ::close(loop_);
        }
        SceneFileTest::TearDown();
    }

    Bytes disk_;
    std::string device_;
    int loop_ = -1;
};

TEST_P(BlockDeviceTest, LoadAndSaveRefuseIt) {
    std::string path = device_;
    if (GetParam()) {
        fs::create_symlink(device_, Path("disk.bin"));
        path = Path("disk.bin");
    }
    const auto before = RandomBytes(BufferBytes, 32);
    EXPECT_EQ(InChild([&] {
                  auto buffer = BufferOf(before);
                  ReadSceneFile(path, *buffer);
              }),
              "5 File access denied");
    EXPECT_EQ(InChild([&] { WriteSceneFile(path, *BufferOf(before)); }), "5 File access denied");
    // Whatever reached the device is in the file behind it once the device is flushed.
    ASSERT_EQ(::fsync(loop_), 0);
    EXPECT_TRUE(ReadBytes(Path("disk.img")) == disk_) << "the device was written";
    EXPECT_EQ(fs::is_symlink(path), GetParam());
}

INSTANTIATE_TEST_SUITE_P(ByNameOrLink, BlockDeviceTest, testing::Bool(),
                         [](const auto &info) { return info.param ? "ThroughALink" : "ByItsName"; });

// File servers hold leases on the files they serve. An open that conflicts
// with one fails at once and tells the holder to let go; the file layer
// waits a little for that, and reports the conflict if the holder does not.
struct LeaseCase {
    const char *name;
    bool holderLetsGo;
    const char *expected;
    friend void PrintTo(const LeaseCase &lease, std::ostream *out) { *out << lease.name; }
};

class LeaseTest : public SceneFileTest, public testing::WithParamInterface<LeaseCase> {
protected:
    void TearDown() override {
        EndHolder();
        SceneFileTest::TearDown();
    }
    // Reading the file while the lease is held would wait for the holder.
    void EndHolder() {
        if (holder_ <= 0)
            return;
        ::close(done_);
        ::waitpid(holder_, nullptr, 0);
        holder_ = -1;
    }
    // Starts a process that holds a write lease on the file, as a file server
    // would, and lets go when told to if the case says so.
    void HoldLease(const fs::path &path) {
        int ready[2];
        int done[2];
        ASSERT_EQ(::pipe(ready), 0);
        ASSERT_EQ(::pipe(done), 0);
        const bool letsGo = GetParam().holderLetsGo;
        holder_ = ::fork();
        ASSERT_GE(holder_, 0);
        if (holder_ == 0) {
            ::close(ready[0]);
            ::close(done[1]);
            // The notice to let go is SIGIO; it is taken by waiting for it.
            sigset_t notice;
            sigemptyset(&notice);
            sigaddset(&notice, SIGIO);
            ::sigprocmask(SIG_BLOCK, &notice, nullptr);
            const int fd = ::open(path.c_str(), O_RDONLY);
            const char held = fd >= 0 && ::fcntl(fd, F_SETLEASE, F_WRLCK) == 0 ? 'y' : 'n';
            (void)!::write(ready[1], &held, 1);
            const timespec safety{10, 0};
            if (letsGo && ::sigtimedwait(&notice, nullptr, &safety) == SIGIO)
                ::fcntl(fd, F_SETLEASE, F_UNLCK);
            char end;
            (void)!::read(done[0], &end, 1); // returns when the test is over
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(done[0]);
        done_ = done[1];
        char held = 'n';
        ASSERT_EQ(::read(ready[0], &held, 1), 1);
        ::close(ready[0]);
        ASSERT_EQ(held, 'y') << "no lease could be taken here";
    }

    pid_t holder_ = -1;
    int done_ = -1;
};

TEST_P(LeaseTest, LoadWaitsBrieflyForTheHolder) {
    const auto path = Path("served.bin");
    const auto file = RandomBytes(SceneFileBytes, 41);
    WriteBytes(path, file);
    HoldLease(path);
    EXPECT_EQ(InChild([&] {
                  FrameBuffer buffer;
                  ReadSceneFile(path, buffer);
                  if (!(buffer == *BufferOf(file)))
                      throw SceneFileError(0, "the loaded scene is not the file's");
              }),
              GetParam().expected);
}

// A save writes in place into a file with several names; that open waits
// for the holder the same way.
TEST_P(LeaseTest, InPlaceSaveWaitsBrieflyForTheHolder) {
    const auto old = RandomBytes(SceneFileBytes, 43);
    WriteBytes(Path("served.bin"), old);
    fs::create_hard_link(Path("served.bin"), Path("also.bin"));
    HoldLease(Path("served.bin"));
    const auto frames = RandomBytes(BufferBytes, 44);
    const auto path = Path("served.bin");
    EXPECT_EQ(InChild([&] { WriteSceneFile(path, *BufferOf(frames)); }), GetParam().expected);
    const bool saved = GetParam().expected == std::string("ok");
    EndHolder();
    EXPECT_TRUE(ReadBytes(Path("also.bin")) == (saved ? ImageOf(frames) : old));
}

INSTANTIATE_TEST_SUITE_P(Holders, LeaseTest,
                         testing::Values(LeaseCase{"HolderLetsGo", true, "ok"},
                                         LeaseCase{"HolderHoldsOn", false, "11 I/O error 11"}),
                         [](const auto &info) { return std::string(info.param.name); });

// A folder the user may write into but not list still takes a durable save.
TEST_F(SceneFileTest, UnlistableFolderTakesASave) {
    fs::create_directory(Path("dropbox"));
    fs::permissions(Path("dropbox"), fs::perms::owner_all | fs::perms::others_write | fs::perms::others_exec);
    const auto path = Path("dropbox") / "new.bin";
    EXPECT_EQ(InChild([&] { WriteSceneFile(path, *BufferOf(RandomBytes(BufferBytes, 23))); }, DropPrivileges), "ok");
    EXPECT_EQ(fs::file_size(path), SceneFileBytes);
}

// Where a replacement cannot be made, or a new file could not take the old
// one's place unnoticed, the scene is written over the file itself: it keeps
// its inode, its other names and its place under a mount.
struct InPlaceCase {
    const char *name;
    // Makes the file, holding the given bytes, and returns the path to save
    // to and the path through which this process sees the saved file.
    std::function<std::pair<fs::path, fs::path>(const fs::path &folder, const Bytes &old)> arrange;
    std::function<void(const fs::path &folder)> prepare; // in the saving child
    bool needsRoot;                                      // to mount, or to be a user the folder refuses
    friend void PrintTo(const InPlaceCase &inPlace, std::ostream *out) { *out << inPlace.name; }
};

// Every entry under the folder, with its inode, to show that nothing was
// added, removed or replaced.
std::vector<std::pair<std::string, ino_t>> Tree(const fs::path &folder) {
    std::vector<std::pair<std::string, ino_t>> tree;
    for (const auto &entry : fs::recursive_directory_iterator(folder)) {
        struct stat info {};
        ::lstat(entry.path().c_str(), &info);
        tree.emplace_back(entry.path().lexically_relative(folder).string(), info.st_ino);
    }
    std::sort(tree.begin(), tree.end());
    return tree;
}

class InPlaceSaveTest : public SceneFileTest, public testing::WithParamInterface<InPlaceCase> {
protected:
    void SetUp() override {
        SceneFileTest::SetUp();
        if (GetParam().needsRoot && ::geteuid() != 0)
            GTEST_SKIP() << "needs root";
        old_ = RandomBytes(SceneFileBytes, 51);
        std::tie(path_, seen_) = GetParam().arrange(folder_, old_);
    }
    std::function<void()> Prepare(const std::function<void()> &more = {}) const {
        return [this, more] {
            if (GetParam().prepare)
                GetParam().prepare(folder_);
            if (more)
                more();
        };
    }

    Bytes old_;
    fs::path path_;
    fs::path seen_;
};

TEST_P(InPlaceSaveTest, WritesOverTheFileItself) {
    const auto before = Tree(folder_);
    const auto frames = RandomBytes(BufferBytes, 52);
    EXPECT_EQ(InChild([&] { WriteSceneFile(path_, *BufferOf(frames)); }, Prepare()), "ok");
    EXPECT_TRUE(ReadBytes(seen_) == ImageOf(frames)) << "the file does not hold the new scene";
    EXPECT_EQ(Tree(folder_), before);
}

// The limit is checked before the old scene is touched.
TEST_P(InPlaceSaveTest, FileSizeLimitKeepsTheOldScene) {
    const auto before = Tree(folder_);
    const auto limitFileSize = [] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{65536, 65536};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    };
    EXPECT_EQ(InChild([&] { WriteSceneFile(path_, *BufferOf(RandomBytes(BufferBytes, 53))); }, Prepare(limitFileSize)),
              "27 I/O error 27");
    EXPECT_TRUE(ReadBytes(seen_) == old_) << "the old scene was changed";
    EXPECT_EQ(Tree(folder_), before);
}

std::pair<fs::path, fs::path> HardLinked(const fs::path &folder, const Bytes &old) {
    WriteBytes(folder / "scene.bin", old);
    fs::create_hard_link(folder / "scene.bin", folder / "other name.bin");
    return {folder / "scene.bin", folder / "other name.bin"};
}

std::pair<fs::path, fs::path> InLockedFolder(const fs::path &folder, const Bytes &old) {
    fs::create_directory(folder / "locked");
    WriteBytes(folder / "locked" / "scene.bin", old);
    // Anyone may write the file, nobody but its owner may add to the folder.
    fs::permissions(folder / "locked" / "scene.bin", fs::perms::owner_read | fs::perms::owner_write |
                                                         fs::perms::group_read | fs::perms::group_write |
                                                         fs::perms::others_read | fs::perms::others_write);
    fs::permissions(folder / "locked", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                           fs::perms::others_read | fs::perms::others_exec);
    return {folder / "locked" / "scene.bin", folder / "locked" / "scene.bin"};
}

// The file mounted over the target lives elsewhere in the folder; the
// mount is made in the saving child's own mount namespace.
std::pair<fs::path, fs::path> MountedOver(const fs::path &folder, const Bytes &old) {
    WriteBytes(folder / "scene.bin", Bytes(10, 1));
    WriteBytes(folder / "mounted.bin", old);
    return {folder / "scene.bin", folder / "mounted.bin"};
}

void MountOverTheTarget(const fs::path &folder) {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount((folder / "mounted.bin").c_str(), (folder / "scene.bin").c_str(), nullptr, MS_BIND, nullptr) != 0)
        ::_exit(1);
}

INSTANTIATE_TEST_SUITE_P(Files, InPlaceSaveTest,
                         testing::Values(InPlaceCase{"HardLinkedFile", HardLinked, {}, false},
                                         InPlaceCase{"WritableFileInAFolderThatTakesNoNewFile", InLockedFolder,
                                                     [](const fs::path &) { DropPrivileges(); }, true},
                                         InPlaceCase{"MountPoint", MountedOver, MountOverTheTarget, true}),
                         [](const auto &info) { return std::string(info.param.name); });

// The links /proc keeps for open descriptors (/dev/stdout, /dev/fd/N)
// only look like symbolic links: their text names a pipe ("pipe:[N]"), a
// deleted file ("<old path> (deleted)"), or a file by its name. The file is
// saved through the link itself, never to a new file named by the link's
// text, and never replaced: the descriptor would stay with the old file (a
// shell's further output would go into a file without a name).
struct DescriptorLinkCase {
    const char *name;
    const char *path;
    // Runs in the saving child: opens the descriptor the path names.
    std::function<void(const fs::path &folder)> prepare;
    const char *expected;
    const char *savedAs; // the name that holds the scene afterwards, or nullptr for the descriptor's file
    friend void PrintTo(const DescriptorLinkCase &link, std::ostream *out) { *out << link.name; }
};

constexpr int LinkedDescriptor = 100;

void OpenAtLinkedDescriptor(const fs::path &path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0644);
    if (fd < 0 || ::dup2(fd, LinkedDescriptor) < 0)
        ::_exit(1);
    ::close(fd);
}

class DescriptorLinkTest : public SceneFileTest, public testing::WithParamInterface<DescriptorLinkCase> {};

TEST_P(DescriptorLinkTest, SavesThroughTheLinkOrRefuses) {
    WriteBytes(Path("scene.bin"), RandomBytes(SceneFileBytes, 61));
    const auto before = Entries();
    const auto frames = RandomBytes(BufferBytes, 62);
    const DescriptorLinkCase &link = GetParam();
    EXPECT_EQ(InChild(
                  [&] {
                      WriteSceneFile(link.path, *BufferOf(frames));
                      Bytes file(SceneFileBytes + 1);
                      const auto got = ::pread(LinkedDescriptor, file.data(), file.size(), 0);
                      file.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
                      if (!link.savedAs && file != ImageOf(frames))
                          throw SceneFileError(0, "the file behind the link does not hold the scene");
                  },
                  [&] { link.prepare(folder_); }),
              link.expected);
    if (link.savedAs) {
        EXPECT_TRUE(ReadBytes(Path(link.savedAs)) == ImageOf(frames)) << link.savedAs << " does not hold the scene";
    }
    EXPECT_EQ(Entries(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Links, DescriptorLinkTest,
    testing::Values(DescriptorLinkCase{"StandardOutputIsAPipe", "/dev/stdout",
                                       [](const fs::path &) {
                                           int ends[2];
                                           if (::pipe(ends) != 0 || ::dup2(ends[1], STDOUT_FILENO) < 0)
                                               ::_exit(1);
                                       },
                                       "5 File access denied", nullptr},
                    DescriptorLinkCase{"DeletedFile", "/proc/self/fd/100",
                                       [](const fs::path &folder) {
                                           OpenAtLinkedDescriptor(folder / "gone.bin");
                                           ::unlink((folder / "gone.bin").c_str());
                                       },
                                       "ok", nullptr},
                    DescriptorLinkCase{"FileWithItsName", "/dev/fd/100",
                                       [](const fs::path &folder) { OpenAtLinkedDescriptor(folder / "scene.bin"); },
                                       "ok", nullptr},
                    DescriptorLinkCase{"StandardOutputIsAFile", "/dev/stdout",
                                       [](const fs::path &folder) {
                                           OpenAtLinkedDescriptor(folder / "scene.bin");
                                           if (::dup2(LinkedDescriptor, STDOUT_FILENO) < 0)
                                               ::_exit(1);
                                       },
                                       "ok", nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

// A save into a folder the user may write into but not list flushes the
// folder through the new file. However few descriptors are left, the save
// either succeeds or fails with "Too many open files" before anything changed.
TEST_F(SceneFileTest, FewDescriptorsLeftInAnUnlistableFolder) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "handing the file to the saving user needs root";
    fs::create_directory(Path("dropbox"));
    fs::permissions(Path("dropbox"), fs::perms::owner_all | fs::perms::others_write | fs::perms::others_exec);
    const auto path = Path("dropbox") / "scene.bin";
    const auto frames = RandomBytes(BufferBytes, 71);
    for (int free = 0; free <= 4; ++free) {
        SCOPED_TRACE(std::to_string(free) + " descriptors left");
        const auto old = RandomBytes(SceneFileBytes, static_cast<unsigned>(72 + free));
        WriteBytes(path, old);
        ASSERT_EQ(::chown(path.c_str(), UnprivilegedUser, UnprivilegedUser), 0);
        const auto limitDescriptors = [] {
            const rlimit limit{64, 64};
            ::setrlimit(RLIMIT_NOFILE, &limit);
            DropPrivileges();
        };
        const std::string result = InChild(
            [&] {
                // Sanitizer runtimes need descriptors of their own to check the
                // error's type; let them do it once before the descriptors are taken.
                EXPECT_EQ(SceneFileError::FromOsError(EMFILE).Code(), 4);
                std::vector<int> held;
                for (int fd; (fd = ::dup(STDIN_FILENO)) >= 0;)
                    held.push_back(fd);
                for (int left = 0; left < free && !held.empty(); ++left) {
                    ::close(held.back());
                    held.pop_back();
                }
                const auto release = [&] {
                    for (int fd : held)
                        ::close(fd);
                };
                try {
                    WriteSceneFile(path, *BufferOf(frames));
                } catch (...) {
                    release();
                    throw;
                }
                release();
            },
            limitDescriptors);
        if (result == "ok") {
            EXPECT_TRUE(ReadBytes(path) == ImageOf(frames)) << "the save succeeded without the new scene";
        } else {
            EXPECT_EQ(result, "4 Too many open files");
            EXPECT_TRUE(ReadBytes(path) == old) << "the failed save changed the file";
        }
        EXPECT_EQ(Tree(Path("dropbox")).size(), 1u) << "something was left beside the file";
    }
}

// A save never changes who may read or write the file: owner, group, mode
// and access list stay. Where a new file cannot be given them, the scene is
// written in place; everywhere else the file is still replaced.
struct AccessCase {
    const char *name;
    uid_t owner;
    gid_t group;
    mode_t mode;
    bool accessList;        // grants user 2000 reading and writing
    bool folderDefaultList; // every new file in the folder would grant user 2000 the same
    bool userAttribute;     // the file carries an attribute of its user's
    uid_t saver;            // saves with the same number as its group
    std::vector<gid_t> saverGroups;
    bool replaced;
    friend void PrintTo(const AccessCase &access, std::ostream *out) { *out << access.name; }
};

// The extended attribute holding an access list: its version, then entries
// of tag, permissions and id.
Bytes AccessListGrantingUser2000() {
    Bytes list{2, 0, 0, 0};
    const auto entry = [&](std::uint16_t tag, std::uint16_t perms, std::uint32_t id) {
        for (int shift = 0; shift < 16; shift += 8)
            list.push_back(static_cast<std::uint8_t>(tag >> shift));
        for (int shift = 0; shift < 16; shift += 8)
            list.push_back(static_cast<std::uint8_t>(perms >> shift));
        for (int shift = 0; shift < 32; shift += 8)
            list.push_back(static_cast<std::uint8_t>(id >> shift));
    };
    constexpr std::uint32_t none = 0xFFFFFFFF;
    entry(0x01, 6, none); // owner
    entry(0x02, 6, 2000); // user 2000
    entry(0x04, 4, none); // group
    entry(0x10, 6, none); // mask
    entry(0x20, 0, none); // others
    return list;
}

Bytes AccessListOf(const fs::path &path) {
    Bytes list(256);
    const auto size = ::getxattr(path.c_str(), "system.posix_acl_access", list.data(), list.size());
    list.resize(size < 0 ? 0 : static_cast<std::size_t>(size));
    return list;
}

class AccessTest : public SceneFileTest, public testing::WithParamInterface<AccessCase> {};

TEST_P(AccessTest, SaveKeepsWhoMayReadAndWrite) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "making files of other users needs root";
    const AccessCase &access = GetParam();
    const auto path = Path("scene.bin");
    WriteBytes(path, RandomBytes(SceneFileBytes, 81));
    ASSERT_EQ(::chown(path.c_str(), access.owner, access.group), 0);
    ASSERT_EQ(::chmod(path.c_str(), access.mode), 0);
    const Bytes list = AccessListGrantingUser2000();
    if (access.accessList) {
        ASSERT_EQ(::setxattr(path.c_str(), "system.posix_acl_access", list.data(), list.size(), 0), 0);
    }
    if (access.folderDefaultList) {
        ASSERT_EQ(::setxattr(folder_.c_str(), "system.posix_acl_default", list.data(), list.size(), 0), 0);
    }
    const std::string note = "cue list 4";
    if (access.userAttribute) {
        ASSERT_EQ(::setxattr(path.c_str(), "user.note", note.data(), note.size(), 0), 0);
    }
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    const Bytes listBefore = AccessListOf(path);

    const auto frames = RandomBytes(BufferBytes, 82);
    const auto becomeSaver = [&] {
        if (access.saver == 0)
            return;
        if (::setgroups(access.saverGroups.size(), access.saverGroups.data()) != 0 || ::setgid(access.saver) != 0 ||
            ::setuid(access.saver) != 0)
            ::_exit(1);
    };
    EXPECT_EQ(InChild([&] { WriteSceneFile(path, *BufferOf(frames)); }, becomeSaver), "ok");

    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, access.owner);
    EXPECT_EQ(after.st_gid, access.group);
    EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
    EXPECT_EQ(AccessListOf(path), listBefore);
    if (access.userAttribute) {
        std::string kept(64, '\0');
        const auto size = ::getxattr(path.c_str(), "user.note", kept.data(), kept.size());
        kept.resize(size < 0 ? 0 : static_cast<std::size_t>(size));
        EXPECT_EQ(kept, note);
    }
    EXPECT_EQ(after.st_ino != before.st_ino, access.replaced);
    EXPECT_TRUE(ReadBytes(path) == ImageOf(frames)) << "the file does not hold the new scene";
    EXPECT_EQ(Entries(), std::vector<std::string>{"scene.bin"});
}

INSTANTIATE_TEST_SUITE_P(
    Savers, AccessTest,
    testing::Values(
        AccessCase{"GroupMemberWhoIsNotTheOwner", 2000, 3000, 0660, false, false, false, 1500, {3000}, false},
        AccessCase{"OwnerOutsideTheFilesGroup", 1500, 3000, 0640, false, false, false, 1500, {}, false},
        AccessCase{"FileWithAnAccessList", 1500, 1500, 0660, true, false, false, 1500, {}, false},
        AccessCase{"FolderWithADefaultAccessList", 1500, 1500, 0640, false, true, false, 1500, {}, true},
        AccessCase{"FileWithAnAttributeOfItsUsers", 1500, 1500, 0640, false, false, true, 1500, {}, false},
        AccessCase{"OwnerInTheFilesGroup", 1500, 3000, 0640, false, false, false, 1500, {3000}, true},
        AccessCase{"OwnerWithAPrivateFile", 1500, 1500, 0600, false, false, false, 1500, {}, true},
        AccessCase{"PrivilegedSaverOfAnotherUsersFile", 2000, 3000, 0660, false, false, false, 0, {}, true}),
    [](const auto &info) { return std::string(info.param.name); });

// A pid that ran in this test and no longer does.
pid_t EndedProcess() {
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// The next successful save removes what interrupted saves of the same file
// left behind, and nothing else.
TEST_F(SceneFileTest, SaveRemovesOnlyItsOwnLeftovers) {
    const std::string ended = std::to_string(EndedProcess());
    const std::string running = std::to_string(::getppid());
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
    const std::string link = ".scene.bin.saving-" + ended + "-5";
    const std::string folder = ".scene.bin.saving-" + ended + "-6";
    fs::create_symlink("scene.bin", Path(link)); // not a file the save made
    fs::create_directory(Path(folder));
    kept.insert(kept.end(), {link, folder, "scene.bin"});

    WriteSceneFile(Path("scene.bin"), FrameBuffer());
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(Entries(), kept);
}

// A save in another pid namespace (a sandboxed editor, a container, another
// host on a network folder) names its files with a pid that does not run
// here. While it runs it holds a lock on its file, and the clean-up of this
// save leaves such a file alone; a file nobody holds is a leftover.
TEST_F(SceneFileTest, SaveSparesFilesOfSavesRunningElsewhere) {
    const std::string ended = std::to_string(EndedProcess());
    const std::string running = ".scene.bin.saving-" + ended + "-1";
    const std::string leftover = ".scene.bin.saving-" + ended + "-2";
    WriteBytes(Path(running), {1});
    WriteBytes(Path(leftover), {2});
    const int held = ::open(Path(running).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(held, F_OFD_SETLK, &lock), 0);

    WriteSceneFile(Path("scene.bin"), FrameBuffer());
    ::close(held);
    EXPECT_EQ(Entries(), (std::vector<std::string>{running, "scene.bin"}));
}

} // namespace
} // namespace scene
