// Feeds arbitrary text to the scene text importer, as CSV and as JSON: it
// must give a scene or a TextImportError, never crash, hang or throw
// anything else, and a scene it gives must survive export and import again.
// The same bytes, read as a scene, must come back exactly through every
// export format.
#include "scene/SceneFile.h"
#include "scene/SceneText.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <sstream>
#include <string_view>

namespace {

void Check(bool condition, const char *what) {
    if (!condition) {
        std::fprintf(stderr, "round trip broken: %s\n", what);
        std::abort();
    }
}

void CheckRoundTrips(const scene::FrameBuffer &scene) {
    for (const auto format : {scene::TextFormat::Csv, scene::TextFormat::Json}) {
        std::ostringstream text;
        scene::ExportText(scene, text, {format, false, {}});
        scene::FrameBuffer back;
        scene::ImportText(text.str(), format, back);
        Check(back == scene, format == scene::TextFormat::Csv ? "csv export and import" : "json export and import");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    for (const auto format : {scene::TextFormat::Csv, scene::TextFormat::Json}) {
        scene::FrameBuffer imported;
        try {
            scene::ImportText(text, format, imported);
        } catch (const scene::TextImportError &) {
            continue;
        }
        CheckRoundTrips(imported);
    }

    // The first bytes as a scene, placed at both ends of the buffer so that
    // frames outside any second are covered too. Fifty frames at each end keep
    // each run short, so that the importer above gets most of the time.
    constexpr std::size_t sceneBytes = 150;
    const std::size_t used = std::min(size, sceneBytes);
    scene::FrameBuffer scene;
    scene::ReadSceneImage(std::span(data, used), scene);
    std::memcpy(scene.Bytes().data() + scene::BufferBytes - used, data, used);
    CheckRoundTrips(scene);
    return 0;
}
