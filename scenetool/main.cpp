// scenetool: scene script files outside the window. Builds the command line
// from the families of commands, runs the one it names, and maps failures to
// exit statuses: 0 done (diff: equal), 1 diff found differences, 2 any error.
#include "Commands.h"

#include <CLI/CLI.hpp>

#include <csignal>
#include <iostream>
#include <new>

namespace {

using scenetool::Command;

// In the order scenetool --help lists them.
constexpr void (*Families[])(CLI::App &, Command &) = {scenetool::AddReadingCommands, scenetool::AddEditCommands,
                                                       scenetool::AddTimingCommands};

int Run(int argc, char **argv) {
    CLI::App app{"Inspects, converts, compares, pictures and edits scene script files, and pulses them at timing "
                 "marks. Use - for standard input or output.",
                 "scenetool"};
    app.set_version_flag("--version", std::string("scenetool ") + SCENE_EDITOR_VERSION);
    app.require_subcommand(1);
    app.footer("Examples:");
    Command command;
    for (const auto addFamily : Families)
        addFamily(app, command);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError &error) {
        return app.exit(error) == 0 ? 0 : 2;
    }
    const int status = command();
    // Output that never arrived is a failure, whatever the command found.
    if (!std::cout.flush())
        throw scenetool::ToolError{"cannot write to standard output"};
    return status;
}

} // namespace

int main(int argc, char **argv) {
    // Past a file-size limit the kernel would kill the tool in the middle of
    // a write; ignored, the write fails with EFBIG and the tool says so, while
    // a save leaves the old file as it was.
    std::signal(SIGXFSZ, SIG_IGN);
    try {
        return Run(argc, argv);
    } catch (const scenetool::ToolError &error) {
        std::cerr << "scenetool: " << error.message << '\n';
    } catch (const std::bad_alloc &) {
        std::cerr << "scenetool: out of memory\n";
    } catch (const std::exception &error) {
        std::cerr << "scenetool: " << error.what() << '\n';
    } catch (...) {
        std::cerr << "scenetool: unexpected failure\n";
    }
    return 2;
}
