// What a port name stands for: a serial port, or a board behind a network
// serial server by the URL-style names operators know from pyserial.
#pragma once

#include <cstdint>
#include <string>

namespace openframe::link {

enum class LineKind : std::uint8_t {
    Serial,
    RawTcp,   // socket://HOST:PORT: bytes as they are, line settings are the server's
    Rfc2217,  // rfc2217://HOST:PORT: telnet with COM port control
};

struct PortName {
    LineKind kind = LineKind::Serial;
    std::string host;  // without brackets for an IPv6 address
    std::uint16_t port = 0;
};

// "socket://" or "rfc2217://" in any case; everything else is a serial port's
// name and passes unchecked. A network name must be SCHEME://HOST:PORT, with
// an IPv6 address in brackets and PORT in 1..65535; throws engine::LinkError
// with a usage-style reason when it is not.
PortName parse_port_name(const std::string& name);

// "HOST:PORT" as an operator writes it, an IPv6 address in brackets.
std::string endpoint_text(const PortName& name);

}  // namespace openframe::link
