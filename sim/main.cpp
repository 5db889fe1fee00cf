// openframe-boardsim: the generator board on a pseudo-terminal, for trying
// and testing the panel without hardware.
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "sim/board.h"
#include "sim/frame_log.h"
#include "sim/options.h"
#include "sim/pty_port.h"
#include "sim/server.h"

int main(int argc, char** argv) {
    using namespace openframe::sim;
    const auto start = Line::Clock::now();

    Options options;
    try {
        options = parse_options(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& e) {
        std::fprintf(stderr, "openframe-boardsim: %s\n", e.what());
        return 2;
    }
    if (options.help) {
        std::fputs(usage_text().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("openframe-boardsim %s\n", OPENFRAME_VERSION);
        return 0;
    }

    try {
        const StopSignals signals;
        Board board(options.board);
        // The log first: a refused log file leaves no device behind.
        std::optional<FrameLog> log;
        if (!options.log_path.empty()) {
            log.emplace(options.log_path, options.overwrite_log);
        }
        Pty pty;
        std::optional<DeviceLink> link;
        if (!options.link_path.empty()) {
            link.emplace(options.link_path, pty.slave_path());
        }

        ServerSetup setup{start,
                          options.fault,
                          options.fault_every,
                          options.fault_times,
                          std::nullopt,
                          static_cast<std::size_t>(options.deliver_in),
                          std::nullopt,
                          '0'};
        if (options.hangup_after) {
            setup.hangup_after = std::chrono::duration_cast<std::chrono::nanoseconds>(
                std::chrono::duration<double>(*options.hangup_after));
        }
        if (options.status_after) {
            setup.status_after = std::chrono::duration_cast<std::chrono::nanoseconds>(
                std::chrono::duration<double>(options.status_after->after));
            setup.status_code = options.status_after->code;
        }
        Server server(setup, board, pty, log ? &*log : nullptr);

        // Whoever started the simulator waits for this line; nothing else
        // goes to stdout, so a reader may close it afterwards.
        std::printf("%s\n", pty.slave_path().c_str());
        std::fflush(stdout);

        server.run(signals);
        // The board answered throughout, but whoever reads the log must know
        // it is not the whole story.
        return log && log->failed() ? 1 : 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "openframe-boardsim: %s\n", e.what());
        return 1;
    }
}
