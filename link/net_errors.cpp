#include "link/net_errors.h"

#include <QtGlobal>

#include <cstdio>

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

engine::LinkError with_code(const char* what, QAbstractSocket::SocketError error) {
    int number = kUnknown;
    for (const auto& code : kCodes) {
        if (code.error == error) {
            number = code.number;
        }
    }
    char text[96];
    std::snprintf(text, sizeof text, "%s (win error code: %d)", what, number);
    return engine::LinkError(text);
}

}  // namespace

engine::LinkError net_read_error(QAbstractSocket::SocketError error) {
    return with_code("ReadFile function failed", error);
}

engine::LinkError net_write_error(QAbstractSocket::SocketError error) {
    return with_code("WriteFile function failed", error);
}

}  // namespace openframe::link::detail
