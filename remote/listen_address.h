// Where the SCPI server listens and whom it lets in, from the words an
// operator gives them.
#pragma once

#include <QHostAddress>
#include <QString>

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "remote/instrument.h"

namespace openframe::remote {

inline constexpr std::uint16_t kDefaultScpiPort = 5025;
inline constexpr int kDefaultMaxClients = 8;

// A listen address or --allow range that cannot be used; what() is the
// message for the operator.
class RemoteError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct ServeOptions {
    QHostAddress address{QHostAddress::LocalHost};
    std::uint16_t port = kDefaultScpiPort;
    // Clients allowed, by address range; empty allows every client that can
    // reach the address.
    std::vector<std::pair<QHostAddress, int>> allow{};
    int max_clients = kDefaultMaxClients;
    // How long a client's line may wait for the board, from its arrival.
    std::chrono::milliseconds query_timeout{kDefaultQueryTimeout};
};

// "127.0.0.1:5025", "0.0.0.0:5025", "[::1]:5025", ":5025" (the loopback),
// "5025"; throws RemoteError.
std::pair<QHostAddress, std::uint16_t> parse_listen_address(const std::string& text);
// "192.168.1.0/24", "10.0.0.7"; throws RemoteError.
std::pair<QHostAddress, int> parse_allowed(const std::string& text);
// A peer on an IPv6 socket that came over IPv4, as the IPv4 address.
QHostAddress plain_address(const QHostAddress& address);
// "127.0.0.1:5025" and "[::1]:5025".
QString address_text(const QHostAddress& address, std::uint16_t port);

// Empty when the address is a loopback one; otherwise the warning that
// anyone who can reach it can drive the board.
QString exposure_warning(const ServeOptions& options);

}  // namespace openframe::remote
