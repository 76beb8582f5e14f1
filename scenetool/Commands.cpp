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

void RunWhenChosen(CLI::App &command, Command &chosen, Command run) {
    command.callback([&chosen, run = std::move(run)] { chosen = run; });
}

} // namespace scenetool
