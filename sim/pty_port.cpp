/*
 * Opens a pseudo-terminal pair that behaves like a raw serial port and can publish its slave path
 * under a symlink. The constructors do all the setup and throw PortError with the errno text when
 * a system call fails. The link remembers the target it was made with, and its destructor compares
 * against that before it removes anything.
 */
#include "sim/pty_port.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

namespace openframe::sim {

namespace {

// Reads errno before anything else can change it.
[[noreturn]] void fail(std::string_view what, const std::string& subject = {}) {
    const int error = errno;
    std::string text(what);
    if (!subject.empty()) {
        text += " " + subject;
    }
    throw PortError(text + ": " + std::strerror(error));
}

}  // namespace

Pty::Pty() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0) {
        fail("cannot open a pseudo-terminal");
    }
    try {
        // The slave cannot be opened until the pair is granted and unlocked.
        if (grantpt(master_) != 0 || unlockpt(master_) != 0) {
            fail("cannot unlock the pseudo-terminal");
        }
        const char* name = ptsname(master_);
        if (name == nullptr) {
            fail("cannot name the pseudo-terminal");
        }
        // ptsname returns static storage that a later call may overwrite, so the name is copied.
        slave_path_ = name;
        slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (slave_ < 0) {
            fail("cannot open", slave_path_);
        }
        termios tio{};
        if (tcgetattr(slave_, &tio) != 0) {
            fail("cannot read the settings of", slave_path_);
        }
        cfmakeraw(&tio);
        cfsetispeed(&tio, B19200);
        cfsetospeed(&tio, B19200);
        if (tcsetattr(slave_, TCSANOW, &tio) != 0) {
            fail("cannot set raw mode on", slave_path_);
        }
        // F_SETFL replaces the status flags as a set; the present ones are read first so that only
        // O_NONBLOCK is added.
        const int flags = fcntl(master_, F_GETFL);
        if (flags < 0 || fcntl(master_, F_SETFL, flags | O_NONBLOCK) != 0) {
            fail("cannot make the pseudo-terminal non-blocking");
        }
    } catch (...) {
        // No destructor runs for an object whose constructor throws, so what was opened so far is
        // closed here.
        hang_up();
        throw;
    }
}

Pty::~Pty() {
    hang_up();
}

// Resetting each descriptor to -1 lets the destructor call this again after an earlier hang-up
// without closing a number the process has since reused.
void Pty::hang_up() {
    if (master_ >= 0) {
        ::close(master_);
        master_ = -1;
    }
    if (slave_ >= 0) {
        ::close(slave_);
        slave_ = -1;
    }
}

DeviceLink::DeviceLink(std::string path, const std::string& target)
    : path_(std::move(path)), target_(target) {
    struct stat st {};
    // lstat looks at the link itself, so a dangling symlink is found and replaced too; stat would
    // miss it and symlink() would then fail.
    if (lstat(path_.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            throw PortError(path_ + " exists and is not a symlink; not replacing it");
        }
        if (unlink(path_.c_str()) != 0) {
            fail("cannot remove the old symlink", path_);
        }
    }
    if (symlink(target_.c_str(), path_.c_str()) != 0) {
        fail("cannot create the symlink", path_);
    }
}

DeviceLink::~DeviceLink() {
    // Another simulator may have taken the name over since; leave its link be.
    char buffer[4096];
    const ssize_t n = readlink(path_.c_str(), buffer, sizeof buffer);
    if (n >= 0 && std::string(buffer, static_cast<std::size_t>(n)) == target_) {
        unlink(path_.c_str());
    }
}

}  // namespace openframe::sim
