#include "SceneFile.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace scene {

SceneFileError SceneFileError::FromOsError(int osError) {
    switch (osError) {
    case ENOENT:
        return {2, "File not found"};
    case ENOTDIR:
        return PathNotFound();
    case EMFILE:
    case ENFILE:
        return {4, "Too many open files"};
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return {5, "File access denied"};
    default:
        return {osError, "I/O error " + std::to_string(osError)};
    }
}

SceneFileError SceneFileError::PathNotFound() { return {3, "Invalid filename"}; }

SceneFileError SceneFileError::CloseFailed() { return {1, "I/O error 1"}; }

namespace {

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

// Follows symbolic links so that saving replaces the file a link points
// to and keeps the link itself.
std::string ResolveLinks(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path;
        std::array<char, 4096> target{};
        const auto length = ::readlink(path.c_str(), target.data(), target.size() - 1);
        if (length < 0)
            return path;
        std::string next(target.data(), static_cast<std::size_t>(length));
        path = next.starts_with('/') ? next : FolderOf(path) + "/" + next;
    }
    return path;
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

// One system call for the whole image in the usual case; a short write is
// finished part by part.
void WriteImage(int fd, const FrameBuffer &buffer, const std::string &path) {
    static constexpr std::array<std::uint8_t, SceneFileBytes - BufferBytes> filler{};
    const std::uint8_t *frames = buffer.Bytes().data();
    iovec parts[] = {{const_cast<std::uint8_t *>(frames), BufferBytes},
                     {const_cast<std::uint8_t *>(filler.data()), filler.size()}};
    ssize_t written;
    while ((written = ::writev(fd, parts, 2)) < 0 && errno == EINTR) {
    }
    if (written < 0)
        throw ErrorForPath(errno, path);
    const auto done = static_cast<std::size_t>(written);
    if (done < BufferBytes)
        WriteAll(fd, frames + done, BufferBytes - done, path);
    const std::size_t fillerDone = done > BufferBytes ? done - BufferBytes : 0;
    WriteAll(fd, filler.data() + fillerDone, filler.size() - fillerDone, path);
}

// Devices and pipes cannot be replaced by renaming; they take the bytes in place.
void WriteInPlace(const std::string &path, const FrameBuffer &buffer) {
    FileDescriptor file(::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY));
    if (file.Get() < 0)
        throw ErrorForPath(errno, path);
    WriteImage(file.Get(), buffer, path);
    if (!file.Close())
        throw SceneFileError::CloseFailed();
}

// A new, uniquely named file beside the target; the umask applies to its
// permission bits as it would to any newly created file.
int CreateTemporaryBeside(const std::string &target, std::string &temporaryPath) {
    static constexpr std::size_t longestKeptName = 200;
    static std::atomic<unsigned> saves{0};
    const std::string stem = FolderOf(target) + "/." + NameOf(target).substr(0, longestKeptName) + ".saving-" +
                             std::to_string(::getpid()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporaryPath = stem + std::to_string(saves++);
        const int fd = ::open(temporaryPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

void WriteSceneFile(const std::string &path, const FrameBuffer &buffer) {
    const std::string target = ResolveLinks(path);

    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (!exists && errno != ENOENT)
        throw ErrorForPath(errno, target);
    if (exists) {
        if (S_ISDIR(existing.st_mode))
            throw SceneFileError::FromOsError(EISDIR);
        if (!S_ISREG(existing.st_mode))
            return WriteInPlace(target, buffer);
        // Replacing by rename only needs the folder to be writable; a file
        // the user may not write must still refuse to be saved over.
        if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
            throw ErrorForPath(errno, target);
    }

    std::string temporaryPath;
    FileDescriptor file(CreateTemporaryBeside(target, temporaryPath));
    if (file.Get() < 0)
        throw ErrorForPath(errno, target);
    try {
        if (exists) {
            ::fchmod(file.Get(), existing.st_mode & 07777);
            if (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid()) {
                // Only a privileged saver can keep another user's ownership;
                // anyone else becomes the owner, as with any copy.
                [[maybe_unused]] const int kept = ::fchown(file.Get(), existing.st_uid, existing.st_gid);
            }
        }
        WriteImage(file.Get(), buffer, target);
        if (::fsync(file.Get()) != 0)
            throw SceneFileError::FromOsError(errno);
        if (!file.Close())
            throw SceneFileError::CloseFailed();
        // The new content is on disk before its name replaces the old one,
        // so the target holds one complete scene or the other at any moment.
        if (::rename(temporaryPath.c_str(), target.c_str()) != 0)
            throw ErrorForPath(errno, target);
    } catch (...) {
        ::unlink(temporaryPath.c_str());
        throw;
    }
}

void ReadSceneFile(const std::string &path, FrameBuffer &buffer) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (file.Get() < 0)
        throw ErrorForPath(errno, path);

    // Read into a spare buffer and swap it in whole: a read that fails
    // halfway leaves the caller's scene untouched, and a load copies nothing.
    // The spare is kept for the next load, so loading allocates nothing either.
    thread_local FrameBuffer spare;
    auto bytes = spare.Bytes();
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const auto got = ::read(file.Get(), bytes.data() + filled, bytes.size() - filled);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw SceneFileError::FromOsError(errno);
        }
        if (got == 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(filled), bytes.end(), std::uint8_t{0});
    if (!file.Close())
        throw SceneFileError::CloseFailed();
    buffer.Swap(spare);
}

} // namespace scene
