// The commands that change a scene and write it whole: copy, clear, insert,
// delete and fade.
#include "scenetool/Arguments.h"
#include "scenetool/Commands.h"
#include "scenetool/ToolFiles.h"

#include "scene/SecondEdits.h"

#include <CLI/CLI.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace scenetool {

namespace {

// Insert and delete refuse a count that reaches past the last second, as
// the scene's own edits do.
int CountFromOption(const std::string &countText, int at) {
    // at must already be a valid second, which SecondOption ensures for both callers; otherwise
    // the number that fits would be wrong.
    const int count = CountOption("--count", countText);
    // Second at itself counts, hence the + 1: from second 1454 of 1455, two seconds fit, 1454 and
    // 1455.
    const int fitting = scene::LastSecond - at + 1;
    if (count > fitting)
        throw OptionError("--count", countText,
                          "from second " + std::to_string(at) + " runs past " + std::to_string(scene::LastSecond) +
                              ", expected at most " + std::to_string(fitting));
    return count;
}

// S:K, second S slot K; the level comes from --levels.
scene::FadeEnd FadeEndOption(const std::string &option, const std::string &text, int level) {
    // NumberPair only splits and reads, so 0:99 passes here and is refused below, with the second
    // tested before the slot.
    const auto end = NumberPair(text, ':');
    if (!end)
        throw OptionError(option, text, "is not a second and a slot, expected S:K such as 12:5");
    if (!Within(end->first, 1, scene::LastSecond))
        throw OptionError(option, text, "has a second outside " + Span(1, scene::LastSecond));
    if (!Within(end->second, 1, scene::SlotsPerSecond))
        throw OptionError(option, text, "has a slot outside " + Span(1, scene::SlotsPerSecond));
    // level is taken as given, since LevelsOption has checked it before this is called.
    return {end->first, end->second, level};
}

// A,B: the level at --from, then at --to.
std::pair<int, int> LevelsOption(const std::string &text) {
    const auto levels = NumberPair(text, ',');
    if (!levels)
        throw OptionError("--levels", text, "is not two levels, expected A,B such as 0,127");
    // Both levels are tested but the message quotes the whole option, so 0,200 is reported as
    // typed and not as 200 alone.
    for (const int level : {levels->first, levels->second})
        if (!Within(level, 0, scene::HighestFadeLevel))
            throw OptionError("--levels", text, "has a level outside " + Span(0, scene::HighestFadeLevel));
    return *levels;
}

// The options stay text until Copy checks them, so an error can quote them as typed. The default
// for --times is text too and goes through the same check as a typed value.
struct CopyOptions : EditFiles {
    std::string seconds;
    std::string to;
    std::string times = "1";
};

// Checks everything that can be checked without the scene, then hands the edit to EditScene. The
// ranges are inclusive at both ends: 4-7 is 4 seconds.
int Copy(const CopyOptions &options) {
    const auto [first, last] = RangeOption("--seconds", options.seconds);
    const int to = SecondOption("--to", options.to);
    const int times = CountOption("--times", options.times);
    const int length = last - first + 1;
    // Widened before the multiplication because --times may be as large as an int holds, and 4 x
    // 2147483647 would overflow. Once the check below has passed, the product is at most
    // LastSecond.
    const std::int64_t copied = std::int64_t(length) * times;
    // Three copies of 4-7 take 12 seconds, so from --to 20 they end at 20 + 12 - 1 = 31. When they
    // don't fit, the advice depends on the total: 12 seconds could start at 1455 - 12 + 1 = 1444
    // at the latest, but for a total above 1455 no --to would do, so the message gives the limit
    // on the total instead.
    if (to + copied - 1 > scene::LastSecond)
        throw OptionError("--to", options.to,
                          "with " + Count(length, "second") + " copied " + options.times +
                              (times == 1 ? " time" : " times") + " runs past " + std::to_string(scene::LastSecond) +
                              (copied <= scene::LastSecond
                                   ? ", expected --to at most " + std::to_string(scene::LastSecond - copied + 1)
                                   : ", expected at most " + std::to_string(scene::LastSecond) + " seconds in all"));
    // The lambda refers to locals of this function, so it must not be kept after EditScene
    // returns.
    return EditScene(options, [&](scene::FrameBuffer &scene) { scene::CopySeconds(scene, first, last, to, times); });
}

struct ClearOptions : EditFiles {
    std::string seconds;
};

// A range that reaches past the last second is refused, not shortened, because RangeOption checks
// both ends.
int Clear(const ClearOptions &options) {
    const auto [first, last] = RangeOption("--seconds", options.seconds);
    return EditScene(options, [&](scene::FrameBuffer &scene) { scene::ClearSeconds(scene, first, last); });
}

// Of insert and delete.
struct MoveOptions : EditFiles {
    std::string at;
    std::string count = "1";
};

// --at is checked first because the largest count allowed depends on it.
int Insert(const MoveOptions &options) {
    const int at = SecondOption("--at", options.at);
    const int count = CountFromOption(options.count, at);
    return EditScene(options, [&](scene::FrameBuffer &scene) { scene::InsertSeconds(scene, at, count); });
}

// Takes the same limits as Insert: at second 1455 the count can only be 1.
int Delete(const MoveOptions &options) {
    const int at = SecondOption("--at", options.at);
    const int count = CountFromOption(options.count, at);
    return EditScene(options, [&](scene::FrameBuffer &scene) { scene::DeleteSeconds(scene, at, count); });
}

struct FadeOptions : EditFiles {
    std::string levelOutput;
    std::string from;
    std::string to;
    std::string levels;
};

// The levels are read before the two ends, because each FadeEnd carries its own level. With
// --levels 0,127 the 0 goes to --from and the 127 to --to.
int FadeLevels(const FadeOptions &options) {
    const int output = LevelOutputOption(options.levelOutput);
    const auto [fromLevel, toLevel] = LevelsOption(options.levels);
    const scene::FadeEnd from = FadeEndOption("--from", options.from, fromLevel);
    // The order of the two ends in time is not checked, since --to may lie before --from. The
    // levels stay with their options and are not swapped.
    const scene::FadeEnd to = FadeEndOption("--to", options.to, toLevel);
    return EditScene(options, [&](scene::FrameBuffer &scene) { scene::Fade(scene, output, from, to); });
}

void AddCopy(CLI::App &app, Command &chosen) {
    // The parser writes into these options after this function has returned. The lambda given to
    // RunWhenChosen shares ownership of them, which keeps the strings bound by add_option alive as
    // long as the command.
    const auto options = std::make_shared<CopyOptions>();
    CLI::App *copy =
        AddEdit(app, "copy",
                "Copies the outputs of seconds onto later or earlier ones, end-of-scene marks left "
                "where they are",
                "scenetool copy show.bin --seconds 4-7 --to 20 --times 3 -o show.bin", "-o,--output", *options);
    copy->add_option("--seconds", options->seconds, "seconds to copy, S or S-E, as they were before the command")
        ->required();
    copy->add_option("--to", options->to, "the first second to copy onto")->required();
    copy->add_option("--times", options->times, "how many copies, one after another (default 1)");
    // The options are read when the command runs, not here, where they still hold their defaults.
    RunWhenChosen(*copy, chosen, [options] { return Copy(*options); });
}

void AddClear(CLI::App &app, Command &chosen) {
    const auto options = std::make_shared<ClearOptions>();
    CLI::App *clear = AddEdit(app, "clear", "Switches every output of seconds off, end-of-scene marks left",
                              "scenetool clear show.bin --seconds 10-12 -o show.bin", "-o,--output", *options);
    clear->add_option("--seconds", options->seconds, "seconds to clear, S or S-E")->required();
    RunWhenChosen(*clear, chosen, [options] { return Clear(*options); });
}

void AddInsert(CLI::App &app, Command &chosen) {
    const auto options = std::make_shared<MoveOptions>();
    CLI::App *insert =
        AddEdit(app, "insert", "Inserts empty seconds; the later ones move later and the last ones drop off the end",
                "scenetool insert show.bin --at 5 --count 2 -o show.bin", "-o,--output", *options);
    insert->add_option("--at", options->at, "the second the first empty one takes")->required();
    insert->add_option("--count", options->count, "how many seconds (default 1)");
    RunWhenChosen(*insert, chosen, [options] { return Insert(*options); });
}

void AddDelete(CLI::App &app, Command &chosen) {
    // Each command makes its own MoveOptions, so insert and delete share the type but not the
    // values.
    const auto options = std::make_shared<MoveOptions>();
    CLI::App *deleting =
        AddEdit(app, "delete", "Deletes seconds; the later ones move earlier and empty ones fill the end",
                "scenetool delete show.bin --at 5 --count 2 -o show.bin", "-o,--output", *options);
    deleting->add_option("--at", options->at, "the first second to delete")->required();
    deleting->add_option("--count", options->count, "how many seconds (default 1)");
    RunWhenChosen(*deleting, chosen, [options] { return Delete(*options); });
}

// Here --output names the output to fade, so the file to write is -o alone.
void AddFade(CLI::App &app, Command &chosen) {
    const auto options = std::make_shared<FadeOptions>();
    CLI::App *fade =
        AddEdit(app, "fade", "Sets the levels of output 3 or 4 along a straight line from one frame to another",
                "scenetool fade show.bin --output 3 --from 2:1 --to 3:30 --levels 0,127 -o show.bin", "-o", *options);
    // CLI11 refuses two options of the same name in one command, so this line would throw if
    // AddEdit had been given -o,--output as for the other edits.
    fade->add_option("--output", options->levelOutput, "the output with a level, 3 or 4")->required();
    fade->add_option("--from", options->from, "one end, second S slot K as S:K")->required();
    fade->add_option("--to", options->to, "the other end, S:K, before or after --from")->required();
    fade->add_option("--levels", options->levels, "the levels at --from and at --to as A,B, each 0 to 127")->required();
    RunWhenChosen(*fade, chosen, [options] { return FadeLevels(*options); });
}

} // namespace

// AddCommand appends each example to the tool's own footer, so the order of these calls is the
// order of the examples in scenetool --help.
void AddEditCommands(CLI::App &app, Command &chosen) {
    AddCopy(app, chosen);
    AddClear(app, chosen);
    AddInsert(app, chosen);
    AddDelete(app, chosen);
    AddFade(app, chosen);
}

} // namespace scenetool
