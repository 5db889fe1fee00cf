// How a port failure becomes the operator's message and its error number.
#pragma once

#include <QSerialPort>

#include "engine/link.h"

namespace openframe::link::detail {

engine::LinkError open_error(int error_number);
engine::LinkError read_error(int error_number);
engine::LinkError write_error(int error_number);

// A read, write or resource error: the line is gone and the port is no use any more.
bool ends_port(QSerialPort::SerialPortError error);

// The error number of a failed open. QSerialPort reports the open's errno in its error code
// but a refused lock file leaves errno at whatever the lock attempt did, so a captured value
// is kept only where it agrees with the reported error; otherwise the matching number stands in.
int open_errno(QSerialPort::SerialPortError error, int captured);

// The error number of a failed read or write. A hung-up line makes read() return 0 with errno
// untouched, so only values that a failing read or write really sets are trusted; anything
// else is an end of the line, which Linux reports as EIO.
int io_errno(int captured);

}  // namespace openframe::link::detail
