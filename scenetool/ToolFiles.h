// The files and streams scenetool reads and writes, and how their failures
// are told.
#pragma once

#include "scenetool/Commands.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace scene {
class FrameBuffer;
}

namespace scenetool {

using Bytes = std::vector<std::uint8_t>;

// Standard input or output, wherever a file is named.
inline constexpr const char *StandardStream = "-";

// As much of an input as a command can use.
struct Input {
    Bytes bytes;
    // The whole input's length where it can be known: a regular file's from
    // the file system, or any input that ended within the bytes read.
    std::optional<std::uint64_t> size;
};

// The name an input goes by in messages.
std::string ShownName(const std::string &path);

// Reads no more than limit bytes, so that an endless input such as
// /dev/zero or a pipe that never closes costs no more than a long file.
Input ReadInput(const std::string &path, std::size_t limit);

// A scene file, read one byte past its size: enough to tell that an input is
// longer, without reading an endless one.
Input ReadScene(const std::string &path);

// Text to import, refused past the longest the tool takes.
Bytes ReadText(const std::string &path);

// Writes to standard output for "-", or else replaces the named file all at
// once as a save does: a write that fails leaves the old file as it was.
void WriteOutput(const std::string &path, const std::function<void(std::ostream &)> &write);

// A whole scene file, its filler bytes zero, as the editor saves it; a named
// file is replaced all at once.
void WriteScene(const std::string &output, const scene::FrameBuffer &scene);

// Reads a scene, changes it and writes it whole, and returns status 0.
// The output may be the file read: it is read to the end before the save
// replaces it. The filler bytes come out zero whatever the input held, as
// from every save of the editor.
int EditScene(const EditFiles &files, const std::function<void(scene::FrameBuffer &)> &edit);

} // namespace scenetool
