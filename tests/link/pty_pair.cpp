/*
 * Runs the master side of a pseudo-terminal by hand, with every wait bounded by kArrivalTimeout.
 * The constructor makes the master non-blocking, so sending and receiving are loops that try, poll
 * for up to 50 ms and try again until the deadline. Both receive calls share one loop and differ
 * only in the condition that keeps it going. Hanging up closes the master and sets it to -1, after
 * which further reads and writes on it throw.
 */
#include "tests/link/pty_pair.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace link_test {
namespace {

using Clock = std::chrono::steady_clock;

// Reports errno as it stands, so nothing that may change it can run between the failed call and
// this one.
[[noreturn]] void fail(const char* what) {
    throw std::runtime_error(std::string(what) + ": errno " + std::to_string(errno));
}

}  // namespace

PtyPair::PtyPair() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0) {
        fail("posix_openpt");
    }
    const char* name = nullptr;
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0 ||
        (name = ::ptsname(master_)) == nullptr) {
        // close() may overwrite errno, so the cause is kept across it. The close is needed here
        // because a constructor that throws never gets its destructor run.
        const int saved = errno;
        ::close(master_);
        errno = saved;
        fail("pty setup");
    }
    // ptsname returns a static buffer that its next call may overwrite, so the name is copied.
    slave_path_ = name;
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyPair::~PtyPair() {
    hang_up();
}

void PtyPair::hang_up() {
    // The check lets a test hang up early and the destructor do so again without closing a
    // descriptor number that has since been reused.
    if (master_ >= 0) {
        ::close(master_);
        master_ = -1;
    }
}

void PtyPair::send(std::string_view bytes) {
    const auto deadline = Clock::now() + kArrivalTimeout;
    while (!bytes.empty()) {
        const ssize_t written = ::write(master_, bytes.data(), bytes.size());
        if (written > 0) {
            // A write may take only part of the bytes; the rest goes in the next round. The
            // deadline is looked at only when a write took nothing.
            bytes.remove_prefix(static_cast<std::size_t>(written));
        } else if (written < 0 && errno != EAGAIN && errno != EINTR) {
            fail("write to pty master");
        } else if (Clock::now() > deadline) {
            throw std::runtime_error("pty master would not take the bytes");
        } else {
            pollfd writable{master_, POLLOUT, 0};
            ::poll(&writable, 1, 50);
        }
    }
}

std::string PtyPair::receive(std::size_t count) {
    std::string got;
    // The count is a minimum: chunks are read whole, so asking for 5 with 12 bytes waiting can
    // return all 12.
    receive_while([&] { return got.size() < count; }, got);
    return got;
}

std::string PtyPair::receive_through(std::string_view last) {
    std::string got;
    // The ending is tested between chunks, not bytes. If more bytes follow `last` in the same
    // chunk, the loop keeps waiting, at worst until the deadline.
    receive_while([&] { return !std::string_view(got).ends_with(last); }, got);
    return got;
}

void PtyPair::receive_while(const std::function<bool()>& wanting, std::string& got) {
    const auto deadline = Clock::now() + kArrivalTimeout;
    while (wanting() && Clock::now() < deadline) {
        char chunk[256];
        const ssize_t n = ::read(master_, chunk, sizeof chunk);
        if (n > 0) {
            got.append(chunk, static_cast<std::size_t>(n));
            continue;
        }
        // EIO: nobody has the slave open at the moment; the link may be reopening it.
        if (n < 0 && errno != EAGAIN && errno != EINTR && errno != EIO) {
            fail("read from pty master");
        }
        pollfd readable{master_, POLLIN, 0};
        // With no slave open, poll reports POLLHUP at once instead of waiting, so the sleep keeps
        // this loop from spinning.
        if (::poll(&readable, 1, 50) > 0 && (readable.revents & POLLHUP) != 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
}

std::size_t PtyPair::fill_until_board_stalls() {
    // The master's line discipline holds 4095 bytes in raw mode; once it is full the kernel's
    // buffer in front of it cannot drain, so the write that then fails stays failing.
    constexpr int kMasterQueueFull = 4095;
    const int fd = ::open(slave_path_.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        fail("open pty slave");
    }
    const std::string filler(4096, 'z');
    std::size_t filled = 0;
    const auto deadline = Clock::now() + kArrivalTimeout;
    bool master_full = false;
    while (Clock::now() < deadline) {
        // Writing goes on for one more round after the queue is first seen full, because the
        // kernel may have moved bytes on after the last failed write and made room again.
        const bool was_full = master_full;
        ssize_t n = 0;
        while ((n = ::write(fd, filler.data(), filler.size())) > 0) {
            filled += static_cast<std::size_t>(n);
        }
        if (was_full) {
            break;
        }
        master_full = queued_input(master_) >= kMasterQueueFull;
        if (!master_full) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    ::close(fd);
    if (!master_full) {
        throw std::runtime_error("the pty never filled up");
    }
    return filled;
}

int queued_input(int fd) {
    int count = -1;
    if (::ioctl(fd, FIONREAD, &count) != 0) {
        return -1;
    }
    return count;
}

bool wait_for_queued_input(int fd, int count) {
    const auto deadline = Clock::now() + kArrivalTimeout;
    // A failed query gives -1, which is below any real count, so it ends as a timeout and not as
    // success.
    while (queued_input(fd) < count) {
        if (Clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace link_test
