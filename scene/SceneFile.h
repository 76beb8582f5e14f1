#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

#include "scene/FrameBuffer.h"

namespace scene {

// The file is the buffer's byte image followed by two filler bytes.
inline constexpr std::size_t SceneFileBytes = BufferBytes + 2;

// A failed file operation: the code and text the window shows, and the
// system's error number behind them: errno, or on Windows the code of
// GetLastError().
class SceneFileError final : public std::runtime_error {
public:
    SceneFileError(int code, const std::string &text, int osError = 0)
        : std::runtime_error(text), code_(code), osError_(osError) {}
    int Code() const { return code_; }
    // For callers that word a failure their own way. A missing folder on the
    // way to the file is ENOTDIR (ERROR_PATH_NOT_FOUND on Windows), whichever
    // number the system gave for it.
    int OsError() const { return osError_; }

    // Maps an operating-system error number by its meaning. A missing file
    // and a missing folder share one number on POSIX systems, so callers
    // that know the folder is missing use PathNotFound() instead.
    static SceneFileError FromOsError(int osError);
    static SceneFileError PathNotFound();
    static SceneFileError CloseFailed(int osError);

private:
    int code_;
    int osError_;
};

// Replaces the file at path (or the file a symbolic link there points to)
// with the scene, all or nothing: on failure the old file is left as it was.
// Where a new file cannot take the old one's place (devices, files with
// several names, mount points, files whose owner, group or access list the
// saver could not give a new file, folders that take no new file), the
// scene is written into the file itself instead, which is not crash-safe.
void WriteSceneFile(const std::string &path, const FrameBuffer &buffer);

// The same for any bytes, such as a text or a picture made from a scene:
// all or nothing, with the same exceptions.
void WriteFileAtomically(const std::string &path, std::span<const std::uint8_t> bytes);

// Replaces the buffer with the first BufferBytes bytes of the file; a short
// file leaves the rest zero. On failure the buffer is left as it was.
void ReadSceneFile(const std::string &path, FrameBuffer &buffer);

// The same for a file's bytes already in memory.
void ReadSceneImage(std::span<const std::uint8_t> image, FrameBuffer &buffer);

// Opens a file to read as Load opens a scene: a program holding a lease on
// it is waited for two seconds at most, and what cannot hold a document (a
// pipe, a socket, a folder, a terminal) is refused as access denied instead
// of being waited on. The caller reads with ReadSome and closes the
// descriptor (on Windows one of the C library's, over the file's handle).
// Throws SceneFileError.
int OpenToLoad(const std::string &path);

// Opens any file to read from, pipes and devices too, for a caller that
// reads it its own way with ReadSome; the caller closes the descriptor. A
// program holding a lease on the file is waited for as a load waits, two
// seconds at most, and then the open fails with EWOULDBLOCK. Throws
// SceneFileError, telling a missing folder from a missing file.
int OpenForReading(const std::string &path);

// Reads what the descriptor has next into bytes and returns how many came,
// 0 only at the end of the input. A descriptor left non-blocking by whoever
// opened it is waited on as a blocking one would be. Throws SceneFileError
// with the system's own number for the failure.
std::size_t ReadSome(int fd, std::span<std::uint8_t> bytes);

} // namespace scene
