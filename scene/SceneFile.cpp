#include "SceneFile.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <random>
#include <sys/stat.h>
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
    struct stat info{};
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
        struct stat info{};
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

void WriteImage(int fd, const FrameBuffer &buffer, const std::string &path) {
    static constexpr std::array<std::uint8_t, SceneFileBytes - BufferBytes> filler{};
    WriteAll(fd, buffer.Bytes().data(), BufferBytes, path);
    WriteAll(fd, filler.data(), filler.size(), path);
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
    const std::string stem = FolderOf(target) + "/." + NameOf(target).substr(0, longestKeptName) + ".saving-";
    std::random_device entropy;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporaryPath = stem + std::to_string(entropy());
        const int fd = ::open(temporaryPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

void SyncFolder(const std::string &folder) {
    // The new file is already in place; this only hastens its name to disk.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

void WriteSceneFile(const std::string &path, const FrameBuffer &buffer) {
    const std::string target = ResolveLinks(path);

    struct stat existing{};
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
        FileDescriptor probe(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
        if (probe.Get() < 0)
            throw ErrorForPath(errno, target);
    }

    std::string temporaryPath;
    FileDescriptor file(CreateTemporaryBeside(target, temporaryPath));
    if (file.Get() < 0)
        throw ErrorForPath(errno, target);
    try {
        if (exists) {
            ::fchmod(file.Get(), existing.st_mode & 07777);
            // Only possible for a privileged user; otherwise the saver owns the file.
            if (::fchown(file.Get(), existing.st_uid, existing.st_gid) != 0) {
            }
        }
        WriteImage(file.Get(), buffer, target);
        if (::fsync(file.Get()) != 0)
            throw SceneFileError::FromOsError(errno);
        if (!file.Close())
            throw SceneFileError::CloseFailed();
        if (::rename(temporaryPath.c_str(), target.c_str()) != 0)
            throw ErrorForPath(errno, target);
    } catch (...) {
        ::unlink(temporaryPath.c_str());
        throw;
    }
    SyncFolder(FolderOf(target));
}

void ReadSceneFile(const std::string &path, FrameBuffer &buffer) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (file.Get() < 0)
        throw ErrorForPath(errno, path);

    // Read into a scratch copy: a read that fails halfway must leave the
    // scene the window shows untouched.
    auto scratch = std::make_unique<FrameBuffer>();
    auto bytes = scratch->Bytes();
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
    if (!file.Close())
        throw SceneFileError::CloseFailed();
    buffer = *scratch;
}

} // namespace scene
