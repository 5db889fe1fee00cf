/*
 * Prints each recognised monitoring loop until a count, a duration, a signal, an alarm or silence
 * ends the run. The on_pass callback writes the lines, feeds the alarms and notes the time of the
 * last answer; the condition given to run_until() reads that shared state after each tick and
 * decides when to stop. What ended the run is sorted out only after the wait, where an alarm or
 * silence becomes an exception. An optional publisher works on the same connection and is finished
 * before those results are reported.
 */
#include "cli/monitor.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>

#include "cli/commands.h"
#include "cli/connected_board.h"
#include "cli/loop_output.h"
#include "cli/stop_signals.h"
#include "engine/alarms.h"
#include "publish/errors.h"
#include "publish/publisher.h"
#include "session/recorder.h"

namespace openframe::cli {

namespace {

// Checked before the port opens, so a wrong address or an unsafe
// credentials file sends nothing to the board.
std::optional<publish::PublishOptions> publish_options(const Invocation& inv) {
    // No URL gives nullopt, from which start_publishing() makes a null publisher; the later steps
    // test for that null.
    if (!inv.publish_url) {
        return std::nullopt;
    }
    try {
        return publish::publish_options(*inv.publish_url, inv.ca_file, inv.mqtt_auth_file);
    } catch (const publish::PublishError& e) {
        // Rethrown as a UsageError so that main() exits with 2; as a foreign exception it would
        // end with 1.
        throw UsageError(e.what());
    }
}

// Messages about the broker go to standard error, each as it happens.
std::unique_ptr<publish::Publisher> start_publishing(
    const std::optional<publish::PublishOptions>& options, ConnectedBoard& board) {
    if (!options) {
        return nullptr;
    }
    std::unique_ptr<publish::Publisher> publisher;
    try {
        publisher = std::make_unique<publish::Publisher>(*options, board.connection());
    } catch (const publish::PublishError& e) {
        // A CA file the TLS library cannot use is a wrong file on the
        // command line, whenever it shows.
        throw UsageError(e.what());
    }
    // Connected before start(), so that messages sent while starting are shown as well. The
    // publisher is also the context object, so the connection ends with it.
    QObject::connect(publisher.get(), &publish::Publisher::message, publisher.get(),
                     [](const QString& text) { std::cerr << text.toStdString() << std::endl; });
    publisher->start();
    return publisher;
}

void stop_publishing(publish::Publisher* publisher) {
    if (publisher == nullptr) {
        return;
    }
    // The counts are read after finish(), so they include whatever it still changes. When
    // run_until() throws because the line was lost, this function is skipped and no counts are
    // printed.
    publisher->finish();
    std::cerr << "published " << publisher->readings_sent() << " readings, dropped "
              << publisher->readings_dropped() << " while the broker was away" << std::endl;
}

}  // namespace

ExitCode run_monitor(const Invocation& inv, std::ostream& out) {
    using Clock = std::chrono::steady_clock;
    // Made before the board, whose constructor already polls for a caught signal while the port is
    // opening. The order of the locals matters at the end too: the publisher is destroyed before
    // the board whose connection it was given.
    const StopSignals stop_signals;
    const std::optional<publish::PublishOptions> publishing = publish_options(inv);
    ConnectedBoard board(inv.port);
    const std::unique_ptr<publish::Publisher> publisher = start_publishing(publishing, board);
    // Stamps that never run back, as the panel's recordings have.
    const session::SteadyWallClock wall_clock;
    // Wall time is only for the stamps; durations and silence are measured on the steady clock,
    // which a change of the system time does not move.
    const session::TimePoint wall_start = wall_clock();
    const Clock::time_point start = Clock::now();
    // Starts at the beginning of the run, so a board that never answers is counted as silent from
    // there.
    Clock::time_point last_answer = start;
    std::uint64_t shown = 0;

    engine::AlarmWatch alarms(inv.alarms);
    // A limit on silence says how long to wait for the board: the usual
    // give-up comes only a second after it, so the alarm ends the command.
    auto give_up_after = std::chrono::duration_cast<std::chrono::milliseconds>(kAnswerTimeout);
    // With no_answer>10 the wait becomes (10 + 2) * 1000 = 12000 ms instead of the usual 3000.
    // With no_answer>1 the result is 3000 and nothing changes, and of several such limits the
    // longest counts.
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
        const session::Stamp stamp{.at = wall_clock(), .start = wall_start};
        // A loop with nothing recognised prints no line and does not count towards --count, but it
        // still reaches the alarms below, where the time since the last answer keeps growing.
        if (reading.recognised.any()) {
            last_answer = Clock::now();
            out << loop_line(inv.form, reading, stamp) << std::flush;
            ++shown;
        }
        const auto since_answer =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - last_answer);
        for (const engine::AlarmChange& change : alarms.on_loop(reading, since_answer)) {
            // Only the first trip is kept, as it alone names the reason for the exit. If two
            // limits trip in one loop, the second gives neither a row nor a publication.
            if (change.kind == engine::AlarmChange::Kind::Tripped && !tripped) {
                tripped = alarms.limits()[change.limit];
                const std::string text = "alarm " + engine::limit_text(*tripped);
                out << event_line(inv.form, text, stamp) << std::flush;
                if (publisher) {
                    publisher->set_alarms({engine::limit_text(*tripped)}, text);
                }
            }
        }
    };
    bool silent = false;
    // No timeout is passed, because the condition itself watches the silence. The regular endings
    // are tested first, so silent stays false when an alarm, a signal, the count or the duration
    // ends the run on the same tick.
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
        // A limit on silence is given in seconds, so the number of loops is left out of its
        // message.
        if (tripped->watched == engine::Watched::NoAnswer) {
            text = "alarm " + engine::limit_text(*tripped) + ": " +
                   engine::limit_description(*tripped);
        }
        // Stop goes out before the publisher is finished, so that the broker cannot delay it. If
        // it cannot be written, send_action() throws LinkFailedError: the text never claims a Stop
        // that failed, and the command exits with 6 instead of 7.
        if (inv.stop_on_alarm) {
            board.send_action(engine::Action::Stop);
            text += "; the output was stopped (" +
                    engine::escape(engine::action_frame(engine::Action::Stop)) + " sent)";
        }
        stop_publishing(publisher.get());
        throw AlarmError(text);
    }
    stop_publishing(publisher.get());
    if (silent) {
        char text[160];
        // snprintf cuts the message to the buffer if it were ever longer. The strings behind the
        // c_str() calls are temporaries that live until the end of this statement, so the calls
        // must stay inside it.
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
    // SIGINT gives 130; another caught signal, the count and the duration all count as done. An
    // alarm or silence has already thrown above.
    return StopSignals::caught() == SIGINT ? ExitCode::Interrupted : ExitCode::Done;
}

}  // namespace openframe::cli
