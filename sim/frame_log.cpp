#include "sim/frame_log.h"

#include <cerrno>
#include <cstring>

#include "sim/escape.h"
#include "sim/pty_port.h"

namespace openframe::sim {

FrameLog::FrameLog(const std::string& path, bool overwrite)
    : file_(std::fopen(path.c_str(), overwrite ? "w" : "wx")) {
    if (file_ == nullptr && errno == EEXIST) {
        throw PortError("the frame log " + path +
                        " exists already; give --overwrite-log to replace it");
    }
    if (file_ == nullptr) {
        throw PortError("cannot create the frame log " + path + ": " + std::strerror(errno));
    }
}

FrameLog::~FrameLog() {
    std::fclose(file_);
}

void FrameLog::record(std::chrono::milliseconds since_start, std::string_view frame) {
    std::fprintf(file_, "%lld %s\n", static_cast<long long>(since_start.count()),
                 escape(frame).c_str());
    std::fflush(file_);
}

}  // namespace openframe::sim
