#include "cli/monitor.h"

#include <csignal>
#include <cstdio>

#include "cli/commands.h"
#include "cli/connected_board.h"
#include "cli/loop_output.h"
#include "cli/stop_signals.h"

namespace openframe::cli {

ExitCode run_monitor(const Invocation& inv, std::ostream& out) {
    using Clock = std::chrono::steady_clock;
    const StopSignals stop_signals;
    ConnectedBoard board(inv.port);
    const session::TimePoint wall_start = std::chrono::system_clock::now();
    const Clock::time_point start = Clock::now();
    Clock::time_point last_answer = start;
    std::uint64_t shown = 0;

    out << loop_header(inv.form) << std::flush;
    board.on_pass = [&](const engine::Reading& reading) {
        if (reading.pass != engine::Reading::Pass::Loop || reading.recognised.none()) {
            return;
        }
        last_answer = Clock::now();
        const session::Stamp stamp{.at = std::chrono::system_clock::now(), .start = wall_start};
        out << loop_line(inv.form, reading, stamp) << std::flush;
        ++shown;
    };
    bool silent = false;
    board.run_until(
        [&] {
            const Clock::time_point now = Clock::now();
            if (StopSignals::caught() != 0 || (inv.count && shown >= *inv.count) ||
                (inv.duration && now - start >= *inv.duration)) {
                return true;
            }
            silent = now - last_answer >= kAnswerTimeout;
            return silent;
        },
        std::nullopt);
    if (silent) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "no monitoring loop recognised (queries %s, %s, %s) for %lld s, %.2f s "
                      "after opening the port",
                      engine::escape(engine::query_frame('t')).c_str(),
                      engine::escape(engine::query_frame('?')).c_str(),
                      engine::escape(engine::query_frame('b')).c_str(),
                      static_cast<long long>(kAnswerTimeout.count()),
                      static_cast<double>(board.since_open().count()) / 1000.0);
        throw NoAnswerError(text);
    }
    return StopSignals::caught() == SIGINT ? ExitCode::Interrupted : ExitCode::Done;
}

}  // namespace openframe::cli
