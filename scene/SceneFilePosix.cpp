// The file layer on Linux and other POSIX systems.
#include "scene/SceneFile.h"

#include "scene/SceneFileSystem.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <signal.h>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

namespace scene {

SceneFileError SceneFileError::FromOsError(int osError) {
    switch (osError) {
    case ENOENT:
        return {2, "File not found", osError};
    case ENOTDIR:
        return PathNotFound();
    case EMFILE:
    case ENFILE:
        return {4, "Too many open files", osError};
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return {5, "File access denied", osError};
    default:
        return {osError, "I/O error " + std::to_string(osError), osError};
    }
}

SceneFileError SceneFileError::PathNotFound() { return {3, "Invalid filename", ENOTDIR}; }

namespace {

using filesystem::Contents;

// Owns a descriptor so that every early exit closes it.
class FileDescriptor final {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int Get() const { return fd_; }
    // Closes now, so that the caller can report a failed close.
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

std::string FolderOf(const std::string &path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string &path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsFolder(const std::string &path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// ENOENT means either a missing file or a missing folder on the way to it;
// the user is told which.
SceneFileError ErrorForPath(int osError, const std::string &path) {
    if (osError == ENOENT && !IsFolder(FolderOf(path)))
        return SceneFileError::PathNotFound();
    return SceneFileError::FromOsError(osError);
}

// What a save writes to, as one statx found it.
struct Target {
    std::string path;
    bool exists = false;
    // Reached through one of the links /proc keeps for open descriptors
    // (/dev/stdout, /dev/fd/N): the file is written through the link itself.
    bool onlyThroughLink = false;
    struct statx info {};
};

bool StatxOf(const std::string &path, int flags, struct statx &info) {
    return ::statx(AT_FDCWD, path.c_str(), flags, STATX_BASIC_STATS, &info) == 0;
}

bool SameFile(const struct statx &one, const struct statx &other) {
    return one.stx_ino == other.stx_ino && one.stx_dev_major == other.stx_dev_major &&
           one.stx_dev_minor == other.stx_dev_minor;
}

// The links /proc keeps for open descriptors (/dev/stdout, /dev/fd/N) live
// there and nowhere else.
bool IsOnProc(const std::string &path) {
    struct statfs system {};
    return ::statfs(path.c_str(), &system) == 0 && system.f_type == PROC_SUPER_MAGIC;
}

// Follows symbolic links by their text, so that saving replaces the file a
// link points to and keeps the link itself. The links /proc keeps for open
// descriptors only look like symbolic links: a pipe's reads "pipe:[N]", a
// deleted file's "<its old path> (deleted)", and even one that names its
// file stands for an open descriptor, which a rename would leave behind on
// the old file (a shell's output would go on into a file without a name).
// The file is then written through the link itself.
Target FindTarget(const std::string &path) {
    Target target{path};
    bool followed = false;
    bool throughDescriptor = false;
    int lookupError = 0;
    for (int hops = 0; hops < 40; ++hops) {
        if (!StatxOf(target.path, AT_SYMLINK_NOFOLLOW, target.info)) {
            lookupError = errno;
            break;
        }
        if (!S_ISLNK(target.info.stx_mode)) {
            target.exists = true;
            break;
        }
        throughDescriptor = throughDescriptor || IsOnProc(FolderOf(target.path));
        std::array<char, 4096> text{};
        const auto length = ::readlink(target.path.c_str(), text.data(), text.size() - 1);
        if (length < 0) {
            lookupError = errno;
            break;
        }
        std::string next(text.data(), static_cast<std::size_t>(length));
        target.path = next.starts_with('/') ? next : FolderOf(target.path) + "/" + next;
        followed = true;
    }
    if (!followed) {
        if (!target.exists && lookupError != ENOENT)
            throw ErrorForPath(lookupError, target.path);
        return target;
    }

    // Only paths with links pay for a second look, through the system's own
    // resolution.
    struct statx reached {};
    if (!StatxOf(path, 0, reached)) {
        // A link to nothing: the save creates the file it names.
        if (errno == ENOENT && !target.exists && lookupError == ENOENT)
            return target;
        throw ErrorForPath(errno, path);
    }
    if (target.exists && SameFile(reached, target.info) && !throughDescriptor)
        return target;
    return Target{path, true, true, reached};
}

void WriteAll(int fd, const std::uint8_t *data, std::size_t size, const std::string &path) {
    while (size > 0) {
        const auto written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            throw ErrorForPath(errno, path);
        }
        if (written == 0)
            throw SceneFileError::FromOsError(EIO);
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

// One system call for the whole contents in the usual case; a short write is
// finished part by part.
void WriteContents(int fd, const Contents &contents, const std::string &path) {
    iovec parts[] = {{const_cast<std::uint8_t *>(contents.head.data()), contents.head.size()},
                     {const_cast<std::uint8_t *>(contents.tail.data()), contents.tail.size()}};
    ssize_t written;
    while ((written = ::writev(fd, parts, 2)) < 0 && errno == EINTR) {
    }
    if (written < 0)
        throw ErrorForPath(errno, path);
    const auto done = static_cast<std::size_t>(written);
    const std::size_t headDone = std::min(done, contents.head.size());
    WriteAll(fd, contents.head.data() + headDone, contents.head.size() - headDone, path);
    const std::size_t tailDone = done - headDone;
    WriteAll(fd, contents.tail.data() + tailDone, contents.tail.size() - tailDone, path);
}

// Pipes and sockets hold no file: opening one could wait for a peer forever,
// and what passes through is no scene. A block device holds a file system or
// a partition table, which a scene written over its start would destroy.
bool CannotHoldAScene(mode_t mode) { return S_ISFIFO(mode) || S_ISSOCK(mode) || S_ISBLK(mode); }

// A terminal gives a load nothing until someone types, and takes a save only
// as fast as something reads the screen: either could wait forever.
bool IsTerminal(int fd, mode_t mode) { return S_ISCHR(mode) && ::isatty(fd); }

SceneFileError NotASceneFile() { return SceneFileError::FromOsError(EACCES); }

// A program holding a lease on the file (file servers take them to cache
// it) is told to let go by the very open that the lease makes fail; opened
// without O_NONBLOCK, it would wait for the holder as long as the system
// allows (lease-break-time, 45 seconds by default). The open is tried again
// for a short while instead.
int OpenLettingLeasesGo(const std::string &path, int flags) {
    using Clock = std::chrono::steady_clock;
    static constexpr auto patience = std::chrono::seconds(2);
    static constexpr auto longestPause = std::chrono::milliseconds(100);
    const auto deadline = Clock::now() + patience;
    Clock::duration pause = std::chrono::milliseconds(1);
    for (;;) {
        const int fd = ::open(path.c_str(), flags | O_NONBLOCK);
        if (fd >= 0 || errno != EWOULDBLOCK)
            return fd;
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero()) {
            errno = EWOULDBLOCK;
            return -1;
        }
        std::this_thread::sleep_for(std::min(pause, left));
        pause = std::min<Clock::duration>(pause * 2, longestPause);
    }
}

// Opens without waiting for a peer and refuses what cannot hold a scene; devices
// then get a blocking descriptor back for the transfer (for files the flag
// means nothing, and clearing it would cost two more system calls a load).
int OpenWithoutWaiting(const std::string &path, int flags, struct stat &info) {
    const int fd = OpenLettingLeasesGo(path, flags | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // A socket cannot even be opened: say what it is rather than "no such device".
        if (errno == ENXIO && ::stat(path.c_str(), &info) == 0 && CannotHoldAScene(info.st_mode))
            errno = EACCES;
        return fd;
    }
    if (::fstat(fd, &info) != 0 || CannotHoldAScene(info.st_mode) || IsTerminal(fd, info.st_mode)) {
        ::close(fd);
        errno = EACCES;
        return -1;
    }
    if (!S_ISREG(info.st_mode))
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// A limit on file size below the contents (ulimit -f) would stop an in-place
// write halfway through the old contents; checked first, the old file stays.
void RefuseOverSizeLimit(std::size_t size) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < size)
        throw SceneFileError::FromOsError(EFBIG);
}

// Writes the contents over the file itself. This is not crash-safe, so it is
// kept to where a replacement cannot be made or would lose something.
void SaveInPlace(const std::string &path, const Contents &contents) {
    struct stat info {};
    FileDescriptor file(OpenWithoutWaiting(path, O_WRONLY, info));
    if (file.Get() < 0)
        throw ErrorForPath(errno, path);
    if (!S_ISREG(info.st_mode)) {
        // A device takes the bytes as they come; it has no size to cut.
        WriteContents(file.Get(), contents, path);
    } else {
        RefuseOverSizeLimit(contents.Size());
        // Written over the old bytes and only then cut to size: the file
        // never shrinks on the way, and on most file systems
        // rewriting its blocks needs no free space.
        WriteContents(file.Get(), contents, path);
        const auto size = static_cast<off_t>(contents.Size());
        if (info.st_size > size && ::ftruncate(file.Get(), size) != 0)
            throw SceneFileError::FromOsError(errno);
        if (::fsync(file.Get()) != 0)
            throw SceneFileError::FromOsError(errno);
    }
    if (!file.Close())
        throw SceneFileError::CloseFailed(errno);
}

// The hidden name a save gives its new file just before it replaces the
// target: ".<name>.saving-<pid>-<count>".
std::string ScratchPrefix(const std::string &targetName) {
    static constexpr std::size_t longestKeptName = 200;
    return "." + targetName.substr(0, longestKeptName) + ".saving-";
}

std::string NextScratchName(const std::string &targetName) {
    static std::atomic<unsigned> saves{0};
    return ScratchPrefix(targetName) + std::to_string(::getpid()) + "-" + std::to_string(saves++);
}

bool SameFile(const struct stat &one, const struct stat &other) {
    return one.st_ino == other.st_ino && one.st_dev == other.st_dev;
}

// Whether the name in the folder still is the file open at fd.
bool NameIsFile(int folder, const std::string &name, int fd) {
    struct stat named {};
    struct stat opened {};
    return ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &opened) == 0 &&
           SameFile(named, opened);
}

// A save holds a lock on its new file from its creation until after the
// rename, and clean-ups remove only the files whose lock they can take. The
// lock belongs to the open file description, not to a process: it works
// between saves that cannot see each other's pid (in other pid namespaces,
// or on other hosts sharing a network folder), and it goes away with the
// descriptor when a save is killed. Returns false only where a clean-up
// holds the file already; where the file system has no such locks, the
// file goes unprotected, as it would without them.
bool HoldForThisSave(int fd) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0 || (errno != EAGAIN && errno != EACCES);
}

bool NoSaveHolds(int fd) {
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// The new scene's file beside the target. Where the file system allows, it
// has no name while it is written, so a save killed meanwhile leaves nothing
// behind; it is named only for the rename that replaces the target. It is
// made with the given permissions, which the umask may narrow further.
class ScratchFile final {
public:
    ScratchFile(int folder, std::string targetName, mode_t mode) : folder_(folder), targetName_(std::move(targetName)) {
        if (::access("/proc/self/fd", X_OK) == 0) {
            const int fd = ::openat(folder_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
            if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) {
                // Nothing can reach an unnamed file: held before it is named,
                // it is never unprotected.
                if (fd >= 0)
                    HoldForThisSave(fd);
                fd_ = fd;
                return;
            }
        }
        CreateNamed(mode);
    }
    ScratchFile(const ScratchFile &) = delete;
    ScratchFile &operator=(const ScratchFile &) = delete;
    ~ScratchFile() {
        // Removed while still held, so that no clean-up can take the name
        // in between.
        if (!name_.empty())
            ::unlinkat(folder_, name_.c_str(), 0);
        if (fd_ >= 0)
            ::close(fd_);
    }

    int Get() const { return fd_; }

    // Gives an unnamed file its hidden name; returns false with errno set.
    bool Name() {
        if (!name_.empty())
            return true;
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = NextScratchName(targetName_);
            if (::linkat(AT_FDCWD, self.c_str(), folder_, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                name_ = std::move(name);
                return true;
            }
            if (errno != EEXIST)
                return false;
        }
        return false;
    }

    // Closing gives up the lock, so it comes after the rename.
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

    // Replaces the target; afterwards there is nothing left to remove.
    bool ReplaceTarget() {
        if (::renameat(folder_, name_.c_str(), folder_, targetName_.c_str()) != 0)
            return false;
        name_.clear();
        return true;
    }

private:
    // No unnamed files here: a uniquely named one instead. Until it is held,
    // another save's clean-up may take it; the name is then left to that
    // clean-up, or to whichever save made a new file under it, and another
    // name is tried.
    void CreateNamed(mode_t mode) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = NextScratchName(targetName_);
            const int fd = ::openat(folder_, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
            if (fd < 0 && errno != EEXIST)
                return;
            if (fd < 0)
                continue;
            if (HoldForThisSave(fd) && NameIsFile(folder_, name, fd)) {
                fd_ = fd;
                name_ = std::move(name);
                return;
            }
            ::close(fd);
        }
        errno = EEXIST;
    }

    int folder_;
    std::string targetName_;
    std::string name_; // empty while the file has none
    int fd_ = -1;
};

bool ProcessRuns(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

bool AllDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The process that made a scratch file of this target, or 0 if the name is
// not one a save of this target gives.
pid_t ScratchOwner(std::string_view entry, const std::string &prefix) {
    if (!entry.starts_with(prefix))
        return 0;
    entry.remove_prefix(prefix.size());
    const auto dash = entry.find('-');
    if (dash == std::string_view::npos || dash > 9 || !AllDigits(entry.substr(0, dash)) ||
        !AllDigits(entry.substr(dash + 1)))
        return 0;
    return static_cast<pid_t>(std::stol(std::string(entry.substr(0, dash))));
}

// Removes a scratch file that no running save holds. Only while the name
// still is the file whose lock was taken: the save that made it may have
// lost it to another clean-up, and a new save taken the name.
void RemoveIfAbandoned(int folder, const char *name) {
    FileDescriptor file(::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info {};
    if (file.Get() < 0 || ::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode) || !NoSaveHolds(file.Get()))
        return;
    if (NameIsFile(folder, name, file.Get()))
        ::unlinkat(folder, name, 0);
}

// Removes what interrupted saves of this target left behind: only files
// named as a save of it names them, and only those no running save holds.
// Files of processes that run in this pid namespace are spared without
// looking further: a save of an editor that takes no lock may hold them.
void RemoveLeftovers(int folder, const std::string &targetName) {
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return;
    DIR *entries = ::fdopendir(listing);
    if (!entries) {
        ::close(listing);
        return;
    }
    const std::string prefix = ScratchPrefix(targetName);
    while (const dirent *entry = ::readdir(entries)) {
        const pid_t owner = ScratchOwner(entry->d_name, prefix);
        if (owner <= 0 || owner == ::getpid() || ProcessRuns(owner) ||
            (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN))
            continue;
        RemoveIfAbandoned(folder, entry->d_name);
    }
    ::closedir(entries);
}

// The folder the scratch file and the target live in, opened for reading
// where the user may read it, so that it can be flushed.
int OpenFolder(const std::string &path, bool &readable) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    readable = fd >= 0 || errno != EACCES;
    return readable ? fd : ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// Makes the folder's new entry durable. A folder the user may only write
// into cannot be opened to flush it alone; its whole file system is
// flushed instead, through the saved file.
void FlushFolder(int folder, bool folderReadable, int savedFile) {
    if ((folderReadable ? ::fsync(folder) : ::syncfs(savedFile)) != 0)
        throw SceneFileError::FromOsError(errno);
}

// A replacement is a new file, owned by whoever saves: only a privileged
// saver can hand it to another owner. (Whether the group can be kept too is
// known only by trying, in KeepAccess.)
bool CanKeepOwner(const struct statx &info) {
    const uid_t saver = ::geteuid();
    return info.stx_uid == saver || saver == 0;
}

// Attributes a new file would not carry over: an access control list, which
// grants access beyond owner, group and mode, and the user's own attributes.
// (Security labels are the system's; it gives every new file its own.)
bool HasAttributesOfItsOwn(const std::string &path) {
    std::array<char, 4096> names{};
    const auto size = ::listxattr(path.c_str(), names.data(), names.size());
    if (size < 0)
        return errno == ERANGE; // more names than fit: certainly some of its own
    for (std::string_view rest(names.data(), static_cast<std::size_t>(size)); !rest.empty();) {
        const std::string_view name = rest.substr(0, rest.find('\0'));
        if (name == "system.posix_acl_access" || name.starts_with("user.") || name.starts_with("trusted."))
            return true;
        rest.remove_prefix(std::min(rest.size(), name.size() + 1));
    }
    return false;
}

// Gives the new file the old one's owner, group and mode, in this order
// because a change of owner clears the set-id bits. False where the system
// does not let this saver keep them, as for a group it is not in.
bool KeepAccess(int fd, const struct statx &info) {
    // A folder's default access list is inherited by every new file; the old
    // file had no list of its own (it would be written in place), so the new
    // one must not have one either.
    if (::fremovexattr(fd, "system.posix_acl_access") != 0 && errno != ENODATA && errno != EOPNOTSUPP)
        return false;
    if (::fchown(fd, info.stx_uid, info.stx_gid) != 0)
        return false;
    if (::fchmod(fd, info.stx_mode & 07777) != 0)
        throw SceneFileError::FromOsError(errno);
    return true;
}

enum class SaveMethod { Replace, InPlace };

// Decides from the one statx how an existing file is saved: by replacing
// it, crash-safe, wherever a new file can take its place unnoticed, and in
// place where it cannot. Throws for what no save may write.
SaveMethod ChooseSaveMethod(const Target &target) {
    const struct statx &info = target.info;
    if (S_ISDIR(info.stx_mode))
        throw SceneFileError::FromOsError(EISDIR);
    if (CannotHoldAScene(info.stx_mode))
        throw NotASceneFile();
    // Devices cannot be replaced by renaming, nor can a file without a name.
    if (!S_ISREG(info.stx_mode) || target.onlyThroughLink)
        return SaveMethod::InPlace;
    // The file's other names would keep the old contents.
    if (info.stx_nlink > 1)
        return SaveMethod::InPlace;
    // Nothing can be renamed over a file mounted on its name.
    if (info.stx_attributes & STATX_ATTR_MOUNT_ROOT)
        return SaveMethod::InPlace;
    // A save never changes who may read or write the file.
    if (!CanKeepOwner(info) || HasAttributesOfItsOwn(target.path))
        return SaveMethod::InPlace;
    return SaveMethod::Replace;
}

// Saves crash-safely: the contents go into a new file beside the target,
// which is flushed and renamed over it, so that the target holds the whole
// old contents or the whole new ones at every moment. Returns false, having
// changed nothing, where the target exists but the folder takes no new file
// or the new file cannot be given the old one's access: the caller then
// writes in place.
bool SaveByReplacing(const Target &target, const Contents &contents) {
    bool folderReadable = true;
    FileDescriptor folder(OpenFolder(FolderOf(target.path), folderReadable));
    if (folder.Get() < 0)
        throw ErrorForPath(errno, target.path);

    const std::string name = NameOf(target.path);
    // Until it has the old file's owner, group and mode, the new file is
    // private: the contents may be, and a named new file can be opened by
    // anyone its mode lets in. A new target gets the permissions of any new
    // file at once; nothing in it is more private than the file will be.
    ScratchFile file(folder.Get(), name, target.exists ? 0600 : 0666);
    if (file.Get() < 0) {
        if (target.exists && (errno == EACCES || errno == EPERM))
            return false;
        throw ErrorForPath(errno, target.path);
    }
    if (target.exists && !KeepAccess(file.Get(), target.info))
        return false;
    WriteContents(file.Get(), contents, target.path);
    // The new content is on disk before its name replaces the old one, so
    // the target holds the one or the other, complete, at any moment.
    if (::fsync(file.Get()) != 0)
        throw SceneFileError::FromOsError(errno);
    if (!file.Name())
        throw ErrorForPath(errno, target.path);
    if (!file.ReplaceTarget())
        throw ErrorForPath(errno, target.path);
    // Still open past the rename: its lock keeps other saves' clean-ups away
    // until then, and a folder that cannot be opened to flush it alone is
    // flushed through it, without needing another descriptor.
    FlushFolder(folder.Get(), folderReadable, file.Get());
    if (!file.Close())
        throw SceneFileError::CloseFailed(errno);
    RemoveLeftovers(folder.Get(), name);
    return true;
}

} // namespace

void filesystem::Save(const std::string &path, const Contents &contents) {
    const Target target = FindTarget(path);
    if (!target.exists) {
        SaveByReplacing(target, contents);
        return;
    }
    if (ChooseSaveMethod(target) == SaveMethod::Replace) {
        // Replacing by rename only needs the folder to be writable; a file
        // the user may not write must still refuse to be saved over.
        if (::faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) != 0)
            throw ErrorForPath(errno, target.path);
        if (SaveByReplacing(target, contents))
            return;
    }
    SaveInPlace(target.path, contents);
}

int OpenToLoad(const std::string &path) {
    struct stat info {};
    const int fd = OpenWithoutWaiting(path, O_RDONLY, info);
    if (fd < 0)
        throw ErrorForPath(errno, path);
    return fd;
}

int OpenForReading(const std::string &path) {
    constexpr int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY;
    // Opened without waiting, a named pipe would read as empty until its
    // writer came; it is opened as any reader opens it, and holds no lease.
    struct stat info {};
    const bool pipe = ::stat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
    const int fd = pipe ? ::open(path.c_str(), flags) : OpenLettingLeasesGo(path, flags);
    if (fd < 0)
        throw ErrorForPath(errno, path);
    // Devices and terminals are read as they give their bytes, waiting for them.
    if (!pipe && ::fstat(fd, &info) == 0 && !S_ISREG(info.st_mode))
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

std::size_t ReadSome(int fd, std::span<std::uint8_t> bytes) {
    for (;;) {
        const auto got = ::read(fd, bytes.data(), bytes.size());
        if (got >= 0)
            return static_cast<std::size_t>(got);
        if (errno == EINTR)
            continue;
        // A standard input left non-blocking by whoever started the program
        // has nothing yet, which is not the end. A file that says the same
        // (the kernel's log in /proc is one) answers poll at once and then
        // has nothing again, for ever: it is refused instead.
        if (errno == EAGAIN) {
            struct stat info {};
            if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
                throw SceneFileError::FromOsError(EIO);
            pollfd ready{fd, POLLIN, 0};
            if (::poll(&ready, 1, -1) >= 0 || errno == EINTR)
                continue;
        }
        throw SceneFileError::FromOsError(errno);
    }
}

bool filesystem::Close(int fd, int &osError) {
    if (::close(fd) == 0)
        return true;
    osError = errno;
    return false;
}

} // namespace scene
