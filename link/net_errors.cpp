/*
 * Words a failed network line exactly as a failed serial port. The two public functions map the
 * socket's error to a number through one table per platform, then hand it to read_failure or
 * write_failure, which build the LinkError.
 */
#include "link/net_errors.h"

#include <QtGlobal>

#include "link/link_errors.h"

namespace openframe::link::detail {
namespace {

struct Code {
    QAbstractSocket::SocketError error;
    int number;
};

#ifdef Q_OS_WIN
// The Winsock error behind each kind.
constexpr Code kCodes[] = {
    {QAbstractSocket::RemoteHostClosedError, 10054},  // WSAECONNRESET
    {QAbstractSocket::NetworkError, 10050},           // WSAENETDOWN
    {QAbstractSocket::SocketTimeoutError, 10060},     // WSAETIMEDOUT
    {QAbstractSocket::OperationError, 10057},         // WSAENOTCONN
};
constexpr int kUnknown = 31;  // ERROR_GEN_FAILURE
#else
// The errno value behind each kind.
constexpr Code kCodes[] = {
    {QAbstractSocket::RemoteHostClosedError, 104},  // ECONNRESET
    {QAbstractSocket::NetworkError, 100},           // ENETDOWN
    {QAbstractSocket::SocketTimeoutError, 110},     // ETIMEDOUT
    {QAbstractSocket::OperationError, 107},         // ENOTCONN
};
constexpr int kUnknown = 5;  // EIO
#endif

// A kind without a row falls back to kUnknown. Outside Windows RemoteHostClosedError gives 104, so
// a read reports "ReadFile function failed (win error code: 104)", while ConnectionRefusedError
// has no row and gives 5.
int socket_error_number(QAbstractSocket::SocketError error) {
    for (const auto& code : kCodes) {
        if (code.error == error) {
            return code.number;
        }
    }
    return kUnknown;
}

}  // namespace

engine::LinkError net_read_error(QAbstractSocket::SocketError error) {
    return read_failure(socket_error_number(error));
}

engine::LinkError net_write_error(QAbstractSocket::SocketError error) {
    return write_failure(socket_error_number(error));
}

}  // namespace openframe::link::detail
