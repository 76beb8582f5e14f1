// The file layer's parts that are the same on every system; SceneFilePosix.cpp
// and SceneFileWindows.cpp hold the system calls behind them.
#include "SceneFile.h"

#include "scene/SceneFileSystem.h"

#include <algorithm>
#include <array>

namespace scene {

SceneFileError SceneFileError::CloseFailed(int osError) { return {1, "I/O error 1", osError}; }

namespace {

// Owns a descriptor of OpenToLoad, so that every early exit closes it.
class LoadedFile final {
public:
    explicit LoadedFile(const std::string &path) : fd_(OpenToLoad(path)) {}
    LoadedFile(const LoadedFile &) = delete;
    LoadedFile &operator=(const LoadedFile &) = delete;
    ~LoadedFile() {
        int ignored = 0;
        if (fd_ >= 0)
            filesystem::Close(fd_, ignored);
    }
    int Get() const { return fd_; }
    // Closes now, so that a failed close is reported.
    void Close() {
        const int fd = fd_;
        fd_ = -1;
        int osError = 0;
        if (!filesystem::Close(fd, osError))
            throw SceneFileError::CloseFailed(osError);
    }

private:
    int fd_;
};

} // namespace

void WriteSceneFile(const std::string &path, const FrameBuffer &buffer) {
    static constexpr std::array<std::uint8_t, SceneFileBytes - BufferBytes> filler{};
    filesystem::Save(path, {buffer.Bytes(), filler});
}

void WriteFileAtomically(const std::string &path, std::span<const std::uint8_t> bytes) {
    filesystem::Save(path, {bytes, {}});
}

void ReadSceneImage(std::span<const std::uint8_t> image, FrameBuffer &buffer) {
    const auto bytes = buffer.Bytes();
    const std::size_t kept = std::min(image.size(), bytes.size());
    std::copy_n(image.begin(), kept, bytes.begin());
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(kept), bytes.end(), std::uint8_t{0});
}

void ReadSceneFile(const std::string &path, FrameBuffer &buffer) {
    LoadedFile file(path);

    // Read into a spare buffer and swap it in whole: a read that fails
    // halfway leaves the caller's scene untouched, and a load copies nothing.
    // The spare is kept for the next load, so loading allocates nothing either.
    thread_local FrameBuffer spare;
    auto bytes = spare.Bytes();
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const std::size_t got = ReadSome(file.Get(), bytes.subspan(filled));
        if (got == 0)
            break;
        filled += got;
    }
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(filled), bytes.end(), std::uint8_t{0});
    file.Close();
    buffer.Swap(spare);
}

} // namespace scene
