// The commands that read a song: beats and onsets write its timing marks as
// the window's Export Timing Marks writes them, loudness lists its loudness
// frame by frame, and levels sets output 3 or 4 of a scene to follow it, as
// the window's Levels from Song does.
#include "scenetool/Arguments.h"
#include "scenetool/Commands.h"
#include "scenetool/ToolFiles.h"

#include "music/Levels.h"
#include "music/Song.h"
#include "scene/TimingMarks.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace scenetool {

namespace {

// A decoder seeks in its file, and a song is far larger than the inputs the
// tool holds in memory, so a song always comes from a named file.
music::Song ReadSongFile(const std::string &path) {
    // Tested before the decoder is called, so the user reads this reason instead of an error about
    // a file of that name.
    if (path == StandardStream)
        throw ToolError{"a song cannot come from standard input; name its file"};
    // Only SongError becomes a ToolError that names the file; other exceptions pass through
    // unchanged.
    try {
        music::Song song = music::ReadSong(path);
        // The output is whole for the part read, but a script should learn
        // that the end of the song is missing from it.
        if (song.WasCut())
            std::cerr << "scenetool: " << path << " is longer than a scene; its frames after 43,690 were left out\n";
        // A song that was cut is returned like any other. The warning goes to standard error, so
        // it does not mix with labels or loudness written to standard output.
        return song;
    } catch (const music::SongError &error) {
        throw ToolError{"cannot read " + path + ": " + error.what()};
    }
}

// The text is complete before WriteOutput is called, so the callback has only one string to write.
// With no marks it writes whatever LabelFileText gives for an empty list.
void WriteLabelFile(const std::string &output, const std::vector<scene::TimingMark> &marks) {
    const std::string text = scene::LabelFileText(marks);
    WriteOutput(output, [&](std::ostream &out) { out << text; });
}

struct BeatsOptions {
    std::string song;
    std::string output = StandardStream;
};

// The song is read before anything is written, so one that cannot be read throws while the label
// file is still as it was.
int Beats(const BeatsOptions &options) {
    const music::Song song = ReadSongFile(options.song);
    WriteLabelFile(options.output, music::MarksAt(song.Beats(), "Beat"));
    return 0;
}

// The default numbers are turned into text so that they take the same path through NumberOption as
// typed ones. They come from the music constants, while the help in AddOnsets spells them out and
// must be changed along with them.
struct OnsetsOptions {
    std::string song;
    std::string sensitivity = std::to_string(music::DefaultSensitivity);
    std::string gap = std::to_string(music::DefaultGapFrames);
    std::string output = StandardStream;
};

int Onsets(const OnsetsOptions &options) {
    // Both numbers are checked before the song is read, so a typing mistake is reported without
    // waiting for the decoding.
    const int sensitivity =
        NumberOption("--sensitivity", options.sensitivity, music::LowestSensitivity, music::HighestSensitivity);
    const int gap = NumberOption("--shortest-gap", options.gap, music::ShortestGapFrames, music::LongestGapFrames);
    const music::Song song = ReadSongFile(options.song);
    // Finding the onsets needs the two checked numbers; MarksAt then turns the places found into
    // marks labelled from the word given.
    WriteLabelFile(options.output, music::MarksAt(song.Onsets(sensitivity, gap), "Onset"));
    return 0;
}

// As export writes a frame's place: second and slot empty outside the seconds.
void PrintLoudnessAsText(const music::Song &song) {
    std::string text = "frame,second,slot,loudness\n";
    // Frames are numbered from 1 and LastFrame is included, so the loop uses <=. A song with no
    // frames prints the header line alone.
    for (int frame = 1; frame <= song.LastFrame(); ++frame) {
        text += std::to_string(frame) + ',';
        // SecondOf gives 0 for a frame outside the seconds. Such a row must keep its four columns:
        // the comma after the frame, the one from the else branch and the one before the loudness
        // make N,,,L with two empty fields between.
        if (scene::SecondOf(frame))
            text += std::to_string(scene::SecondOf(frame)) + ',' + std::to_string(scene::SlotOf(frame));
        else
            text += ',';
        text += ',' + std::to_string(song.Loudness(frame)) + '\n';
    }
    // Printed in one go once every row is built.
    std::cout << text;
}

void PrintLoudnessAsJson(const music::Song &song) {
    // ordered_json keeps the keys in the order they are added, so the output follows the order of
    // these lines.
    nlohmann::ordered_json out;
    out["file"] = song.Path();
    out["last_frame"] = song.LastFrame();
    out["last_second"] = song.LastSecond();
    // Readers of the JSON learn here that the end of the song was left out, without having to
    // watch standard error.
    out["cut"] = song.WasCut();
    // Set to an array up front, so that a song without frames gives [] and not a missing key.
    out["frames"] = nlohmann::ordered_json::array();
    for (int frame = 1; frame <= song.LastFrame(); ++frame) {
        const bool inside = scene::SecondOf(frame) != 0;
        // A default-made ordered_json is null, which stands for the empty CSV fields: second and
        // slot are both null or both numbers, and the keys are present in each record.
        out["frames"].push_back(
            {{"frame", frame},
             {"second", inside ? nlohmann::ordered_json(scene::SecondOf(frame)) : nlohmann::ordered_json()},
             {"slot", inside ? nlohmann::ordered_json(scene::SlotOf(frame)) : nlohmann::ordered_json()},
             {"loudness", song.Loudness(frame)}});
    }
    // A file name need not be UTF-8; JSON must be, so such bytes show as U+FFFD.
    std::cout << out.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
}

struct LoudnessOptions {
    std::string song;
    bool json = false;
};

// --json changes only the printing; both forms list the same frames from the same song.
int Loudness(const LoudnessOptions &options) {
    const music::Song song = ReadSongFile(options.song);
    if (options.json)
        PrintLoudnessAsJson(song);
    else
        PrintLoudnessAsText(song);
    return 0;
}

// EditFiles holds the scene to read and the one to write; song is a third file, which is only
// read.
struct LevelsOptions : EditFiles {
    std::string song;
    std::string levelOutput;
    std::string seconds; // empty: 1 to the song's last second
    std::string lowest = "0";
    std::string highest = std::to_string(music::LoudestFrame);
};

// Checks the options, then reads the song, then edits the scene. The song has to come before
// EditScene because the default span depends on its length.
int Levels(const LevelsOptions &options) {
    const int output = LevelOutputOption(options.levelOutput);
    // An empty text means the option was not given, and it must not reach RangeOption, which would
    // refuse it as no second.
    std::optional<SecondRange> seconds;
    if (!options.seconds.empty())
        seconds = RangeOption("--seconds", options.seconds);
    // Each level is checked against 0 to LoudestFrame by itself; the two are not compared with
    // each other.
    const int lowest = NumberOption("--lowest", options.lowest, 0, music::LoudestFrame);
    const int highest = NumberOption("--highest", options.highest, 0, music::LoudestFrame);
    const music::Song song = ReadSongFile(options.song);
    // A typed range is used as it is, even where it goes past the end of the song. Without one,
    // the span ends at the last second of the song, so later seconds of the scene are outside it.
    const scene::SecondSpan span =
        seconds ? scene::SecondSpan{seconds->first, seconds->last} : scene::SecondSpan{1, song.LastSecond()};
    return EditScene(
        options, [&](scene::FrameBuffer &scene) { music::LevelsFromSong(scene, song, output, span, lowest, highest); });
}

constexpr const char *SongHelp = "song file, such as WAV, FLAC, Ogg Vorbis or MP3";

// The options are shared with the lambda at the end, because the parser fills them only after this
// function has returned.
void AddBeats(CLI::App &app, Command &chosen) {
    const auto options = std::make_shared<BeatsOptions>();
    CLI::App *beats = AddCommand(app, "beats", "Finds the beats of a song and writes them as a label file",
                                 "scenetool beats song.wav -o beats.txt");
    AddNotes(*beats, "The label file is the one the editor's Export Timing Marks writes, a mark a line:\n"
                     "start, end and label \"Beat 1\", \"Beat 2\", ...; marks and pulse read it. A song\n"
                     "without beats, such as silence, writes nothing.");
    beats->add_option("SONG", options->song, SongHelp)->required();
    // Not required, so when it is left out the options keep StandardStream and the labels go to
    // standard output.
    beats->add_option("-o,--output", options->output, "label file to write (default: standard output)");
    RunWhenChosen(*beats, chosen, [options] { return Beats(*options); });
}

void AddOnsets(CLI::App &app, Command &chosen) {
    const auto options = std::make_shared<OnsetsOptions>();
    CLI::App *onsets =
        AddCommand(app, "onsets", "Finds where the notes and hits of a song begin and writes them as a label file",
                   "scenetool onsets song.wav --sensitivity 70 -o onsets.txt");
    AddNotes(*onsets, "The label file is the one the editor's Export Timing Marks writes, with labels\n"
                      "\"Onset 1\", \"Onset 2\", ...; a higher sensitivity never finds fewer onsets.");
    onsets->add_option("SONG", options->song, SongHelp)->required();
    // Bound to a string, so CLI11 accepts any text here and NumberOption does the checking later,
    // with the tool's own wording.
    onsets->add_option("--sensitivity", options->sensitivity, "how faint an onset may be, 1 to 100 (default 50)");
    onsets->add_option("--shortest-gap", options->gap, "the fewest frames between two onsets, 1 to 30 (default 3)");
    onsets->add_option("-o,--output", options->output, "label file to write (default: standard output)");
    RunWhenChosen(*onsets, chosen, [options] { return Onsets(*options); });
}

void AddLoudness(CLI::App &app, Command &chosen) {
    const auto options = std::make_shared<LoudnessOptions>();
    CLI::App *loudness = AddCommand(app, "loudness", "Lists the loudness of a song frame by frame, 0 to 127",
                                    "scenetool loudness song.wav --json");
    AddNotes(*loudness, "CSV with a header line, a frame a line from frame 1 to the song's last:\n"
                        "frame,second,slot,loudness; second and slot are empty for frames outside any second.\n"
                        "Loudness 0 is digital silence or -60 dB and below, 127 a full-scale square wave.");
    loudness->add_option("SONG", options->song, SongHelp)->required();
    // A flag takes no value: json turns true when --json is present.
    loudness->add_flag("--json", options->json, "print as JSON");
    RunWhenChosen(*loudness, chosen, [options] { return Loudness(*options); });
}

// Here --output names the output to set, so the file to write is -o alone.
void AddLevels(CLI::App &app, Command &chosen) {
    const auto options = std::make_shared<LevelsOptions>();
    CLI::App *levels =
        AddEdit(app, "levels", "Sets the levels of output 3 or 4 to follow the loudness of a song, frame by frame",
                "scenetool levels show.bin song.wav --output 3 --lowest 10 -o show.bin", "-o", *options);
    // By this formula, --lowest 10 and --highest 127 turn loudness 64 into 10 + round(64 x 117 /
    // 127) = 10 + 59 = 69.
    AddNotes(*levels, "Each frame of --seconds takes lowest + round(loudness x (highest - lowest) / 127),\n"
                      "and --lowest past the end of the song, as the editor's Levels from Song sets them.");
    // CLI11 fills positional arguments in the order they were added. AddEdit has already added
    // FILE, so the scene comes first on the command line and the song second.
    levels->add_option("SONG", options->song, SongHelp)->required();
    levels->add_option("--output", options->levelOutput, "the output with a level, 3 or 4")->required();
    levels->add_option("--seconds", options->seconds,
                       "the seconds to set, S or S-E (default: 1 to the song's last second)");
    levels->add_option("--lowest", options->lowest, "the level of silence, 0 to 127 (default 0)");
    levels->add_option("--highest", options->highest, "the level of the loudest frame, 0 to 127 (default 127)");
    RunWhenChosen(*levels, chosen, [options] { return Levels(*options); });
}

} // namespace

// The families share one chosen, which the callback of the named subcommand sets.
void AddMusicCommands(CLI::App &app, Command &chosen) {
    AddBeats(app, chosen);
    AddOnsets(app, chosen);
    AddLoudness(app, chosen);
    AddLevels(app, chosen);
}

} // namespace scenetool
