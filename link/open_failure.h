// Why a port would not open, in words the operator can act on: the port does
// not exist, another program holds it, this account may not use it, or it is
// no serial device at all.
#pragma once

#include <QSerialPort>

#include <string>

#include "engine/link.h"

namespace openframe::link {

// Whether a port that will not open is looked into for the reason. Looking
// lists the machine's serial ports, which takes tens of milliseconds: worth
// it when the operator pressed Connect, not for every quiet retry.
enum class Diagnose : bool { No, Yes };

// what() is the link's failure text followed by the reason; reason() alone is
// what the status bar shows.
class OpenError : public engine::LinkError {
  public:
    OpenError(const std::string& failure, const std::string& reason)
        : engine::LinkError(failure + ": " + reason), reason_(reason) {}
    const std::string& reason() const { return reason_; }

  private:
    std::string reason_;
};

// Looks at the device behind a port name that failed to open. device is the
// path that was tried (after symlinks were resolved, where they could be).
std::string explain_open_failure(const std::string& port_name, const std::string& device,
                                 QSerialPort::SerialPortError error);

}  // namespace openframe::link
