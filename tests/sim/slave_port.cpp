/*
 * Opens a terminal device as a raw 19200 baud port and moves bytes over it against deadlines. The
 * reading methods all rest on read_some, which waits in poll, takes at most 256 bytes and tells a
 * quiet port from one that has ended. read_until repeats it until a predicate holds, and
 * read_reply and read_for are that loop with a fixed predicate; wait_for_end discards the bytes
 * and watches only for the end.
 */
#include "tests/sim/slave_port.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace simtest {

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void fail(const char* what) {
    throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

}  // namespace

SlavePort::SlavePort(const std::string& path) {
    // O_NOCTTY keeps the port from becoming the test's controlling terminal, and O_CLOEXEC keeps
    // it out of programs started later.
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        fail("cannot open the simulator's port");
    }
    termios tio{};
    if (tcgetattr(fd_, &tio) != 0) {
        ::close(fd_);
        fail("cannot read the port settings");
    }
    // Without raw mode the terminal layer would echo replies back to the simulator and turn CR
    // into newline, and read_reply would never find its CR.
    cfmakeraw(&tio);
    cfsetispeed(&tio, B19200);
    cfsetospeed(&tio, B19200);
    if (tcsetattr(fd_, TCSANOW, &tio) != 0) {
        ::close(fd_);
        fail("cannot set the port raw");
    }
}

SlavePort::~SlavePort() {
    ::close(fd_);
}

void SlavePort::write(std::string_view bytes) {
    // A write may take only part of the bytes, so the rest is tried again; a full buffer (EAGAIN)
    // is retried at once.
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            fail("cannot write to the port");
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

bool SlavePort::read_some(std::string& into, Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd pfd{fd_, POLLIN, 0};
    // A deadline already past is clamped to 0, because a negative timeout makes poll wait forever.
    const int ready = poll(&pfd, 1, static_cast<int>(std::max<long long>(0, left.count())));
    if (ready <= 0) {
        return true;
    }
    char buffer[256];
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n > 0) {
        into.append(buffer, static_cast<std::size_t>(n));
        return true;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
        return true;
    }
    // Left over are end of file and real errors such as EIO, which a pty gives once its other side
    // is closed.
    return false;
}

std::string SlavePort::read_until(const std::function<bool(const std::string&)>& done,
                                  std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    std::string received;
    // On a timeout or an ended port the caller gets what has arrived so far, so a short result is
    // not an exception.
    while (!done(received) && Clock::now() < deadline) {
        if (!read_some(received, deadline)) {
            break;
        }
    }
    return received;
}

std::string SlavePort::read_reply(std::chrono::milliseconds timeout) {
    return read_until([](const std::string& r) { return r.find('\r') != std::string::npos; },
                      timeout);
}

std::string SlavePort::read_for(std::chrono::milliseconds span) {
    // The predicate never holds, so the full span is waited out unless the port ends first.
    return read_until([](const std::string&) { return false; }, span);
}

bool SlavePort::wait_for_end(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    std::string ignored;
    while (Clock::now() < deadline) {
        if (!read_some(ignored, deadline)) {
            return true;
        }
    }
    return false;
}

}  // namespace simtest
