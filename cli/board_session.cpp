/*
 * Opens the port, then turns the event-driven link and poll cycle into blocking calls that a
 * command can make in sequence. run_until ticks the cycle from a timer; the cycle hands readings
 * and events back through on_reading and on_event, which store the latest first pass and the first
 * failure. A failure stays stored until forget_failure clears it, and run_until and send_action
 * turn it into LinkFailedError.
 */
#include "cli/board_session.h"

#include <QEventLoop>
#include <QTimer>

#include <cstdio>

#include "cli/errors.h"

namespace openframe::cli {

BoardSession::BoardSession(const std::string& port) {
    try {
        link_.set_port_name(port);
        link_.open();
    } catch (const engine::LinkError& error) {
        throw PortError("cannot open " + port + ": " + error.what());
    }
    if (link_.opening()) {
        // A network name opens in the event loop; the link gives up on its own.
        std::optional<std::string> failed;
        QEventLoop loop;
        QObject::connect(&link_, &link::BoardLink::opened, &loop, &QEventLoop::quit);
        QObject::connect(&link_, &link::BoardLink::open_failed, &loop, [&](const QString& reason) {
            failed = reason.toStdString();
            loop.quit();
        });
        loop.exec();
        if (failed) {
            throw PortError("cannot open " + port + ": " + *failed);
        }
    }
    if (const std::string notice = link_.notice(); !notice.empty()) {
        std::fprintf(stderr, "openframe-cli: %s: %s\n", port.c_str(), notice.c_str());
    }
    opened_ = std::chrono::steady_clock::now();
    // Subscribed last, after every step that may throw: a constructor that throws runs no
    // destructor, so nothing would unsubscribe.
    cycle_.subscribe(*this);
}

BoardSession::~BoardSession() {
    cycle_.unsubscribe(*this);
    link_.close();
}

bool BoardSession::run_until(const std::function<bool()>& done,
                             std::optional<std::chrono::milliseconds> timeout) {
    const auto started = std::chrono::steady_clock::now();
    QEventLoop loop;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(kTickInterval);
    bool finished = false;
    // Failure is checked first, so a tick that both fails and satisfies done() throws. done()
    // comes before the timeout, so an answer on the last tick still counts. The time is looked at
    // on ticks only: a timeout of 120 ms ends near 150 ms.
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        cycle_.tick();
        if (failure_) {
            loop.quit();
        } else if (done()) {
            finished = true;
            loop.quit();
        } else if (timeout && std::chrono::steady_clock::now() - started >= *timeout) {
            loop.quit();
        }
    });
    timer.start();
    loop.exec();
    timer.stop();
    throw_if_failed();
    return finished;
}

void BoardSession::send_action(engine::Action action) {
    cycle_.send_action(action);
    // Also throws for a failure still held from before, although the action has been handed on by
    // then.
    throw_if_failed();
}

std::chrono::milliseconds BoardSession::since_open() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 opened_);
}

void BoardSession::on_reading(const engine::Reading& reading) {
    if (reading.pass == engine::Reading::Pass::First) {
        first_pass_ = reading;
        ++first_passes_;
    }
    if (on_pass) {
        on_pass(reading);
    }
}

void BoardSession::on_event(const engine::Event& event) {
    using Kind = engine::Event::Kind;
    // The first failure is kept and later ones do not replace it. It is stored rather than thrown,
    // because this runs inside the event loop.
    if ((event.kind == Kind::ReadFailed || event.kind == Kind::WriteFailed) && !failure_) {
        failure_ =
            (event.kind == Kind::ReadFailed ? "read failed: " : "write failed: ") + event.error;
    }
    if (on_line_event) {
        on_line_event(event);
    }
}

void BoardSession::throw_if_failed() const {
    if (failure_) {
        throw LinkFailedError("the link failed after " + std::to_string(since_open().count()) +
                              " ms: " + *failure_);
    }
}

}  // namespace openframe::cli
