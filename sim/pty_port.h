// The board's end of the line: a pseudo-terminal whose slave side the panel
// opens as its serial port.
#pragma once

#include <stdexcept>
#include <string>

namespace openframe::sim {

// A failure of the pty or of the files around it; what() is shown to the user.
class PortError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class Pty {
  public:
    // Opens the pair in raw mode with a non-blocking master.
    Pty();
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    int master() const { return master_; }
    const std::string& slave_path() const { return slave_path_; }
    bool open() const { return master_ >= 0; }

    // Closes both sides; whoever has the slave open sees the port fail.
    void hang_up();

  private:
    int master_ = -1;
    // Held open so that the master never reports a hang-up while no panel has
    // the port open, and so that the raw settings outlive each panel session.
    int slave_ = -1;
    std::string slave_path_;
};

// A symlink to the device, removed again when it still points there.
class DeviceLink {
  public:
    // Replaces an existing symlink at path; refuses to replace anything else.
    DeviceLink(std::string path, const std::string& target);
    ~DeviceLink();
    DeviceLink(const DeviceLink&) = delete;
    DeviceLink& operator=(const DeviceLink&) = delete;

  private:
    std::string path_;
    std::string target_;
};

}  // namespace openframe::sim
