// How the families of scenetool's commands join the tool: each adds its
// subcommands to the parser, and the subcommand the command line names sets
// the command to run once the whole line is parsed.
#pragma once

#include <functional>
#include <string>

namespace CLI {
class App;
}

namespace scenetool {

// Runs the chosen command and returns its exit status: 0 done (diff: equal),
// 1 diff found differences, 2 any error.
using Command = std::function<int()>;

// A failure to report on standard error; the command ends with status 2.
struct ToolError {
    std::string message;
};

// A subcommand whose --help ends with an example of its use; scenetool
// --help lists the examples of all of them.
CLI::App *AddCommand(CLI::App &app, const std::string &name, const std::string &description,
                     const std::string &example);

// Notes for the subcommand's --help, before its example: what a line of
// options cannot tell.
void AddNotes(CLI::App &command, const std::string &notes);

// The scene file a command that changes a scene reads and the one it
// writes. The command's other options are kept as typed, to be checked
// before anything is read.
struct EditFiles {
    std::string file;
    std::string output;
};

// A scene file in, the changed scene out through outputNames.
CLI::App *AddEdit(CLI::App &app, const std::string &name, const std::string &description, const std::string &example,
                  const std::string &outputNames, EditFiles &files);

// Makes run the command to run once the command line names this one; run
// holds the command's options, which the parser fills before it is called.
void RunWhenChosen(CLI::App &command, Command &chosen, Command run);

// The families, each in a file of its own.
void AddReadingCommands(CLI::App &app, Command &chosen); // info, export, import, diff, render
void AddEditCommands(CLI::App &app, Command &chosen);    // copy, clear, insert, delete, fade
void AddTimingCommands(CLI::App &app, Command &chosen);  // marks, pulse
void AddMusicCommands(CLI::App &app, Command &chosen);   // beats, onsets, loudness, levels

} // namespace scenetool
