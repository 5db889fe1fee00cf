#include "engine/alarms.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace openframe::engine;
using namespace std::chrono_literals;

namespace {

Reading loop_with(std::int32_t phase, std::int32_t current, std::int32_t tracking = 40) {
    Reading r;
    r.pass = Reading::Pass::Loop;
    r.mark(Field::Measurements);
    r.measurements = {.phase = phase,
                      .current = current,
                      .tracking = tracking,
                      .form = MeasureForm::Long,
                      .ac_current = 500};
    return r;
}

Reading unanswered() {
    Reading r;
    r.pass = Reading::Pass::Loop;
    return r;
}

// Feeds the currents one loop each and writes down what changed: "+" for a
// trip, "-" for a clear, "." for nothing.
std::string run(AlarmWatch& watch, const std::vector<std::int32_t>& currents) {
    std::string out;
    for (const std::int32_t current : currents) {
        const auto changes = watch.on_loop(loop_with(500, current), 0ms);
        out += changes.empty() ? '.' : changes[0].kind == AlarmChange::Kind::Tripped ? '+' : '-';
    }
    return out;
}

}  // namespace

TEST(LimitText, ReadsWhatItWrites) {
    for (const char* text : {"current>650", "phase<300", "phase>900", "tracking>20",
                             "ac_current>900", "no_answer>5"}) {
        EXPECT_EQ(limit_text(parse_limit(text)), text);
    }
    EXPECT_EQ(limit_description(parse_limit("current>650")), "Current above 650");
    EXPECT_EQ(limit_description(parse_limit("phase<300")), "Phase below 300");
    EXPECT_EQ(limit_description(parse_limit("no_answer>5")), "No answer for 5 s");
}

TEST(LimitText, RefusesWhatItCannotRead) {
    for (const char* text :
         {"", "current", "current=800", "voltage>3", "current>", "current>8x", "current>1e3",
          "no_answer<5", "no_answer>0", "no_answer>86401", "current>99999999999"}) {
        EXPECT_THROW(parse_limit(text), LimitError) << text;
    }
}

// A limit holds a value its meter can show, and nothing else: the CLI,
// presets and the dialog all read limits through here.
TEST(LimitText, KeepsToTheMetersRange) {
    for (const char* text : {"current>0", "current>700", "phase<1000", "tracking>-30",
                             "tracking<30", "ac_current>1000", "no_answer>86400"}) {
        EXPECT_NO_THROW(parse_limit(text)) << text;
    }
    for (const char* text : {"current>701", "current>99999", "current>-1", "current>-2147483648",
                             "phase<1001", "tracking>31", "tracking<-31", "ac_current>1001"}) {
        EXPECT_THROW(parse_limit(text), LimitError) << text;
    }
    try {
        parse_limit("current>99999");
    } catch (const LimitError& e) {
        EXPECT_STREQ(e.what(), "current takes 0..700, the meter's range, not 99999");
    }
}

TEST(LimitText, LimitsThatLeaveNoValueFineAreRefusedTogether) {
    EXPECT_THROW(check_together({parse_limit("phase>100"), parse_limit("phase<900")}), LimitError);
    try {
        check_together({parse_limit("phase<900"), parse_limit("phase>100")});
    } catch (const LimitError& e) {
        EXPECT_STREQ(e.what(),
                     "Phase above 100 together with Phase below 900 leaves no value fine");
    }
    // A band, a single value, and limits on different meters are fine.
    EXPECT_NO_THROW(check_together({parse_limit("phase>900"), parse_limit("phase<100")}));
    EXPECT_NO_THROW(check_together({parse_limit("phase>500"), parse_limit("phase<500")}));
    EXPECT_NO_THROW(check_together({parse_limit("phase>100"), parse_limit("current<600")}));
}

// A limit at the very end of int32 (as one built in code could be) clears
// without the margin overflowing.
TEST(AlarmWatch, ALimitAtTheEndOfTheNumbersClearsWithoutOverflow) {
    Limit lowest{
        .watched = Watched::Current, .bound = Bound::Above, .value = INT32_MIN, .loops = 1};
    AlarmWatch watch({lowest});
    EXPECT_EQ(run(watch, {0, 0}), "+.");
    EXPECT_TRUE(watch.active(0));
}

TEST(AlarmWatch, TripsAfterLoopsInARowAndClearsWithAMargin) {
    AlarmWatch watch({parse_limit("current>600")});
    // 2 % of the current's 700 is 14: back inside means 586 or less.
    EXPECT_EQ(run(watch, {601, 601, 590, 601, 601, 601}), ".....+");
    EXPECT_TRUE(watch.active(0));
    // On the limit, or inside by less than the margin: no flapping.
    EXPECT_EQ(run(watch, {600, 590, 587, 586, 586, 601, 586, 586, 586}), "........-");
    EXPECT_FALSE(watch.any_active());
}

TEST(AlarmWatch, ALowLimitAndItsOwnLoopCount) {
    Limit low = parse_limit("phase<300");
    low.loops = 1;
    AlarmWatch watch({low});
    const auto phase = [&](std::int32_t p) { return watch.on_loop(loop_with(p, 100), 0ms).size(); };
    EXPECT_EQ(phase(300), 0U);
    EXPECT_EQ(phase(299), 1U);
    EXPECT_EQ(phase(319), 0U);  // 2 % of 1000 is 20
    EXPECT_EQ(phase(320), 1U);
}

// A loop that did not carry the value is no evidence either way.
TEST(AlarmWatch, MissingValuesNeitherCountNorReset) {
    AlarmWatch watch({parse_limit("current>600")});
    Reading cut = loop_with(500, 0);
    cut.measurements.current_arrived = false;
    EXPECT_TRUE(watch.on_loop(loop_with(500, 700), 0ms).empty());
    EXPECT_TRUE(watch.on_loop(cut, 0ms).empty());
    EXPECT_TRUE(watch.on_loop(unanswered(), 350ms).empty());
    EXPECT_TRUE(watch.on_loop(loop_with(500, 700), 0ms).empty());
    EXPECT_EQ(watch.on_loop(loop_with(500, 700), 0ms).size(), 1U);
}

TEST(AlarmWatch, TrackingIsJudgedAsShown) {
    AlarmWatch watch({parse_limit("tracking>20")});
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(watch.on_loop(loop_with(500, 100, 50), 0ms).empty());  // shown as 20
    }
    watch.on_loop(loop_with(500, 100, 51), 0ms);
    watch.on_loop(loop_with(500, 100, 51), 0ms);
    EXPECT_EQ(watch.on_loop(loop_with(500, 100, 51), 0ms).size(), 1U);
}

TEST(AlarmWatch, SilenceTripsWhenTheTimeIsUpAndClearsWithTheFirstAnswer) {
    AlarmWatch watch({parse_limit("no_answer>2")});
    EXPECT_TRUE(watch.on_loop(unanswered(), 2'900ms).empty());
    ASSERT_EQ(watch.on_loop(unanswered(), 3'000ms).size(), 1U);
    EXPECT_TRUE(watch.on_loop(unanswered(), 9'000ms).empty());
    const auto back = watch.on_loop(loop_with(500, 100), 0ms);
    ASSERT_EQ(back.size(), 1U);
    EXPECT_EQ(back[0].kind, AlarmChange::Kind::Cleared);
    watch.reset();
    EXPECT_FALSE(watch.any_active());
}
