/*
 * Splits a broker address into TLS flag, host, port and topic prefix, working left to right:
 * scheme, then everything up to the first slash, then the rest as prefix. The result is built in a
 * local BrokerUrl and returned only after each check has passed, so a caller gets a complete value
 * or an exception. The helpers share no state; they take the whole address along only to quote it
 * in the error.
 */
#include "publish/broker_url.h"

#include <charconv>

#include "publish/errors.h"

namespace openframe::publish {

namespace {

constexpr const char* kForm = " (expected mqtt://HOST[:PORT]/PREFIX or mqtts://HOST[:PORT]/PREFIX)";

// Never returns, so code after a call may rely on the refused condition being false.
[[noreturn]] void refuse(const std::string& text, const std::string& why) {
    throw PublishError("Bad broker address " + text + ": " + why + kForm);
}

std::uint16_t parse_port(const std::string& text, const std::string& digits) {
    unsigned value = 0;
    const char* end = digits.data() + digits.size();
    const auto [ptr, ec] = std::from_chars(digits.data(), end, value);
    // from_chars skips no blanks and takes no sign here. "80x" stops before the end, 70000 parses
    // but is out of range, and a number too big for unsigned sets ec.
    if (digits.empty() || ec != std::errc() || ptr != end || value == 0 || value > 65535) {
        refuse(text, "the port must be 1..65535");
    }
    return static_cast<std::uint16_t>(value);
}

void check_prefix(const std::string& text, const std::string& prefix) {
    // Must come first: back() and front() below are undefined on an empty string.
    if (prefix.empty()) {
        refuse(text, "a topic prefix is needed after the host");
    }
    if (prefix.back() == '/' || prefix.find("//") != std::string::npos) {
        refuse(text, "the topic prefix has an empty level");
    }
    if (prefix.front() == '$') {
        refuse(text, "topics starting with $ belong to the broker");
    }
    for (const char c : prefix) {
        if (c == '+' || c == '#') {
            refuse(text, "the topic prefix may not hold the wildcards + or #");
        }
        // Without the cast, UTF-8 bytes would be negative where char is signed and be refused as
        // control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            refuse(text, "the topic prefix holds a control character");
        }
    }
}

}  // namespace

BrokerUrl parse_broker_url(const std::string& text) {
    BrokerUrl url;
    std::string rest;
    if (text.starts_with("mqtt://")) {
        rest = text.substr(7);
    } else if (text.starts_with("mqtts://")) {
        url.tls = true;
        // Plain mqtt keeps the port BrokerUrl starts with; an explicit port replaces either below.
        url.port = kMqttsPort;
        rest = text.substr(8);
    } else {
        refuse(text, "unknown scheme");
    }
    const std::size_t slash = rest.find('/');
    if (slash == std::string::npos) {
        refuse(text, "a topic prefix is needed after the host");
    }
    std::string authority = rest.substr(0, slash);
    if (authority.find('@') != std::string::npos) {
        // The address is not repeated: the password would be in the message.
        throw CredentialsInAddress(
            "Bad broker address with a user name: credentials do not go in the address; use "
            "--mqtt-auth FILE or OPENFRAME_MQTT_USER and OPENFRAME_MQTT_PASSWORD" +
            std::string(kForm));
    }
    std::string port_text;
    // Kept apart from port_text so that "host:" is refused for its empty port instead of getting
    // the default.
    bool has_port = false;
    if (authority.starts_with("[")) {
        const std::size_t close = authority.find(']');
        if (close == std::string::npos || close == 1) {
            refuse(text, "an IPv6 address goes in brackets, [::1]");
        }
        // For "[::1]:8884", close is 4, the host becomes "::1" and ":8884" is left over.
        url.host = authority.substr(1, close - 1);
        const std::string after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') {
                refuse(text, "unexpected text after the IPv6 address");
            }
            has_port = true;
            port_text = after.substr(1);
        }
    } else {
        const std::size_t colon = authority.find(':');
        // With no colon both searches give npos and compare equal; only two or more colons differ.
        if (colon != authority.rfind(':')) {
            refuse(text, "an IPv6 address goes in brackets, [::1]");
        }
        url.host = authority.substr(0, colon);
        if (colon != std::string::npos) {
            has_port = true;
            port_text = authority.substr(colon + 1);
        }
        if (url.host.find_first_of("[]") != std::string::npos) {
            refuse(text, "an IPv6 address goes in brackets, [::1]");
        }
    }
    if (url.host.empty()) {
        refuse(text, "the host is missing");
    }
    if (has_port) {
        url.port = parse_port(text, port_text);
    }
    url.prefix = rest.substr(slash + 1);
    check_prefix(text, url.prefix);
    return url;
}

}  // namespace openframe::publish
