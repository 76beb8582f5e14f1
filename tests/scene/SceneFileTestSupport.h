// What the tests of the file layer share on every system: files made and
// read back byte by byte, and a fresh folder for each test.
#pragma once

#include "scene/SceneFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace scene::testing_support {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

inline Bytes ReadBytes(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const fs::path &path, const Bytes &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (auto &byte : bytes)
        byte = static_cast<std::uint8_t>(random());
    return bytes;
}

// The file that saving these frames gives.
inline Bytes ImageOf(const Bytes &frames) {
    Bytes image = frames;
    image.resize(SceneFileBytes, 0);
    return image;
}

inline std::unique_ptr<FrameBuffer> BufferOf(const Bytes &bytes) {
    auto buffer = std::make_unique<FrameBuffer>();
    std::copy_n(bytes.begin(), std::min(bytes.size(), BufferBytes), buffer->Bytes().begin());
    return buffer;
}

#ifdef _WIN32
// The file layer takes paths in UTF-8, to which a path on Windows, held in
// UTF-16, does not turn by itself.
inline std::string Utf8(const fs::path &path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}
inline void WriteSceneFile(const fs::path &path, const FrameBuffer &buffer) {
    scene::WriteSceneFile(Utf8(path), buffer);
}
inline void WriteFileAtomically(const fs::path &path, std::span<const std::uint8_t> bytes) {
    scene::WriteFileAtomically(Utf8(path), bytes);
}
inline void ReadSceneFile(const fs::path &path, FrameBuffer &buffer) { scene::ReadSceneFile(Utf8(path), buffer); }
#endif

inline std::string Describe(const SceneFileError &error) { return std::to_string(error.Code()) + " " + error.what(); }

// A new folder of the test's own, by default in the system's temporary folder.
inline fs::path NewTestFolder(const std::string &stem, const fs::path &parent = fs::temp_directory_path()) {
    std::mt19937_64 random(std::random_device{}());
    for (;;) {
        fs::path folder = parent / (stem + "-" + std::to_string(random()));
        if (fs::create_directory(folder))
            return folder;
    }
}

class SceneFileTest : public testing::Test {
protected:
    void SetUp() override {
        folder_ = NewTestFolder("scenefile");
        // Reachable and writable for the unprivileged child as well.
        fs::permissions(folder_, fs::perms::all);
    }
    void TearDown() override {
        std::error_code ignored;
        for (const auto &entry : fs::recursive_directory_iterator(folder_, ignored))
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(folder_, ignored);
    }
    fs::path Path(const std::string &name) const { return folder_ / name; }
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto &entry : fs::directory_iterator(folder_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path folder_;
};

struct FailureCase {
    const char *name;
    std::function<fs::path(const fs::path &folder)> arrange;
    std::string expected;
    friend void PrintTo(const FailureCase &c, std::ostream *out) { *out << c.name; }
};

inline fs::path InMissingFolder(const fs::path &folder) { return folder / "no" / "x.bin"; }

inline fs::path AFolder(const fs::path &folder) {
    fs::create_directory(folder / "sub");
    return folder / "sub";
}

} // namespace scene::testing_support
