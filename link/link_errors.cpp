#include "link/link_errors.h"

#include <cerrno>
#include <cstdio>
#include <initializer_list>
#include <string>

namespace openframe::link::detail {
namespace {

// These texts are the ones the operator has always seen, error number included.
engine::LinkError with_code(const char* what, int error_number) {
    char text[96];
    std::snprintf(text, sizeof text, "%s (win error code: %d)", what, error_number);
    return engine::LinkError(text);
}

bool one_of(int value, std::initializer_list<int> candidates) {
    for (const int candidate : candidates) {
        if (value == candidate) {
            return true;
        }
    }
    return false;
}

}  // namespace

engine::LinkError open_error(int error_number) {
    return with_code("Unable to open com port", error_number);
}

engine::LinkError read_error(int error_number) {
    return with_code("ReadFile function failed", error_number);
}

engine::LinkError write_error(int error_number) {
    return with_code("WriteFile function failed", error_number);
}

bool ends_port(QSerialPort::SerialPortError error) {
    return error == QSerialPort::ReadError || error == QSerialPort::WriteError ||
           error == QSerialPort::ResourceError;
}

int open_errno(QSerialPort::SerialPortError error, int captured) {
    switch (error) {
        case QSerialPort::DeviceNotFoundError:
            return one_of(captured, {ENOENT, ENODEV, ENXIO}) ? captured : ENOENT;
        case QSerialPort::PermissionError:
            // The lock file of a port held elsewhere: the same answer as a TIOCEXCL port.
            return one_of(captured, {EACCES, EPERM, EBUSY}) ? captured : EBUSY;
        default:
            return captured > 0 ? captured : EIO;
    }
}

int io_errno(int captured) {
    return one_of(captured, {EIO, ENXIO, ENODEV, EBADF, EPIPE, EACCES, EPERM}) ? captured : EIO;
}

}  // namespace openframe::link::detail
