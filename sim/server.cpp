/*
 * Runs the simulator as a loop around a single ppoll on the pty's master. A pass first does what
 * the clock has made due: the hang-up, the status change, an unsolicited status, the queued bytes.
 * It then sleeps until the next such moment or until input comes. Received bytes are cut into
 * frames, which are logged and put to the board; a reply goes through the fault plan onto the
 * line, and a later pass writes it out. Stop signals only set a flag, which the loop checks before
 * each pass.
 */
#include "sim/server.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace openframe::sim {

namespace {

// A signal handler may portably do little more than store to an object of this type, so the rest
// is left to the loop.
volatile std::sig_atomic_t stop_flag = 0;

extern "C" void on_stop_signal(int) {
    stop_flag = 1;
}

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The longest wait when nothing is due; a signal or a frame ends it sooner.
constexpr std::chrono::milliseconds kIdleWake{500};

timespec to_timespec(std::chrono::nanoseconds d) {
    // A deadline already past gives a negative duration, which ppoll refuses with EINVAL; zero
    // makes it return at once instead.
    d = std::max(d, std::chrono::nanoseconds::zero());
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(d);
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(seconds.count());
    ts.tv_nsec = static_cast<long>((d - seconds).count());
    return ts;
}

}  // namespace

StopSignals::StopSignals() {
    sigset_t blocked;
    sigemptyset(&blocked);
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    for (const int s : kStopSignals) {
        sigaddset(&blocked, s);
        sigaction(s, &action, nullptr);
    }
    // The third argument receives the mask in force before. Taking the three signals out of it
    // below lets them through during ppoll even if the process was started with them blocked.
    sigprocmask(SIG_BLOCK, &blocked, &wait_mask_);
    for (const int s : kStopSignals) {
        sigdelset(&wait_mask_, s);
    }
}

bool StopSignals::requested() const {
    return stop_flag != 0;
}

Server::Server(const ServerSetup& setup, Board& board, Pty& pty, FrameLog* log)
    : setup_(setup),
      board_(board),
      pty_(pty),
      log_(log),
      faults_(setup.fault, setup.fault_every, setup.fault_times),
      line_(kByteTime, setup.deliver_in),
      next_unsolicited_(setup.start + kUnsolicitedInterval) {}

void Server::run(const StopSignals& signals) {
    while (!signals.requested()) {
        const auto now = Line::Clock::now();
        if (setup_.hangup_after && now >= setup_.start + *setup_.hangup_after) {
            pty_.hang_up();
            return;
        }
        if (setup_.status_after && !status_changed_ && now >= setup_.start + *setup_.status_after) {
            board_.set_status(setup_.status_code);
            // Besides keeping the change to one time, this takes its moment out of wake_time; a
            // moment in the past would turn the wait into a busy loop.
            status_changed_ = true;
        }
        if (faults_.unsolicited() && now >= next_unsolicited_) {
            line_.send(board_.status_reply(), now);
            // Counted from now rather than from the missed moment, so a late pass does not set off
            // a burst.
            next_unsolicited_ = now + kUnsolicitedInterval;
        }
        transmit(now);

        pollfd pfd{pty_.master(), POLLIN, 0};
        // The clock is read again because the work above has used up part of the wait.
        const timespec timeout = to_timespec(wake_time(now) - Line::Clock::now());
        const int ready = ppoll(&pfd, 1, &timeout, &signals.wait_mask());
        if (ready < 0 && errno != EINTR) {
            throw PortError(std::string("waiting for the pty failed: ") + std::strerror(errno));
        }
        if (ready > 0) {
            // Input is tested before the hang-up so that bytes which arrived ahead of it are still
            // read.
            if ((pfd.revents & POLLIN) != 0) {
                receive(Line::Clock::now());
            } else if ((pfd.revents & (POLLHUP | POLLERR)) != 0) {
                throw PortError("the pty hung up");
            }
        }
    }
}

// Reads once, up to 256 bytes; anything left keeps the master readable, so the next ppoll returns
// at once. A frame split between reads waits in frames_ for its end.
void Server::receive(Line::TimePoint now) {
    char buffer[256];
    const ssize_t n = ::read(pty_.master(), buffer, sizeof buffer);
    if (n < 0) {
        if (errno == EAGAIN || errno == EINTR) {
            return;
        }
        throw PortError(std::string("reading the pty failed: ") + std::strerror(errno));
    }
    const auto uptime = std::chrono::duration_cast<std::chrono::milliseconds>(now - setup_.start);
    for (const auto& frame : frames_.feed({buffer, static_cast<std::size_t>(n)})) {
        if (log_ != nullptr) {
            log_->record(uptime, frame);
        }
        // Either step may yield nothing, and then nothing is sent for a frame that is already in
        // the log.
        if (auto reply = board_.answer(frame, uptime)) {
            if (auto out = faults_.shape(std::move(*reply))) {
                line_.send(std::move(out->bytes), now + out->delay);
            }
        }
    }
}

void Server::transmit(Line::TimePoint now) {
    const std::string due = line_.take_due(now);
    // Without a reader the pty's buffer fills up; what does not fit is lost,
    // as on a real line with nobody listening.
    if (!due.empty() && ::write(pty_.master(), due.data(), due.size()) < 0 && errno != EAGAIN) {
        throw PortError(std::string("writing to the pty failed: ") + std::strerror(errno));
    }
}

// The earliest of the moments run() acts on, at most kIdleWake away. A timed event added to run()
// needs its moment here as well, or it may come up to 500 ms late.
Line::TimePoint Server::wake_time(Line::TimePoint now) const {
    Line::TimePoint wake = now + kIdleWake;
    if (const auto due = line_.next_due()) {
        wake = std::min(wake, *due);
    }
    if (faults_.unsolicited()) {
        wake = std::min(wake, next_unsolicited_);
    }
    if (setup_.hangup_after) {
        wake = std::min(wake, setup_.start + *setup_.hangup_after);
    }
    if (setup_.status_after && !status_changed_) {
        wake = std::min(wake, setup_.start + *setup_.status_after);
    }
    return wake;
}

}  // namespace openframe::sim
