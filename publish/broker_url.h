// Where readings go: mqtt://HOST[:PORT]/PREFIX or mqtts://HOST[:PORT]/PREFIX.
// Credentials never travel in the address, where a process list or a shell
// history would show them.
#pragma once

#include <cstdint>
#include <string>

namespace openframe::publish {

inline constexpr std::uint16_t kMqttPort = 1883;
inline constexpr std::uint16_t kMqttsPort = 8883;

struct BrokerUrl {
    bool tls = false;
    std::string host;  // without the brackets of an IPv6 address
    std::uint16_t port = kMqttPort;
    std::string prefix;  // topic levels, no wildcard, no leading or trailing '/'

    std::string topic(const char* leaf) const { return prefix + "/" + leaf; }
    friend bool operator==(const BrokerUrl&, const BrokerUrl&) = default;
};

// Throws PublishError naming what is wrong and the form it should have.
BrokerUrl parse_broker_url(const std::string& text);

}  // namespace openframe::publish
