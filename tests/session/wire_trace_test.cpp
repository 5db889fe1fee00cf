// The wire trace: one escaped line per frame or read, and a ring that lets
// go of the oldest by age and by number, so it can run as long as the line.
#include "session/wire_trace.h"

#include <gtest/gtest.h>

#include <sstream>

namespace openframe::session {
namespace {

using namespace std::chrono_literals;
using engine::WireDirection;

std::chrono::system_clock::time_point at(long long ms) {
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(ms));
}

TEST(WireTrace, EachEntryIsOneEscapedLine) {
    EXPECT_EQ(trace_line({.at = at(1'766'000'000'123),
                          .direction = WireDirection::Out,
                          .bytes = "#04p060\r",
                          .tick = 1234,
                          .step = 14}),
              "2025-12-17T19:33:20.123Z out tick 1234 step 14 #04p060\\r");
    EXPECT_EQ(trace_line({.at = at(0),
                          .direction = WireDirection::In,
                          .bytes = std::string("#02b\0\n1\r", 8),
                          .tick = 7,
                          .step = 20}),
              "1970-01-01T00:00:00.000Z in  tick 7 step 20 #02b\\0\\n1\\r");
}

TEST(WireTrace, KeepsTheLastSpanAndAtMostSoManyEntries) {
    long long now = 0;
    WireTrace trace(1000ms, 5, [&now] { return at(now); });
    for (int i = 0; i < 8; ++i) {
        now += 100;
        trace.on_wire(WireDirection::Out, "%04b\r", static_cast<std::uint64_t>(i), 19);
    }
    ASSERT_EQ(trace.size(), 5u);  // by number
    EXPECT_EQ(trace.entry(0).tick, 3u);
    now += 1000;  // a second on, the last of the old ones is just within it
    trace.on_wire(WireDirection::In, "#02b001\r", 8, 20);
    ASSERT_EQ(trace.size(), 2u);
    EXPECT_EQ(trace.entry(0).tick, 7u);
    EXPECT_EQ(trace.dropped(), 7u);

    std::ostringstream text;
    trace.write(text);
    EXPECT_EQ(text.str(),
              "# openframe wire trace: 2 entries from 1970-01-01T00:00:00.800Z to "
              "1970-01-01T00:00:01.800Z; 7 older entries let go\n"
              "1970-01-01T00:00:00.800Z out tick 7 step 19 %04b\\r\n"
              "1970-01-01T00:00:01.800Z in  tick 8 step 20 #02b001\\r\n");
}

}  // namespace
}  // namespace openframe::session
