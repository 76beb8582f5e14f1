// scenetool: scene script files, and the songs they follow, outside the
// window. Builds the command line from the families of commands, runs the one
// it names, and maps failures to exit statuses: 0 done (diff: equal), 1 diff
// found differences, 2 any error.
#include "scenetool/Commands.h"

#include <CLI/CLI.hpp>

#include <csignal>
#include <iostream>
#include <new>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <string>
#include <vector>
#include <windows.h>

#include <shellapi.h>
#endif

namespace {

using scenetool::Command;

// In the order scenetool --help lists them.
constexpr void (*Families[])(CLI::App &, Command &) = {scenetool::AddReadingCommands, scenetool::AddEditCommands,
                                                       scenetool::AddTimingCommands, scenetool::AddMusicCommands};

int Run(int argc, char **argv) {
    CLI::App app{"Inspects, converts, compares, pictures and edits scene script files, pulses them at timing "
                 "marks, and takes timing marks and levels from songs. Use - for standard input or output.",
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

#ifdef _WIN32
// The command line in UTF-8, as the scene library takes paths: the C
// library hands main the arguments in the system's code page instead, which
// cannot hold every name a file may have.
class CommandLineInUtf8 final {
public:
    CommandLineInUtf8() {
        int count = 0;
        wchar_t **wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
        for (int i = 0; wide && i < count; ++i) {
            const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
            std::string argument(std::size_t(size > 0 ? size : 1), '\0');
            ::WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, argument.data(), size, nullptr, nullptr);
            argument.pop_back(); // the terminating null
            arguments_.push_back(std::move(argument));
        }
        ::LocalFree(wide);
        for (std::string &argument : arguments_)
            values_.push_back(argument.data());
    }
    CommandLineInUtf8(const CommandLineInUtf8 &) = delete;
    CommandLineInUtf8 &operator=(const CommandLineInUtf8 &) = delete;

    int Count() const { return int(values_.size()); }
    char **Values() { return values_.data(); }

private:
    std::vector<std::string> arguments_;
    std::vector<char *> values_;
};
#endif

} // namespace

int main(int argc, char **argv) {
#ifdef _WIN32
    // Text and scenes on standard output are the same bytes as on Linux,
    // without a carriage return before each line feed.
    ::_setmode(::_fileno(stdout), _O_BINARY);
    CommandLineInUtf8 commandLine;
    if (commandLine.Count() > 0) {
        argc = commandLine.Count();
        argv = commandLine.Values();
    }
#else
    // Past a file-size limit the kernel would kill the tool in the middle of
    // a write; ignored, the write fails with EFBIG and the tool says so, while
    // a save leaves the old file as it was.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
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
