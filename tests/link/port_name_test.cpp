// Which line a port name opens, and the reason given for a malformed network name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/link.h"
#include "link/port_name.h"

namespace openframe::link {
namespace {

// Serial rows expect an empty host and port 0, so these must not carry leftovers from a failed
// network parse. "socketless" shares its first letters with a scheme but has no "://", and
// therefore stays a serial name. The TCP rows also cover an upper-case scheme and both ends of the
// port range, 1 and 65535.
TEST(PortName, NamesOpenTheirLine) {
    struct Case {
        std::string name;
        LineKind kind;
        std::string host;
        std::uint16_t port;
    };
    const std::vector<Case> cases{
        {"COM3", LineKind::Serial, "", 0},
        {"/dev/pts/4", LineKind::Serial, "", 0},
        {"socketless", LineKind::Serial, "", 0},
        {"socket://localhost:4001", LineKind::RawTcp, "localhost", 4001},
        {"SOCKET://10.0.0.7:1", LineKind::RawTcp, "10.0.0.7", 1},
        {"rfc2217://board-rack.lab_2:65535", LineKind::Rfc2217, "board-rack.lab_2", 65535},
        {"rfc2217://[::1]:7000", LineKind::Rfc2217, "::1", 7000},
        {"socket://[fe80::1:2]:80", LineKind::RawTcp, "fe80::1:2", 80},
    };
    for (const Case& c : cases) {
        const PortName parsed = parse_port_name(c.name);
        EXPECT_EQ(parsed.kind, c.kind) << c.name;
        EXPECT_EQ(parsed.host, c.host) << c.name;
        EXPECT_EQ(parsed.port, c.port) << c.name;
    }
    // Parsing strips the brackets from an IPv6 host, so the text form has to put them back:
    // without them "::1" and 7000 would run together as "::1:7000".
    EXPECT_EQ(endpoint_text(parse_port_name("rfc2217://[::1]:7000")), "[::1]:7000");
}

TEST(PortName, MalformedNetworkNamesSayWhatIsExpected) {
    struct Case {
        std::string name;
        std::string says;
    };
    // 0 and 65536 lie just outside the range on either side. "40x1" and "4001/path" begin with
    // digits, so a parser that stopped at the first non-digit would wrongly accept them.
    const std::vector<Case> cases{
        {"socket://", "the port is missing"},
        {"socket://host", "the port is missing"},
        {"socket://:4001", "the host is missing"},
        {"socket://host:", "1..65535"},
        {"socket://host:0", "1..65535"},
        {"socket://host:65536", "1..65535"},
        {"socket://host:40x1", "1..65535"},
        {"socket://host:4001/path", "1..65535"},
        {"socket://user@host:4001", "not a name or an address"},
        {"socket://::1:4001", "not a name or an address"},
        {"rfc2217://[::1:4001", "closing bracket"},
        {"rfc2217://[board]:4001", "only an IPv6 address"},
        {"rfc2217://[::1]4001", "the port is missing"},
    };
    for (const Case& c : cases) {
        try {
            parse_port_name(c.name);
            // Reached only when nothing was thrown; it records the failure without leaving the
            // loop, so the remaining names are still tried.
            ADD_FAILURE() << c.name << " was taken";
        } catch (const engine::LinkError& error) {
            const std::string text = error.what();
            EXPECT_NE(text.find(c.says), std::string::npos) << c.name << ": " << text;
            EXPECT_NE(text.find("HOST:PORT"), std::string::npos) << text;
        }
    }
}

}  // namespace
}  // namespace openframe::link
