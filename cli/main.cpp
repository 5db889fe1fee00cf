// Program entry: the command line, the command, and its exit status.
#include <QCoreApplication>

#include <cstdio>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/errors.h"
#include "cli/monitor.h"
#include "cli/preset_command.h"
#include "cli/scan.h"
#include "cli/serve.h"
#include "cli/trace.h"

namespace {

using openframe::cli::Command;
using openframe::cli::ExitCode;

// Commands that either finish or throw fall through to Done; monitor, scan and serve return a
// status of their own because they can end in more than one regular way. The switch has no
// default, so a compiler can warn about a Command left out here.
ExitCode run(const openframe::cli::Invocation& inv) {
    switch (inv.command) {
        case Command::Help:
            std::cout << openframe::cli::help_text();
            break;
        case Command::Version:
            std::cout << "openframe-cli " << OPENFRAME_VERSION << '\n';
            break;
        case Command::Ports:
            openframe::cli::run_ports(std::cout);
            break;
        case Command::Info:
            openframe::cli::run_info(inv, std::cout);
            break;
        case Command::Get:
            openframe::cli::run_get(inv, std::cout);
            break;
        case Command::Set:
            openframe::cli::run_set(inv, std::cout);
            break;
        case Command::Action:
            openframe::cli::run_action(inv);
            break;
        case Command::Monitor:
            return openframe::cli::run_monitor(inv, std::cout);
        case Command::Scan:
            return openframe::cli::run_scan(inv, std::cout);
        case Command::Preset:
            openframe::cli::run_preset(inv, std::cout);
            break;
        case Command::Serve:
            return openframe::cli::run_serve(inv);
    }
    return ExitCode::Done;
}

}  // namespace

int main(int argc, char* argv[]) {
    // Qt's event loops and timers, which the board commands wait in, need the application object
    // to exist first and to outlive them.
    const QCoreApplication app(argc, argv);
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        const openframe::cli::Invocation inv = openframe::cli::parse_command_line(args);
        // Every file the line names, before anything opens the port: a
        // file that cannot serve costs nothing on the board's side.
        openframe::cli::check_files(inv);
        // Made before the port opens, written after the command, whatever
        // ends it.
        std::optional<openframe::cli::TraceFile> trace;
        // The trace lives inside the try block, so when a command throws, unwinding destroys it
        // before a handler below prints the error.
        if (inv.trace_file) {
            trace.emplace(*inv.trace_file, inv.overwrite);
        }
        const ExitCode code = run(inv);
        std::cout.flush();
        return static_cast<int>(code);
    } catch (const openframe::cli::CliError& error) {
        // Lines already produced go out before the message, so the two keep their order when both
        // streams end in one place. This handler must stand before the one for std::exception,
        // which would otherwise catch a CliError too and lose its status.
        std::cout.flush();
        std::fprintf(stderr, "openframe-cli: %s\n", error.what());
        return static_cast<int>(error.code());
    } catch (const std::exception& error) {
        // Reached by exceptions that are not a CliError. Status 1 is no ExitCode, so scripts can
        // tell it from the foreseen endings.
        std::fprintf(stderr, "openframe-cli: %s\n", error.what());
        return 1;
    }
}
