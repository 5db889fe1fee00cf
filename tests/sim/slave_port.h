// The panel's side of the simulator's pty, opened the way a serial port is:
// raw, no controlling terminal.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace simtest {

class SlavePort {
  public:
    explicit SlavePort(const std::string& path);  // throws std::runtime_error
    ~SlavePort();
    SlavePort(const SlavePort&) = delete;
    SlavePort& operator=(const SlavePort&) = delete;

    void write(std::string_view bytes);

    // Everything that arrives until done(received) holds or the timeout ends.
    std::string read_until(const std::function<bool(const std::string&)>& done,
                           std::chrono::milliseconds timeout);
    // Up to and including the first CR.
    std::string read_reply(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Everything that arrives within span; for showing that nothing does.
    std::string read_for(std::chrono::milliseconds span);

    // True once a read sees the far end gone (end of file or EIO).
    bool wait_for_end(std::chrono::milliseconds timeout);

  private:
    // Appends what is there; false once the port has ended.
    bool read_some(std::string& into, std::chrono::steady_clock::time_point deadline);

    int fd_ = -1;
};

}  // namespace simtest
