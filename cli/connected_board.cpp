/*
 * Turns a connection that reports through signals into calls a command can make in sequence. The
 * constructor blocks until the port has opened or failed, then wires the signals to the stored
 * first pass, the callbacks and failure_, and only then starts the connection. run_until() spins
 * an event loop of its own and looks at its end conditions after each tick. A lost line is only
 * noted in failure_ by the signal handler; run_until() and send_action() turn it into a
 * LinkFailedError at their next check.
 */
#include "cli/connected_board.h"

#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <cstdio>

#include "cli/errors.h"
#include "cli/stop_signals.h"
#include "cli/trace.h"

namespace openframe::cli {

namespace {
// StopSignals is polled, not waited on, so a stop during opening is noticed up to about this much
// later.
constexpr auto kSignalWatch = std::chrono::milliseconds(50);
}  // namespace

using connection::Connection;

ConnectedBoard::ConnectedBoard(const std::string& port) {
    connection_.set_auto_reconnect(false);
    connection_.set_wire_tap(command_trace());
    std::optional<std::string> failed;
    bool opened = false;
    QEventLoop loop;
    // Either outcome may be reported from inside open(), before the loop runs, and quitting a loop
    // that is not running has no effect. The two flags carry the result, and the loop is entered
    // only while both are unset.
    connect(&connection_, &Connection::connected, &loop, [&] {
        opened = true;
        loop.quit();
    });
    connect(&connection_, &Connection::open_failed, &loop,
            [&](const QString&, const QString& detail) {
                failed = detail.toStdString();
                loop.quit();
            });
    // A stop signal while a network name is still opening ends the wait at
    // once: the link would take up to its connect time-out to give up.
    QTimer signal_watch;
    signal_watch.setInterval(kSignalWatch);
    connect(&signal_watch, &QTimer::timeout, &loop, [&loop] {
        if (StopSignals::caught() != 0) {
            loop.quit();
        }
    });
    connection_.open(port);
    // A network name opens in the event loop; the link gives up on its own.
    if (!opened && !failed) {
        signal_watch.start();
        loop.exec();
    }
    // The outcome is settled here. The handlers capture this constructor's locals by reference, so
    // they must not outlive the wait.
    disconnect(&connection_, nullptr, &loop, nullptr);
    // A reported result wins over a signal: if the port opened or failed in the same moment, the
    // stop is left for the command's own checks.
    if (!opened && !failed && StopSignals::caught() != 0) {
        // The destructor does not run when a constructor throws, so the connection is closed by
        // hand here.
        connection_.close();
        throw CliError(ExitCode::Interrupted,
                       "stopped while " + port + " was opening; nothing was sent");
    }
    if (failed) {
        throw PortError("cannot open " + port + ": " + *failed);
    }
    if (const std::string notice = connection_.notice(); !notice.empty()) {
        std::fprintf(stderr, "openframe-cli: %s: %s\n", port.c_str(), notice.c_str());
    }
    opened_ = std::chrono::steady_clock::now();
    // The stored pass and its count are updated before on_pass runs, so a callback already sees
    // the new first pass through last_first_pass() and first_passes().
    connect(&connection_, &Connection::reading, this, [this](const engine::Reading& reading) {
        if (reading.pass == engine::Reading::Pass::First) {
            first_pass_ = reading;
            ++first_passes_;
        }
        if (on_pass) {
            on_pass(reading);
        }
    });
    connect(&connection_, &Connection::event, this, [this](const engine::Event& event) {
        if (on_line_event) {
            on_line_event(event);
        }
    });
    connect(&connection_, &Connection::line_lost, this,
            [this](Connection::LostBy by, const QString& text, const QString& reason) {
                // Only the first loss is kept, since later ones would hide the cause. Throwing
                // here would send an exception through Qt's signal dispatch, so the text waits for
                // throw_if_failed(). A write loss with a reason reads "write failed: TEXT
                // (REASON)".
                if (!failure_) {
                    failure_ =
                        (by == Connection::LostBy::Read ? "read failed: " : "write failed: ") +
                        text.toStdString() +
                        (reason.isEmpty() ? std::string() : " (" + reason.toStdString() + ")");
                }
            });
    // Started last, so that the handlers above are in place for the first reading, event or loss.
    connection_.start();
}

ConnectedBoard::~ConnectedBoard() {
    connection_.close();
}

bool ConnectedBoard::run_until(const std::function<bool()>& done,
                               std::optional<std::chrono::milliseconds> timeout) {
    // A line lost between two waits ends this one before the loop is entered.
    throw_if_failed();
    const auto started = std::chrono::steady_clock::now();
    QEventLoop loop;
    bool finished = false;
    // The order decides ties: a failure beats done(), and done() beats the timeout when both hold
    // on the same tick. The timeout is compared only here, so a wait ends on the first tick at or
    // after it. done() is called at most once a tick and may therefore keep state.
    const auto after_tick = [&] {
        if (failure_) {
            loop.quit();
        } else if (done()) {
            finished = true;
            loop.quit();
        } else if (timeout && std::chrono::steady_clock::now() - started >= *timeout) {
            loop.quit();
        }
    };
    const QMetaObject::Connection ticks =
        connect(&connection_, &Connection::ticked, &loop, after_tick);
    loop.exec();
    disconnect(ticks);
    // Thrown after exec() has returned, outside the event loop. A failure therefore never shows as
    // false, which is left to mean a timeout.
    throw_if_failed();
    return finished;
}

void ConnectedBoard::send_action(engine::Action action) {
    connection_.send_action(action);
    // A loss signalled while the action was being sent has already set failure_, so the caller
    // learns of it here instead of at its next wait.
    throw_if_failed();
}

std::chrono::milliseconds ConnectedBoard::since_open() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 opened_);
}

void ConnectedBoard::throw_if_failed() const {
    if (failure_) {
        throw LinkFailedError("the link failed after " + std::to_string(since_open().count()) +
                              " ms: " + *failure_);
    }
}

}  // namespace openframe::cli
