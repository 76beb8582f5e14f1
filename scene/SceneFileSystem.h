// What each system's file layer gives the platform-free one in SceneFile.cpp:
// SceneFilePosix.cpp and SceneFileWindows.cpp each define these. Not for
// callers outside scene/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace scene::filesystem {

// What a save writes, in two parts so that a scene's frames and its filler
// bytes need not be copied into one block first.
struct Contents {
    std::span<const std::uint8_t> head;
    std::span<const std::uint8_t> tail;

    std::size_t Size() const { return head.size() + tail.size(); }
};

// Replaces the file at path with the contents, all or nothing, as far as the
// system allows. Throws SceneFileError.
void Save(const std::string &path, const Contents &contents);

// Closes a descriptor of OpenToLoad or OpenForReading and tells whether it
// closed cleanly; osError is then the system's number for why not.
bool Close(int fd, int &osError);

} // namespace scene::filesystem
