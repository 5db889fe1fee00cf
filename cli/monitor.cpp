#include "cli/monitor.h"

#include <algorithm>
#include <csignal>
#include <cstdio>

#include "cli/commands.h"
#include "cli/connected_board.h"
#include "cli/loop_output.h"
#include "cli/stop_signals.h"
#include "engine/alarms.h"

namespace openframe::cli {

ExitCode run_monitor(const Invocation& inv, std::ostream& out) {
    using Clock = std::chrono::steady_clock;
    const StopSignals stop_signals;
    ConnectedBoard board(inv.port);
    const session::TimePoint wall_start = std::chrono::system_clock::now();
    const Clock::time_point start = Clock::now();
    Clock::time_point last_answer = start;
    std::uint64_t shown = 0;

    engine::AlarmWatch alarms(inv.alarms);
    // A limit on silence says how long to wait for the board: the usual
    // give-up comes only a second after it, so the alarm ends the command.
    auto give_up_after = std::chrono::duration_cast<std::chrono::milliseconds>(kAnswerTimeout);
    for (const engine::Limit& limit : inv.alarms) {
        if (limit.watched == engine::Watched::NoAnswer) {
            give_up_after =
                std::max(give_up_after, std::chrono::milliseconds{(limit.value + 2) * 1000});
        }
    }
    std::optional<engine::Limit> tripped;

    out << loop_header(inv.form) << std::flush;
    board.on_pass = [&](const engine::Reading& reading) {
        if (reading.pass != engine::Reading::Pass::Loop) {
            return;
        }
        const session::Stamp stamp{.at = std::chrono::system_clock::now(), .start = wall_start};
        if (reading.recognised.any()) {
            last_answer = Clock::now();
            out << loop_line(inv.form, reading, stamp) << std::flush;
            ++shown;
        }
        const auto since_answer =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - last_answer);
        for (const engine::AlarmChange& change : alarms.on_loop(reading, since_answer)) {
            if (change.kind == engine::AlarmChange::Kind::Tripped && !tripped) {
                tripped = alarms.limits()[change.limit];
                out << event_line(inv.form, "alarm " + engine::limit_text(*tripped), stamp)
                    << std::flush;
            }
        }
    };
    bool silent = false;
    board.run_until(
        [&] {
            const Clock::time_point now = Clock::now();
            if (tripped || StopSignals::caught() != 0 || (inv.count && shown >= *inv.count) ||
                (inv.duration && now - start >= *inv.duration)) {
                return true;
            }
            silent = now - last_answer >= give_up_after;
            return silent;
        },
        std::nullopt);
    if (tripped) {
        std::string text = "alarm " + engine::limit_text(*tripped) + ": " +
                           engine::limit_description(*tripped) + " for " +
                           std::to_string(tripped->loops) + " loops";
        if (tripped->watched == engine::Watched::NoAnswer) {
            text = "alarm " + engine::limit_text(*tripped) + ": " +
                   engine::limit_description(*tripped);
        }
        if (inv.stop_on_alarm) {
            board.send_action(engine::Action::Stop);
            text += "; the output was stopped (" +
                    engine::escape(engine::action_frame(engine::Action::Stop)) + " sent)";
        }
        throw AlarmError(text);
    }
    if (silent) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "no monitoring loop recognised (queries %s, %s, %s) for %lld s, %.2f s "
                      "after opening the port",
                      engine::escape(engine::query_frame('t')).c_str(),
                      engine::escape(engine::query_frame('?')).c_str(),
                      engine::escape(engine::query_frame('b')).c_str(),
                      static_cast<long long>(
                          std::chrono::duration_cast<std::chrono::seconds>(give_up_after).count()),
                      static_cast<double>(board.since_open().count()) / 1000.0);
        throw NoAnswerError(text);
    }
    return StopSignals::caught() == SIGINT ? ExitCode::Interrupted : ExitCode::Done;
}

}  // namespace openframe::cli
