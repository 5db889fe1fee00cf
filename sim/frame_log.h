// The record of every frame the board received, for people and for tests
// that follow it while the simulator runs.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace openframe::sim {

class FrameLog {
  public:
    // Throws PortError when the file cannot be created, exists and may not
    // be replaced, or is anything but a regular file (a FIFO, a device, a
    // directory, a socket), which is refused without waiting on it.
    FrameLog(const std::string& path, bool overwrite);
    ~FrameLog();
    FrameLog(const FrameLog&) = delete;
    FrameLog& operator=(const FrameLog&) = delete;

    // "1234 #04p060\r": milliseconds since start, the frame escaped. Each line
    // goes to the file at once so a reader never sees half of it for long.
    // The first write that fails ends the log, says why on standard error,
    // and leaves the file with whole lines only; the board goes on answering.
    void record(std::chrono::milliseconds since_start, std::string_view frame);

    // Whether a write failed: the log misses frames the board received.
    bool failed() const { return failed_; }

  private:
    void fail(int error);

    std::string path_;
    int fd_ = -1;
    std::uint64_t size_ = 0;  // bytes of whole lines in the file
    bool failed_ = false;
};

}  // namespace openframe::sim
