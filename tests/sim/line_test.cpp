// The paced transmit line and the fault plan, without a pty or a clock.
#include <gtest/gtest.h>

#include <string>

#include "engine/protocol.h"
#include "sim/faults.h"
#include "sim/line.h"
#include "sim/request.h"

using namespace openframe;

namespace {

using sim::Fault;
using sim::FaultPlan;
using sim::Line;
using namespace std::chrono_literals;

// Tests three parts separately: Line releases queued bytes as their time comes, FaultPlan alters,
// delays or withholds replies, and FrameAssembler cuts incoming bytes into frames. Line is given
// the time with each call, so arrivals can be checked to the millisecond without sleeping.
// take_due() removes what it returns, so the calls in a test build on each other and go forward in
// time.
constexpr auto kByte = 1ms;  // easier to follow than the real 0.52 ms

// A byte is due when its transmission ends: sent at 10 ms, the first arrives at 11 ms and the
// third at 13 ms.
TEST(SimLine, BytesArriveOneByteTimeApartAndNotBeforeTheirTime) {
    const Line::TimePoint t0{};
    Line line(kByte);
    line.send("#02p060\r", t0 + 10ms);
    EXPECT_EQ(line.take_due(t0 + 10ms), "");
    EXPECT_EQ(line.next_due(), t0 + 11ms);
    EXPECT_EQ(line.take_due(t0 + 13ms), "#02");
    EXPECT_EQ(line.take_due(t0 + 100ms), "p060\r");
    EXPECT_TRUE(line.idle());
    EXPECT_FALSE(line.next_due());
}

// AAAA occupies the line from 100 to 104 ms. BB may start at 1 ms but was queued second, so its
// bytes arrive at 105 and 106 ms.
TEST(SimLine, ALaterBurstWaitsForTheLineToBeFree) {
    const Line::TimePoint t0{};
    Line line(kByte);
    line.send("AAAA", t0 + 100ms);  // a slow reply holds back the ones after it
    line.send("BB", t0 + 1ms);
    EXPECT_EQ(line.take_due(t0 + 50ms), "");
    EXPECT_EQ(line.take_due(t0 + 104ms), "AAAA");
    EXPECT_EQ(line.take_due(t0 + 105ms), "B");
    EXPECT_EQ(line.take_due(t0 + 106ms), "B");
}

TEST(SimLine, GroupedDeliveryHandsOverWholeGroupsAndTheTail) {
    const Line::TimePoint t0{};
    Line line(kByte, 8);
    line.send("#02?123456789012\r", t0);  // 17 bytes: 8 + 8 + 1
    EXPECT_EQ(line.next_due(), t0 + 8ms);
    EXPECT_EQ(line.take_due(t0 + 7ms), "");
    // Nine byte times have passed, but the ninth byte waits for its group, due at 16 ms. The final
    // CR goes out at 17 ms without a full group.
    EXPECT_EQ(line.take_due(t0 + 9ms), "#02?1234");
    EXPECT_EQ(line.next_due(), t0 + 16ms);
    EXPECT_EQ(line.take_due(t0 + 16ms), "56789012");
    EXPECT_EQ(line.next_due(), t0 + 17ms);
    EXPECT_EQ(line.take_due(t0 + 17ms), "\r");
    EXPECT_TRUE(line.idle());
}

TEST(SimFaults, AffectEveryNthReplyOnly) {
    struct Case {
        Fault fault;
        int every;
        std::string third_reply;  // escaped; the others stay as they were
    };
    const Case table[] = {
        {Fault::None, 3, "#02p060\\r"},   {Fault::Stray, 3, "\\r#02p060\\r"},
        {Fault::Garble, 3, "*02p060\\r"}, {Fault::Burst, 3, "#02p060\\r#02p060\\r#02p060\\r"},
        {Fault::Slow, 3, "#02p060\\r"},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(sim::fault_name(c.fault));
        FaultPlan plan(c.fault, c.every);
        // Six replies cover two rounds of the count, so replies 3 and 6 are the affected ones.
        for (int n = 1; n <= 6; ++n) {
            const auto out = plan.shape("#02p060\r");
            ASSERT_TRUE(out);
            const bool affected = n % c.every == 0;
            EXPECT_EQ(engine::escape(out->bytes), affected ? c.third_reply : "#02p060\\r");
            // Slow leaves the bytes alone and shows in the delay; the other faults here keep the
            // normal delay.
            const bool late = affected && c.fault == Fault::Slow;
            EXPECT_EQ(out->delay, late ? sim::kSlowDelay : sim::kAnswerDelay);
        }
    }
}

TEST(SimFaults, EndAfterTheirCount) {
    // Every second reply, twice: replies 2 and 4 are garbled, 6 and 8 are whole again.
    FaultPlan plan(Fault::Garble, 2, 2);
    std::string firsts;
    for (int n = 1; n <= 8; ++n) {
        firsts += plan.shape("#02p060\r")->bytes.front();
    }
    EXPECT_EQ(firsts, "#*#*####");
}

TEST(SimFaults, SilentSendsNothing) {
    FaultPlan plan(Fault::Silent, 1);
    EXPECT_FALSE(plan.shape("#02p060\r"));
}

TEST(SimFrames, CutAtCrAcrossReadsAndOverlongRunsPassedOn) {
    sim::FrameAssembler frames;
    EXPECT_TRUE(frames.feed("%04").empty());
    const auto two = frames.feed("f\r#04p060\r%0");
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0], "%04f\r");
    EXPECT_EQ(two[1], "#04p060\r");
    // "%0" is still held from the last read, so the frame reaches its size limit two bytes before
    // the x's run out and is passed on without a CR.
    const auto overlong = frames.feed(std::string(sim::FrameAssembler::kMaxFrame, 'x'));
    ASSERT_EQ(overlong.size(), 1u);
    EXPECT_EQ(overlong[0].size(), sim::FrameAssembler::kMaxFrame);
    EXPECT_EQ(overlong[0].substr(0, 3), "%0x");
}

}  // namespace
