// The record of every frame the board received, for people and for tests
// that follow it while the simulator runs.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

namespace openframe::sim {

class FrameLog {
  public:
    // Throws PortError when the file cannot be created, or exists and may
    // not be replaced.
    FrameLog(const std::string& path, bool overwrite);
    ~FrameLog();
    FrameLog(const FrameLog&) = delete;
    FrameLog& operator=(const FrameLog&) = delete;

    // "1234 #04p060\r": milliseconds since start, the frame escaped. Each line
    // is flushed at once so a reader never sees half of it for long.
    void record(std::chrono::milliseconds since_start, std::string_view frame);

  private:
    std::FILE* file_;
};

}  // namespace openframe::sim
