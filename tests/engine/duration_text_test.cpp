// Spans of time as the recordings, the command-line tool and the network
// link print them.
#include "engine/duration_text.h"

#include <gtest/gtest.h>

using namespace openframe;
using namespace std::chrono_literals;

namespace {

// A recording's seconds column: a clock set back while recording gives a
// negative span, which must still read back as one.
TEST(DurationText, SecondsToTheMillisecondKeepTheirSign) {
    struct Case {
        std::chrono::nanoseconds span;
        const char* text;
    };
    const Case cases[] = {
        {0s, "0.000"},         {1ms, "0.001"},     {999us, "0.000"},
        {61s + 5ms, "61.005"}, {-250ms, "-0.250"}, {-3s - 7ms, "-3.007"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(engine::seconds_in_millis_text(c.span), c.text) << c.span.count() << " ns";
    }
}

TEST(DurationText, WaitsInHundredthsAndTimeoutsInWholeSeconds) {
    struct Case {
        std::chrono::milliseconds span;
        const char* hundredths;
        const char* whole;
    };
    const Case cases[] = {
        {3000ms, "3.00 s", "3 s"},
        {2000ms, "2.00 s", "2 s"},
        {1999ms, "2.00 s", "1 s"},
        {450ms, "0.45 s", "0 s"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(engine::seconds_in_hundredths_text(c.span), c.hundredths) << c.span.count();
        EXPECT_EQ(engine::whole_seconds_text(c.span), c.whole) << c.span.count();
    }
}

}  // namespace
