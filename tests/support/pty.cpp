/*
 * Drives one end of a pseudo-terminal through non-blocking descriptors: poll does the waiting,
 * reads and writes take what they can, and steady-clock deadlines bound the wait. The board's end
 * keeps the master in held_ and its own descriptor for the slave in slave_; the panel's end has
 * its slave in held_ and -1 in slave_, which is how board-only calls are told apart. The receiving
 * calls rest on read_some, and a failed system call surfaces as PtyError with the errno text.
 */
#include "tests/support/pty.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

namespace openframe::test_support {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Reads errno before anything else can change it.
[[noreturn]] void fail(std::string_view what, const std::string& subject = {}) {
    const int error = errno;
    std::string text(what);
    if (!subject.empty()) {
        text += " " + subject;
    }
    throw PtyError(text + ": " + std::strerror(error));
}

// Closes the descriptor when an error leaves the constructor early.
class FdGuard {
  public:
    explicit FdGuard(int fd) : fd_(fd) {}
    ~FdGuard() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FdGuard(const FdGuard&) = delete;
    FdGuard& operator=(const FdGuard&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

  private:
    int fd_;
};

void make_raw(int fd, const std::string& path) {
    termios settings{};
    if (::tcgetattr(fd, &settings) != 0) {
        fail("cannot read the settings of", path);
    }
    ::cfmakeraw(&settings);
    ::cfsetispeed(&settings, B19200);
    ::cfsetospeed(&settings, B19200);
    if (::tcsetattr(fd, TCSANOW, &settings) != 0) {
        fail("cannot set raw mode on", path);
    }
}

int open_slave(const std::string& path, PtyOptions options) {
    // O_NOCTTY keeps the line from becoming the test's controlling terminal, and O_NONBLOCK lets
    // read_some and stall_board go on until EAGAIN without getting stuck.
    FdGuard fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        fail("cannot open", path);
    }
    if (options.raw) {
        make_raw(fd.get(), path);
    }
    return fd.release();
}

milliseconds until(Clock::time_point deadline) {
    // Rounds up, so 0.3 ms left waits 1 ms instead of spinning with zero waits; a passed deadline
    // gives 0, not a negative wait, which poll would take as endless.
    return std::max(milliseconds(0), std::chrono::ceil<milliseconds>(deadline - Clock::now()));
}

int queued_input(int fd) {
    int count = 0;
    if (::ioctl(fd, FIONREAD, &count) != 0) {
        fail("cannot count the input queue");
    }
    return count;
}

}  // namespace

Pty::Pty(int held, int slave, std::string path)
    : held_(held), slave_(slave), path_(std::move(path)) {}

Pty Pty::board(PtyOptions options) {
    FdGuard master(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (master.get() < 0) {
        fail("cannot open a pseudo-terminal");
    }
    if (::grantpt(master.get()) != 0 || ::unlockpt(master.get()) != 0) {
        fail("cannot unlock the pseudo-terminal");
    }
    const char* name = ::ptsname(master.get());
    if (name == nullptr) {
        fail("cannot name the pseudo-terminal");
    }
    const int flags = ::fcntl(master.get(), F_GETFL);
    if (flags < 0 || ::fcntl(master.get(), F_SETFL, flags | O_NONBLOCK) != 0) {
        fail("cannot make the pseudo-terminal non-blocking");
    }
    // ptsname returns a buffer that a later call may overwrite, hence the copy.
    std::string path = name;
    const int slave = open_slave(path, options);
    return Pty(master.release(), slave, std::move(path));
}

Pty Pty::panel(const std::string& path, PtyOptions options) {
    return Pty(open_slave(path, options), -1, path);
}

Pty::Pty(Pty&& other) noexcept
    : held_(std::exchange(other.held_, -1)),
      slave_(std::exchange(other.slave_, -1)),
      path_(std::move(other.path_)) {}

Pty::~Pty() {
    hang_up();
}

void Pty::hang_up() {
    for (int* fd : {&held_, &slave_}) {
        // Skipping -1 makes a second call harmless, so the destructor can follow an explicit
        // hang_up or a move.
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    }
}

void Pty::send(std::string_view bytes) {
    if (held_ < 0) {
        throw PtyError("send on a pseudo-terminal that has hung up");
    }
    const auto deadline = Clock::now() + kArrivalTimeout;
    while (!bytes.empty()) {
        const ssize_t written = ::write(held_, bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
            continue;
        }
        if (written < 0 && errno != EAGAIN && errno != EINTR) {
            fail("cannot write to", path_);
        }
        // Checked only when a write took nothing: with 10 bytes to send and 4 accepted, the other
        // 6 are tried at once, whatever the time.
        if (Clock::now() >= deadline) {
            throw PtyError(path_ + " would not take the bytes");
        }
        pollfd writable{held_, POLLOUT, 0};
        ::poll(&writable, 1, 50);
    }
}

bool Pty::read_some(std::string& into, milliseconds wait) {
    pollfd readable{held_, POLLIN, 0};
    // A timeout or an interrupted poll says nothing about the far end, so it counts as still
    // there.
    if (::poll(&readable, 1, static_cast<int>(wait.count())) <= 0) {
        return true;
    }
    for (;;) {
        char chunk[256];
        const ssize_t n = ::read(held_, chunk, sizeof chunk);
        if (n > 0) {
            into.append(chunk, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            return true;
        }
        // A hung-up line shows as end of file on a slave and as EIO on a master. What was read
        // before it is already in into.
        if (n == 0 || errno == EIO) {
            return false;
        }
        fail("cannot read from", path_);
    }
}

// done sees all the text gathered so far, so a match split over two reads is still found. The
// result can run past the match, because read_some empties the queue. A timeout or a lost far end
// returns what came without throwing, so the caller has to check the text.
std::string Pty::receive_until(const std::function<bool(std::string_view)>& done,
                               milliseconds timeout, const std::function<void()>& while_waiting) {
    if (held_ < 0) {
        throw PtyError("receive on a pseudo-terminal that has hung up");
    }
    // Short polls leave room for while_waiting to run in between.
    constexpr milliseconds kSlice{5};
    const auto deadline = Clock::now() + timeout;
    std::string received;
    // At least one look, so that no wait at all still takes what is already there.
    while (!done(received)) {
        const auto left = until(deadline);
        // With a 12 ms timeout and a quick callback the polls last about 5, 5 and 2 ms; without a
        // callback one poll may use all the time left.
        if (!read_some(received, while_waiting ? std::min(left, kSlice) : left) ||
            left == milliseconds(0)) {
            break;
        }
        if (while_waiting) {
            while_waiting();
        }
    }
    return received;
}

std::string Pty::receive_through(std::string_view last, milliseconds timeout,
                                 const std::function<void()>& while_waiting) {
    return receive_until(
        [last](std::string_view received) { return received.find(last) != std::string::npos; },
        timeout, while_waiting);
}

std::string Pty::drain(milliseconds wait, const std::function<void()>& while_waiting) {
    return receive_until([](std::string_view) { return false; }, wait, while_waiting);
}

bool Pty::wait_for_end(milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    std::string ignored;
    // Reads and drops input so that queued bytes cannot hide the end. With a zero timeout nothing
    // is looked at and the result is false.
    while (Clock::now() < deadline) {
        if (!read_some(ignored, until(deadline))) {
            return true;
        }
    }
    return false;
}

int Pty::slave_or_throw() const {
    if (slave_ < 0) {
        throw PtyError("only the board's side of a pseudo-terminal holds its slave");
    }
    return slave_;
}

std::size_t Pty::unread_by_panel() const {
    // The input queue belongs to the terminal, not to one descriptor, so the test's slave_ shows
    // what the panel has left in it.
    return static_cast<std::size_t>(queued_input(slave_or_throw()));
}

bool Pty::wait_until_unread_by_panel(std::size_t count, milliseconds timeout) const {
    const auto deadline = Clock::now() + timeout;
    // The count is looked at before the clock, so a zero timeout still gets one check and a count
    // of 0 succeeds at once.
    while (unread_by_panel() < count) {
        if (Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(milliseconds(5));
    }
    return true;
}

termios Pty::line_settings() const {
    termios settings{};
    if (::tcgetattr(slave_or_throw(), &settings) != 0) {
        fail("cannot read the settings of", path_);
    }
    return settings;
}

void Pty::set_line_settings(const termios& settings) {
    if (::tcsetattr(slave_or_throw(), TCSANOW, &settings) != 0) {
        fail("cannot set the settings of", path_);
    }
}

std::size_t Pty::stall_board() {
    const int slave = slave_or_throw();
    // The master's line discipline holds 4095 bytes; once it is full the kernel's buffer in
    // front of it cannot drain, so the write that fails after that stays failing.
    constexpr int kMasterQueueFull = 4095;
    const std::string filler(4096, 'z');
    std::size_t filled = 0;
    bool master_full = false;
    const auto deadline = Clock::now() + kArrivalTimeout;
    while (Clock::now() < deadline) {
        // Success takes two passes: one that ends with the master's queue at 4095, and the next,
        // which tops up the buffer in front and fails again. If the queue holds only 2000 after a
        // pass, the kernel may still be moving bytes, so the loop sleeps 5 ms and writes more.
        const bool was_full = master_full;
        ssize_t n = 0;
        while ((n = ::write(slave, filler.data(), filler.size())) > 0) {
            filled += static_cast<std::size_t>(n);
        }
        if (errno != EAGAIN && errno != EINTR) {
            fail("cannot fill", path_);
        }
        if (was_full) {
            return filled;
        }
        master_full = queued_input(held_) >= kMasterQueueFull;
        if (!master_full) {
            std::this_thread::sleep_for(milliseconds(5));
        }
    }
    throw PtyError(path_ + " never filled up");
}

}  // namespace openframe::test_support
