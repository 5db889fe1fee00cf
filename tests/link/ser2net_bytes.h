// What ser2net 4.3 sends on its telnet(rfc2217) and plain telnet ports,
// recorded, for the codec's tests and for servers the link's tests fake.
#pragma once

#include <initializer_list>
#include <string>

namespace openframe::link::ser2net_bytes {

inline std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (const int v : values) {
        out += static_cast<char>(v);
    }
    return out;
}

// The telnet(rfc2217) port on connecting: WILL SGA, DO SGA, WILL ECHO, DONT
// ECHO, DO BINARY, WILL BINARY, DO COM-PORT-OPTION.
inline const std::string kRfc2217Greeting = bytes(
    {255, 251, 3, 255, 253, 3, 255, 251, 1, 255, 254, 1, 255, 253, 0, 255, 251, 0, 255, 253, 44});
// Then: DO SGA once more, the modem state, and the five settings confirmed.
inline const std::string kRfc2217Answers =
    bytes({255,  253, 3,   255, 250, 44,  107, 0,   255, 240, 255, 250, 44,  101, 0,   0,
           0x4b, 0,   255, 240, 255, 250, 44,  102, 8,   255, 240, 255, 250, 44,  103, 1,
           255,  240, 255, 250, 44,  104, 1,   255, 240, 255, 250, 44,  105, 1,   255, 240});
// The plain telnet port refuses COM-PORT-OPTION before it is asked.
inline const std::string kTelnetGreeting = bytes(
    {255, 251, 3, 255, 253, 3, 255, 251, 1, 255, 254, 1, 255, 253, 0, 255, 251, 0, 255, 254, 44});
// Any port while another port's client holds the device, which lasts a few
// tens of milliseconds past that client's leaving: this (after the greeting
// on a telnet port), and the connection closed.
inline const std::string kDeviceInUse = "Port's device already in use\r\n";

}  // namespace openframe::link::ser2net_bytes
