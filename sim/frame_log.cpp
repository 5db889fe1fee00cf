#include "sim/frame_log.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "session/regular_file.h"
#include "sim/escape.h"
#include "sim/pty_port.h"

namespace openframe::sim {

namespace {

using session::OpenFor;

int open_log(const std::string& path, bool overwrite) {
    try {
        return session::open_regular(path, overwrite ? OpenFor::Replacing : OpenFor::CreatingNew);
    } catch (const session::NotRegularFile& e) {
        throw PortError(std::string("the frame log ") + e.what());
    } catch (const std::system_error& e) {
        if (e.code() == std::errc::file_exists) {
            throw PortError("the frame log " + path +
                            " exists already; give --overwrite-log to replace it");
        }
        throw PortError("cannot create the frame log " + path + ": " + e.code().message());
    }
}

}  // namespace

FrameLog::FrameLog(const std::string& path, bool overwrite)
    : path_(path), fd_(open_log(path, overwrite)) {}

FrameLog::~FrameLog() {
    ::close(fd_);
}

void FrameLog::record(std::chrono::milliseconds since_start, std::string_view frame) {
    if (failed_) {
        return;
    }
    const std::string line = std::to_string(since_start.count()) + " " + escape(frame) + "\n";
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(fd_, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            fail(n < 0 ? errno : ENOSPC);
            return;
        }
        done += static_cast<std::size_t>(n);
    }
    size_ += line.size();
}

void FrameLog::fail(int error) {
    failed_ = true;
    // Best effort: cut back to its last whole line, the log reads as shorter,
    // never as half a frame; one that cannot be cut keeps the part, which a
    // reader skips as a line not yet finished.
    [[maybe_unused]] const bool cut = ::ftruncate(fd_, static_cast<off_t>(size_)) == 0;
    // Told at once, while the simulator runs on: whoever follows the log
    // learns why it stopped growing. Once only, as nothing more is written.
    const std::string reason = std::generic_category().message(error);
    std::fprintf(stderr, "openframe-boardsim: cannot write the frame log %s: %s\n", path_.c_str(),
                 reason.c_str());
    std::fflush(stderr);
}

}  // namespace openframe::sim
