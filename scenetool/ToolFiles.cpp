#include "ToolFiles.h"

#include "scene/SceneFile.h"

#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <utility>

namespace scenetool {

namespace {

// Text to import: far above the longest text of a scene (export --all of a
// full scene, 1.6 MB as CSV and 7.3 MB as JSON, or twice that once
// pretty-printed), yet small enough to hold and parse in memory.
constexpr std::size_t LongestText = std::size_t(32) << 20;
constexpr const char *LongestTextShown = "32 MiB (33554432 bytes)";

// The system's own words for a failure, begun in lower case to follow a colon.
std::string InLowerCase(std::string text) {
    if (!text.empty())
        text.front() = char(std::tolower(static_cast<unsigned char>(text.front())));
    return text;
}

#ifdef _WIN32
// As strerror gives them elsewhere: the text without its final full stop.
std::string SystemText(int osError) {
    char *text = nullptr;
    const DWORD length =
        ::FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, DWORD(osError), 0, reinterpret_cast<char *>(&text), 0, nullptr);
    std::string words = length > 0 ? std::string(text, length) : "error " + std::to_string(osError);
    ::LocalFree(text);
    while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == '.'))
        words.pop_back();
    return words;
}

// A failure in a few words a person can act on. The window words the same
// failures its own way, from the error's code.
std::string Reason(const scene::SceneFileError &error) {
    switch (error.OsError()) {
    case ERROR_FILE_NOT_FOUND:
        return "no such file";
    case ERROR_PATH_NOT_FOUND:
        return "no such folder";
    case ERROR_ACCESS_DENIED:
        return "permission denied";
    case ERROR_WRITE_PROTECT:
        return "read-only disk";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return "disk full";
    case ERROR_TOO_MANY_OPEN_FILES:
        return "too many open files";
    case ERROR_FILENAME_EXCED_RANGE:
        return "name too long";
    case ERROR_SHARING_VIOLATION: // open elsewhere without sharing it
    case ERROR_LOCK_VIOLATION:
        return "held by another program";
    default:
        return InLowerCase(SystemText(error.OsError()));
    }
}
#else
// A failure in a few words a person can act on. The window words the same
// failures its own way, from the error's code.
std::string Reason(const scene::SceneFileError &error) {
    switch (error.OsError()) {
    case ENOENT:
        return "no such file";
    case ENOTDIR:
        return "no such folder";
    case EACCES:
    case EPERM:
        return "permission denied";
    case EISDIR:
        return "is a folder";
    case EROFS:
        return "read-only file system";
    case ENOSPC:
        return "disk full";
    case EDQUOT:
        return "disk quota exceeded";
    case EFBIG:
        return "file too large";
    case EMFILE:
    case ENFILE:
        return "too many open files";
    case ENAMETOOLONG:
        return "name too long";
    case ELOOP:
        return "too many symbolic links";
    case EWOULDBLOCK: // a lease its holder did not give up
        return "held by another program";
    default:
        return InLowerCase(std::strerror(error.OsError()));
    }
}
#endif

ToolError CannotRead(const std::string &path, const scene::SceneFileError &error) {
    return ToolError{"cannot read " + ShownName(path) + ": " + Reason(error)};
}

ToolError CannotWrite(const std::string &path, const scene::SceneFileError &error) {
    return ToolError{"cannot write " + path + ": " + Reason(error)};
}

// Closes a descriptor the tool opened itself; standard input stays open.
class InputDescriptor final {
public:
    explicit InputDescriptor(const std::string &path) : fd_(STDIN_FILENO), owned_(path != StandardStream) {
        try {
            if (owned_)
                fd_ = scene::OpenForReading(path);
        } catch (const scene::SceneFileError &error) {
            throw CannotRead(path, error);
        }
    }
    InputDescriptor(const InputDescriptor &) = delete;
    InputDescriptor &operator=(const InputDescriptor &) = delete;
    ~InputDescriptor() {
        if (owned_)
            ::close(fd_);
    }
    int Get() const { return fd_; }

private:
    int fd_;
    bool owned_;
};

// Reads until the input ends or limit bytes are in, whichever comes first.
Bytes ReadAtMost(int fd, std::size_t limit, std::size_t expected, const std::string &path) {
    constexpr std::size_t chunk = std::size_t(1) << 16;
    Bytes bytes(std::min(limit, std::max(expected + 1, chunk)));
    std::size_t filled = 0;
    while (filled < limit) {
        if (filled == bytes.size())
            bytes.resize(std::min(limit, 2 * bytes.size()));
        std::size_t got = 0;
        try {
            got = scene::ReadSome(fd, std::span(bytes).subspan(filled));
        } catch (const scene::SceneFileError &error) {
            throw CannotRead(path, error);
        }
        if (got == 0)
            break;
        filled += got;
    }
    bytes.resize(filled);
    return bytes;
}

// A pipe or a character device (a terminal, /dev/null) has no file to
// replace: it takes the text as it comes, as standard output does.
bool TakesAStream(const std::string &path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode));
}

} // namespace

std::string ShownName(const std::string &path) { return path == StandardStream ? "<stdin>" : path; }

Input ReadInput(const std::string &path, std::size_t limit) {
    const InputDescriptor input(path);
    struct stat info {};
    const bool regular = ::fstat(input.Get(), &info) == 0 && S_ISREG(info.st_mode);
    const std::uint64_t fileSize = regular ? std::uint64_t(info.st_size) : 0;
    Input read{ReadAtMost(input.Get(), limit, std::size_t(std::min<std::uint64_t>(fileSize, limit)), path), {}};
    if (read.bytes.size() < limit)
        read.size = read.bytes.size();
    else if (regular && fileSize >= read.bytes.size())
        read.size = fileSize;
    return read;
}

Input ReadScene(const std::string &path) { return ReadInput(path, scene::SceneFileBytes + 1); }

Bytes ReadText(const std::string &path) {
    Input text = ReadInput(path, LongestText + 1);
    if (text.bytes.size() > LongestText)
        throw ToolError{"cannot import '" + ShownName(path) + "': the text is longer than " + LongestTextShown +
                        ", far more than a whole scene takes"};
    return std::move(text.bytes);
}

void WriteOutput(const std::string &path, const std::function<void(std::ostream &)> &write) {
    if (path == StandardStream) {
        write(std::cout);
        std::cout.flush();
        if (!std::cout)
            throw ToolError{"cannot write to standard output"};
        return;
    }
    if (TakesAStream(path)) {
        std::ofstream out(path, std::ios::binary);
        if (out)
            write(out);
        out.close();
        if (!out)
            throw CannotWrite(path, scene::SceneFileError::FromOsError(errno));
        return;
    }
    // Made whole in memory first, so that a failed write leaves the old file.
    std::ostringstream text;
    write(text);
    const std::string bytes = std::move(text).str();
    try {
        scene::WriteFileAtomically(path, {reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size()});
    } catch (const scene::SceneFileError &error) {
        throw CannotWrite(path, error);
    }
}

void WriteScene(const std::string &output, const scene::FrameBuffer &scene) {
    if (output == StandardStream) {
        WriteOutput(output, [&](std::ostream &out) {
            const auto bytes = scene.Bytes();
            out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
            out.write("\0\0", 2);
        });
        return;
    }
    try {
        scene::WriteSceneFile(output, scene);
    } catch (const scene::SceneFileError &error) {
        throw CannotWrite(output, error);
    }
}

int EditScene(const EditFiles &files, const std::function<void(scene::FrameBuffer &)> &edit) {
    scene::FrameBuffer scene;
    scene::ReadSceneImage(ReadScene(files.file).bytes, scene);
    edit(scene);
    WriteScene(files.output, scene);
    return 0;
}

} // namespace scenetool
