// Writes the seed files the fuzzers start from: for the scene file, the
// lengths and contents at the edges of the file format; for the text
// importer, exports of such scenes and text people write by hand; for the
// label file reader, label texts as audio editors write them and as people
// edit them; for the clipboard text of seconds, blocks as the editor copies
// them, as spreadsheets give them back and as exports of seconds; for the
// song reader, tiny songs in the formats libsndfile writes.
#include "scene/SceneFile.h"
#include "scene/SceneText.h"
#include "scene/SecondsText.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <span>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::size_t Frames = 131070;
constexpr std::size_t File = 131072;

void Write(const std::string &folder, const std::string &name, const std::vector<std::uint8_t> &bytes) {
    std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> Random(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(size);
    for (auto &byte : bytes)
        byte = static_cast<std::uint8_t>(random());
    return bytes;
}

// A fraction of a second of a tone with a click, as a small song file.
void WriteSong(const std::string &folder, const std::string &name, int format, int rate, int channels, int frames) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE *file = sf_open((folder + "/" + name).c_str(), SFM_WRITE, &info);
    if (!file) {
        std::fprintf(stderr, "make_seeds: %s: %s\n", name.c_str(), sf_strerror(nullptr));
        std::exit(1);
    }
    std::vector<float> samples;
    for (int frame = 0; frame < frames; ++frame)
        for (int channel = 0; channel < channels; ++channel)
            samples.push_back(frame == frames / 2 ? 0.9f : float(0.3 * std::sin(0.05 * frame * (channel + 1))));
    sf_writef_float(file, samples.data(), frames);
    sf_close(file);
}

} // namespace

int main(int argc, char *argv[]) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: make_seeds SCENE_FOLDER TEXT_FOLDER MARKS_FOLDER SECONDS_FOLDER SONG_FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::string textFolder = argv[2];
    const std::string marksFolder = argv[3];
    const std::string secondsFolder = argv[4];
    const std::string songFolder = argv[5];
    WriteSong(songFolder, "short.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, 400);
    WriteSong(songFolder, "float-stereo.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 2, 300);
    WriteSong(songFolder, "eight-channels.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 22050, 8, 100);
    WriteSong(songFolder, "one-sample.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 192000, 1, 1);
    WriteSong(songFolder, "short.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 1, 2000);
    WriteSong(songFolder, "short.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2, 2000);
    WriteSong(songFolder, "short.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 11025, 1, 500);
    Write(folder, "empty", {});
    Write(folder, "one-byte", {0x0C});
    Write(folder, "thirty-frames", Random(90, 1));
    Write(folder, "part-of-a-frame", Random(91, 2));
    Write(folder, "one-byte-short", Random(Frames - 1, 3));
    Write(folder, "frames-only", Random(Frames, 4));
    Write(folder, "full-file", Random(File, 5));
    Write(folder, "longer", Random(File + 4096, 6));

    std::vector<std::uint8_t> marked(File, 0);
    for (std::size_t frame = 0; frame < Frames / 3; frame += 997)
        marked[3 * frame] = 0x0C | 0x81; // several marks, outputs 1 and 8
    marked[3 * 29 + 1] = 200;            // a level above what the editor offers
    marked[File - 1] = 0xFF;             // filler that must be ignored
    Write(folder, "marks-and-levels", marked);
    Write(folder, "all-ones", std::vector<std::uint8_t>(File, 0xFF));

    const auto writeText = [&](const std::string &name, const std::string &text) {
        Write(textFolder, name, std::vector<std::uint8_t>(text.begin(), text.end()));
    };
    scene::FrameBuffer scene;
    scene::ReadSceneImage(std::span<const std::uint8_t>(marked.data(), 3000), scene);
    scene.Frame(2).OutputBits = 0x04;
    for (const auto format : {scene::TextFormat::Csv, scene::TextFormat::Json}) {
        std::ostringstream text;
        scene::ExportText(scene, text, {format, false, {}});
        writeText(format == scene::TextFormat::Csv ? "export.csv" : "export.json", text.str());
    }
    writeText("by-hand.csv", "\xEF\xBB\xBFsecond,slot,out3,end\r\n\"3\",5,127,1\r\n1,2,,0\r\n");
    writeText("bad.csv", "frame,out3\n30,300\n30,1\n");
    writeText("by-hand.json", "{\"frames\": [{\"second\": 3, \"slot\": 5, \"end\": 1, \"stray_mark_bit\": null}]}");

    const auto writeMarks = [&](const std::string &name, const std::string &text) {
        Write(marksFolder, name, std::vector<std::uint8_t>(text.begin(), text.end()));
    };
    writeMarks("exported.txt", "0.000000\t0.000000\tCount-in\n12.500000\t12.500000\tVerse 1\n"
                               "31.050000\t45.950000\tChorus\n\\\t100.000000\t2000.000000\n"
                               "1455.950000\t1455.950000\tAfter the last second\n");
    writeMarks("edited.txt",
               "\xEF\xBB\xBF"
               "1,5\t\tStrophe \xC3\xA9t\xC3\xA9\r\n\r\n   \r\n-0,05 -0,05 Avant\r\n"
               "2.05    3    A label  with spaces\r\n1\t2\tA\tlabel\twith tabs\r\n999999999.999999999999\r\n");
    writeMarks("long-label.txt", "1\t2\t" + std::string(997, 'a') + "\xF0\x9F\x8E\xB5 and more\n");
    writeMarks("refused.txt", "1\t1\tfine\n2\t1.5\tends before it starts\n1e3\n");

    const auto writeSeconds = [&](const std::string &name, const std::string &text) {
        Write(secondsFolder, name, std::vector<std::uint8_t>(text.begin(), text.end()));
    };
    // Every kind of frame in seconds 1 to 3: switches, levels of one to
    // three digits, and the end-of-scene mark, which the text leaves out.
    scene::FrameBuffer seconds;
    const auto patterned = Random(3 * 90, 7);
    for (int frame = scene::FrameOf(1, 1); frame <= scene::FrameOf(3, 30); ++frame) {
        const std::size_t at = std::size_t(frame - scene::FrameOf(1, 1)) * 3;
        seconds.Frame(frame) = {patterned[at], std::uint8_t(patterned[at + 1] % (frame % 3 == 0 ? 10 : 256)),
                                patterned[at + 2]};
    }
    writeSeconds("one-second.txt", scene::SecondsAsText(seconds, 2, 2));
    writeSeconds("three-seconds.txt", scene::SecondsAsText(seconds, 1, 3));
    // The scene's text reads its cells as the clipboard's are read.
    std::string semicolons = scene::SecondsAsText(seconds, 1, 3);
    std::replace(semicolons.begin(), semicolons.end(), '\t', ';');
    writeText("copy-of-seconds.txt", scene::SecondsAsText(seconds, 1, 3));
    writeText("seconds-with-semicolons.csv", semicolons);
    std::string gaps = "Second;Slot;Out1;Out2;Out3;Out4;Out5;Out6;Out7;Out8;Note\r\n";
    for (const int second : {7, 4, 5})
        for (int slot = 1; slot <= scene::SlotsPerSecond; ++slot)
            gaps += "\"" + std::to_string(second) + "\"; " + std::to_string(slot) + ";1;;255;" +
                    std::to_string(slot * 8) + ";0;1;;0;\"say \"\"go\"\"; then stop\"\r\n";
    writeSeconds("gaps-semicolons-quotes.csv", gaps + "\r\n");
    std::ostringstream exported;
    scene::ExportText(seconds, exported, {scene::TextFormat::Csv, false, scene::SecondSpan{2, 3}});
    writeSeconds("export-of-seconds.csv",
                 "frame,second,slot,out1,out2,out3,out4,out5,out6,out7,out8,end,stray_mark_bit\n"
                 "29,,,1,0,9,0,0,0,0,0,0,\n" +
                     exported.str().substr(exported.str().find('\n') + 1));
    return 0;
}
