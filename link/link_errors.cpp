#include "link/link_errors.h"

#include <QtGlobal>

#include <cstdio>
#include <system_error>

namespace openframe::link::detail {
namespace {

struct Code {
    QSerialPort::SerialPortError error;
    int number;
};

// QSerialPort reports a kind of failure, not the system's number, and errno is gone by the time
// its signal arrives; each kind is shown as the system's number it stands for on the platform.
#ifdef Q_OS_WIN
// The Win32 error code behind each kind.
constexpr Code kCodes[] = {
    {QSerialPort::DeviceNotFoundError, 2},         // ERROR_FILE_NOT_FOUND
    {QSerialPort::PermissionError, 5},             // ERROR_ACCESS_DENIED
    {QSerialPort::OpenError, 5},                   // ERROR_ACCESS_DENIED
    {QSerialPort::NotOpenError, 6},                // ERROR_INVALID_HANDLE
    {QSerialPort::ResourceError, 22},              // ERROR_BAD_COMMAND: the device went away
    {QSerialPort::ReadError, 31},                  // ERROR_GEN_FAILURE
    {QSerialPort::WriteError, 31},                 // ERROR_GEN_FAILURE
    {QSerialPort::UnsupportedOperationError, 87},  // ERROR_INVALID_PARAMETER
    {QSerialPort::TimeoutError, 258},              // WAIT_TIMEOUT
};
constexpr int kUnknown = 31;  // ERROR_GEN_FAILURE
#else
// The errno value behind each kind.
constexpr Code kCodes[] = {
    {QSerialPort::DeviceNotFoundError, 2},  // ENOENT
    {QSerialPort::PermissionError, 13},     // EACCES; also a port held elsewhere (Qt's lock file)
    {QSerialPort::OpenError, 16},           // EBUSY
    {QSerialPort::NotOpenError, 9},         // EBADF
    {QSerialPort::ResourceError, 5},        // EIO: the line hung up or the device went away
    {QSerialPort::ReadError, 5},            // EIO
    {QSerialPort::WriteError, 5},           // EIO
    {QSerialPort::UnsupportedOperationError, 25},  // ENOTTY: not a terminal
    {QSerialPort::TimeoutError, 110},              // ETIMEDOUT
};
constexpr int kUnknown = 5;  // EIO
#endif

// The operator reads the kind of failure and its number; the "win error code" wording is kept on
// every platform so that one text names a failure wherever the panel runs.
engine::LinkError with_code(const char* what, int number) {
    char text[96];
    std::snprintf(text, sizeof text, "%s (win error code: %d)", what, number);
    // The number alone leaves a Linux user guessing; the system names it too.
    return engine::LinkError(text, std::system_category().message(number));
}

}  // namespace

int error_number(QSerialPort::SerialPortError error) {
    for (const auto& code : kCodes) {
        if (code.error == error) {
            return code.number;
        }
    }
    return kUnknown;
}

engine::LinkError read_failure(int number) {
    return with_code("ReadFile function failed", number);
}

engine::LinkError write_failure(int number) {
    return with_code("WriteFile function failed", number);
}

engine::LinkError open_error(QSerialPort::SerialPortError error) {
    return with_code("Unable to open com port", error_number(error));
}

engine::LinkError read_error(QSerialPort::SerialPortError error) {
    return read_failure(error_number(error));
}

engine::LinkError write_error(QSerialPort::SerialPortError error) {
    return write_failure(error_number(error));
}

bool ends_port(QSerialPort::SerialPortError error) {
    return error == QSerialPort::ReadError || error == QSerialPort::WriteError ||
           error == QSerialPort::ResourceError;
}

}  // namespace openframe::link::detail
