/*
 * Tells network names from serial ones and splits the former into host and port. parse_port_name
 * looks the scheme up in kSchemes, reads the host by one of two rules, bracketed or plain, and
 * then checks the port the same way for both. Each fault goes through malformed, which throws, so
 * a returned network name always has a host and a nonzero port. endpoint_text puts the two
 * together again.
 */
#include "link/port_name.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string_view>
#include <system_error>

#include "engine/link.h"

namespace openframe::link {
namespace {

struct Scheme {
    std::string_view prefix;
    LineKind kind;
};
constexpr Scheme kSchemes[] = {{"socket://", LineKind::RawTcp}, {"rfc2217://", LineKind::Rfc2217}};

bool starts_with_nocase(std::string_view text, std::string_view prefix) {
    // The size test must come first, since std::equal reads as many characters of text as prefix
    // has.
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

// The prefix comes from kSchemes, so the usage text shows the scheme in lower case however it was
// typed.
[[noreturn]] void malformed(std::string_view prefix, std::string_view why) {
    throw engine::LinkError(std::string(why) + "; expected " + std::string(prefix) +
                            "HOST:PORT (PORT 1..65535, an IPv6 address in " + "brackets), e.g. " +
                            std::string(prefix) + "localhost:4001");
}

bool valid_host_char(char c) {
    const auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) != 0 || c == '.' || c == '-' || c == '_';
}

}  // namespace

PortName parse_port_name(const std::string& name) {
    const auto scheme =
        std::find_if(std::begin(kSchemes), std::end(kSchemes),
                     [&](const Scheme& s) { return starts_with_nocase(name, s.prefix); });
    if (scheme == std::end(kSchemes)) {
        return PortName{};
    }
    const std::string_view prefix = scheme->prefix;
    const std::string_view rest = std::string_view(name).substr(prefix.size());
    PortName parsed;
    parsed.kind = scheme->kind;

    std::string_view port_text;
    if (rest.starts_with('[')) {
        const auto close = rest.find(']');
        if (close == std::string_view::npos) {
            malformed(prefix, "an IPv6 address lacks its closing bracket");
        }
        parsed.host = std::string(rest.substr(1, close - 1));
        const bool address =
            !parsed.host.empty() && std::all_of(parsed.host.begin(), parsed.host.end(), [](char c) {
                return std::isxdigit(static_cast<unsigned char>(c)) != 0 || c == ':' || c == '.';
            });
        if (!address || parsed.host.find(':') == std::string::npos) {
            malformed(prefix, "only an IPv6 address goes in brackets");
        }
        if (close + 1 >= rest.size() || rest[close + 1] != ':') {
            malformed(prefix, "the port is missing");
        }
        // For "[::1]:4001" close is 4, the host is the 3 characters from 1, and the port text
        // starts at 6.
        port_text = rest.substr(close + 2);
    } else {
        // The last colon splits off the port. An IPv6 address without brackets leaves colons in
        // the host, which valid_host_char rejects.
        const auto colon = rest.rfind(':');
        if (colon == std::string_view::npos) {
            malformed(prefix, "the port is missing");
        }
        parsed.host = std::string(rest.substr(0, colon));
        if (parsed.host.empty()) {
            malformed(prefix, "the host is missing");
        }
        if (!std::all_of(parsed.host.begin(), parsed.host.end(), valid_host_char)) {
            malformed(prefix, "the host is not a name or an address");
        }
        port_text = rest.substr(colon + 1);
    }
    unsigned port = 0;
    const char* last = port_text.data() + port_text.size();
    const auto [end, error] = std::from_chars(port_text.data(), last, port);
    // "4001x" fails on end, "70000" on the range, and "-1" on error, as an unsigned from_chars
    // takes no sign.
    if (port_text.empty() || error != std::errc() || end != last || port == 0 || port > 65535) {
        malformed(prefix, "the port must be a number in 1..65535");
    }
    parsed.port = static_cast<std::uint16_t>(port);
    return parsed;
}

std::string endpoint_text(const PortName& name) {
    // parse_port_name lets a colon into the host only from brackets, so a colon is enough to know
    // an IPv6 address.
    const bool ipv6 = name.host.find(':') != std::string::npos;
    return (ipv6 ? "[" + name.host + "]" : name.host) + ":" + std::to_string(name.port);
}

}  // namespace openframe::link
