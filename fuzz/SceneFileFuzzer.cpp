// Reads arbitrary bytes of any length as a scene script file, saves the
// scene and reads it back: the round trip must be byte-exact and the saved
// file must be the 131,072-byte image of the input.
#include "scene/SceneFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The folder is made on the first call and reused for every later input of this process. mkdtemp
// overwrites the X's in place, so it needs a writable string, and the unique name keeps parallel
// fuzzer processes apart.
const fs::path &Folder() {
    static const fs::path folder = [] {
        std::string pattern = (fs::temp_directory_path() / "scene-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        return fs::path(pattern);
    }();
    return folder;
}

// Aborting makes the fuzzer report the input as a crash and keep it.
void Check(bool condition, const char *what) {
    if (!condition) {
        std::fprintf(stderr, "round trip broken: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const fs::path input = Folder() / "input.bin";
    const fs::path saved = Folder() / "saved.bin";
    {
        // The inner scope closes the stream, so all bytes are flushed before the file is read
        // back.
        std::ofstream out(input, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
    }

    scene::FrameBuffer loaded;
    scene::ReadSceneFile(input.string(), loaded);
    // Splits the buffer at the input's end: 90 bytes must match the first 90, and the rest must be
    // zero. For input as long as the buffer or longer, the zero check covers no bytes.
    const std::size_t kept = std::min(size, scene::BufferBytes);
    Check(std::memcmp(loaded.Bytes().data(), data, kept) == 0, "loaded bytes differ from the file");
    static const std::vector<std::uint8_t> zeros(scene::BufferBytes, 0);
    Check(std::memcmp(loaded.Bytes().data() + kept, zeros.data(), scene::BufferBytes - kept) == 0,
          "bytes beyond a short file are not zero");

    scene::WriteSceneFile(saved.string(), loaded);
    Check(fs::file_size(saved) == scene::SceneFileBytes, "saved file has the wrong size");
    // The vector starts zeroed, so a short read could pass as zero filler; the size check above
    // must come first.
    std::vector<std::uint8_t> file(scene::SceneFileBytes);
    std::ifstream(saved, std::ios::binary).read(reinterpret_cast<char *>(file.data()), std::streamsize(file.size()));
    Check(std::memcmp(file.data(), loaded.Bytes().data(), scene::BufferBytes) == 0, "saved bytes differ");
    Check(file[scene::BufferBytes] == 0 && file[scene::BufferBytes + 1] == 0, "filler is not zero");

    scene::FrameBuffer reloaded;
    scene::ReadSceneFile(saved.string(), reloaded);
    Check(reloaded == loaded, "reloaded scene differs");
    return 0;
}
