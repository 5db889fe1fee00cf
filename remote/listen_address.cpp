/*
 * Turns the words an operator gives into addresses, ports and subnets, and turns addresses back
 * into text for messages. The two parsers return a usable pair or throw RemoteError quoting the
 * text they could not use. A listen text without a host means the loopback, so other interfaces
 * are reached only by naming an address.
 */
#include "remote/listen_address.h"

#include <QAbstractSocket>

#include <charconv>

namespace openframe::remote {

namespace {

std::uint16_t parse_port(const std::string& text, const std::string& whole) {
    unsigned value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that is no digit, so the test on ptr refuses
    // "5025x". 70000 parses and fails the range; a number too big for unsigned fails through ec.
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size() || value == 0 ||
        value > 65535) {
        throw RemoteError("'" + whole +
                          "' has no port 1 to 65535; give ADDRESS:PORT, as 127.0.0.1:5025");
    }
    return static_cast<std::uint16_t>(value);
}

}  // namespace

QHostAddress plain_address(const QHostAddress& address) {
    bool is_v4 = false;
    const quint32 v4 = address.toIPv4Address(&is_v4);
    return is_v4 ? QHostAddress(v4) : address;
}

std::pair<QHostAddress, std::uint16_t> parse_listen_address(const std::string& text) {
    // The last colon splits, so "[::1]:5025" gives "[::1]" and "5025".
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos) {
        return {QHostAddress(QHostAddress::LocalHost), parse_port(text, text)};
    }
    std::string host = text.substr(0, colon);
    const std::uint16_t port = parse_port(text.substr(colon + 1), text);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    if (host.empty()) {
        return {QHostAddress(QHostAddress::LocalHost), port};
    }
    if (host == "localhost") {
        return {QHostAddress(QHostAddress::LocalHost), port};
    }
    const QHostAddress address(QString::fromStdString(host));
    if (address.isNull()) {
        throw RemoteError(
            "'" + host +
            "' is no IP address to listen on; give one, as 0.0.0.0 for every interface");
    }
    return {address, port};
}

std::pair<QHostAddress, int> parse_allowed(const std::string& text) {
    const QString written = QString::fromStdString(text);
    std::pair<QHostAddress, int> range = QHostAddress::parseSubnet(written);
    if (text.find('/') == std::string::npos) {
        const QHostAddress one(written);
        if (!one.isNull()) {
            range = {one, one.protocol() == QAbstractSocket::IPv6Protocol ? 128 : 32};
        }
    }
    if (range.first.isNull()) {
        throw RemoteError("'" + text +
                          "' is no address range; give one as 192.168.1.0/24 or 10.0.0.7");
    }
    return range;
}

QString address_text(const QHostAddress& address, std::uint16_t port) {
    const QHostAddress shown = plain_address(address);
    const QString host = shown.protocol() == QAbstractSocket::IPv6Protocol
                             ? "[" + shown.toString() + "]"
                             : shown.toString();
    return host + ":" + QString::number(port);
}

QString exposure_warning(const ServeOptions& options) {
    if (options.address.isLoopback()) {
        return {};
    }
    return "warning: listening on " + address_text(options.address, options.port) +
           ": anyone who can reach this port can drive the board" +
           (options.allow.empty() ? "; limit clients with --allow" : "");
}

}  // namespace openframe::remote
