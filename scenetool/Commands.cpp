/*
 * Registers subcommands with the CLI11 parser and builds up their help footers. AddEdit builds on
 * AddCommand, and AddNotes puts its text before the footer AddCommand has set, so it must be
 * called after it. Parsing runs no command: the callback only stores one in chosen.
 */
#include "Commands.h"

#include <CLI/CLI.hpp>

#include <utility>

namespace scenetool {

CLI::App *AddCommand(CLI::App &app, const std::string &name, const std::string &description,
                     const std::string &example) {
    CLI::App *command = app.add_subcommand(name, description);
    command->footer("Example:\n  " + example);
    app.footer(app.get_footer() + "\n  " + example);
    return command;
}

void AddNotes(CLI::App &command, const std::string &notes) { command.footer(notes + "\n\n" + command.get_footer()); }

CLI::App *AddEdit(CLI::App &app, const std::string &name, const std::string &description, const std::string &example,
                  const std::string &outputNames, EditFiles &files) {
    CLI::App *editing = AddCommand(app, name, description, example);
    editing->add_option("FILE", files.file, "scene file to change")->required();
    editing->add_option(outputNames, files.output, "scene file to write, which may be FILE itself")->required();
    return editing;
}

void RunWhenChosen(CLI::App &command, Command &chosen, Command run) {
    // chosen is captured by reference and must outlive the parsing.
    command.callback([&chosen, run = std::move(run)] { chosen = run; });
}

} // namespace scenetool
