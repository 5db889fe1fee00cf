// Where a scan goes and what its measurements say about the resonance.
#include "engine/scan_plan.h"

#include <gtest/gtest.h>

using namespace openframe;

namespace {

using engine::ScanPlan;
using engine::ScanPoint;
using engine::ScanSummary;

// Builds a scan over consecutive indices, beginning at first. The length comes from phases alone
// and currents is indexed without a check, so currents must hold at least as many values.
std::vector<ScanPoint> points(std::int32_t first, const std::vector<std::int32_t>& phases,
                              const std::vector<std::int32_t>& currents) {
    std::vector<ScanPoint> out;
    for (std::size_t i = 0; i < phases.size(); ++i) {
        ScanPoint p;
        p.index = first + static_cast<std::int32_t>(i);
        p.measurements.phase = phases[i];
        p.measurements.current = currents[i];
        out.push_back(p);
    }
    return out;
}

TEST(ScanPlan, DefaultsToFortyEitherSideCutAtTheTable) {
    // 172 - 40 = 132 and 172 + 40 = 212; with both ends included that makes 81 indices.
    EXPECT_EQ(engine::default_plan(172),
              (ScanPlan{.from = 132, .to = 212, .step = 1, .power = 20}));
    EXPECT_EQ(engine::default_plan(172).indices().size(), 81u);
    // 10 - 40 would be -30 and 250 + 40 would be 290, so each plan is cut at 0 or 255 and not
    // shifted to keep its width. Step and power are left to ScanPlan's own defaults, which
    // therefore have to agree with what default_plan fills in.
    EXPECT_EQ(engine::default_plan(10), (ScanPlan{.from = 0, .to = 50}));
    EXPECT_EQ(engine::default_plan(250), (ScanPlan{.from = 210, .to = 255}));
}

TEST(ScanPlan, IndicesStopAtTheLastOneOnTheStep) {
    // After 9 the next step gives 12, past the end, so 10 itself is not visited. An end that falls
    // on the step is included, as with 250 + 5 = 255 below.
    EXPECT_EQ((ScanPlan{.from = 0, .to = 10, .step = 3}).indices(),
              (std::vector<std::int32_t>{0, 3, 6, 9}));
    EXPECT_EQ((ScanPlan{.from = 7, .to = 7}).indices(), (std::vector<std::int32_t>{7}));
    EXPECT_EQ((ScanPlan{.from = 250, .to = 255, .step = 5}).indices(),
              (std::vector<std::int32_t>{250, 255}));
}

TEST(ScanPlan, ChecksEveryValueAgainstItsRange) {
    struct Case {
        ScanPlan plan;
        const char* says;
    };
    // Each plan breaks one rule. The text is matched as a substring, so a short entry only pins
    // which value is blamed. The lower limit for the last index is the plan's own first index,
    // hence 20..255.
    const Case bad[] = {
        {{.from = -1, .to = 10}, "first index must be 0..255"},
        {{.from = 20, .to = 10}, "last index must be 20..255"},
        {{.from = 0, .to = 256}, "last index"},
        {{.from = 0, .to = 10, .step = 0}, "step must be 1..255"},
        {{.from = 0, .to = 10, .power = 51}, "power cap must be 1..50, not 51"},
        {{.from = 0, .to = 10, .power = 0}, "power cap"},
    };
    for (const Case& c : bad) {
        try {
            engine::check_plan(c.plan);
            ADD_FAILURE() << "accepted: " << c.says;
        } catch (const engine::ScanPlanError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
    EXPECT_NO_THROW(engine::check_plan({.from = 0, .to = 255, .step = 255, .power = 50}));
}

TEST(ScanSummary, PhaseCrossingTakesThePointNearerTheCentre) {
    // The phase passes 500 between index 102 (494, 6 away) and index 103 (512, 12 away), so 102 is
    // taken.
    const auto s =
        engine::summarise(points(100, {430, 470, 494, 512, 540}, {40, 90, 130, 128, 80}));
    EXPECT_EQ(s.peak_current_index, 102);
    EXPECT_EQ(s.phase_crossing_index, 102);
    EXPECT_EQ(s.suggested_index, 102);
    EXPECT_EQ(s.basis, ScanSummary::Basis::Phase);

    // Falling phase crosses as well; the nearer point is the later one here.
    const auto down = engine::summarise(points(10, {560, 520, 497, 450}, {10, 20, 30, 40}));
    // 520 at index 11 is 20 away and 497 at index 12 only 3. The current peaks at 13, so the
    // crossing is not just a copy of the peak.
    EXPECT_EQ(down.phase_crossing_index, 12);
}

TEST(ScanSummary, PhaseOnTheCentreIsACrossingByItself) {
    // The current is highest at 52, yet 51 is suggested: a crossing outranks the current peak.
    const auto s = engine::summarise(points(50, {480, 500, 520}, {1, 2, 3}));
    EXPECT_EQ(s.phase_crossing_index, 51);
    EXPECT_EQ(s.suggested_index, 51);
}

TEST(ScanSummary, WithoutCrossingTheCurrentPeakIsSuggested) {
    // Every phase stays below 500, so the highest current, 70 at index 1, decides.
    const auto s = engine::summarise(points(0, {420, 440, 460, 480}, {10, 70, 60, 50}));
    EXPECT_EQ(s.phase_crossing_index, std::nullopt);
    EXPECT_EQ(s.suggested_index, 1);
    EXPECT_EQ(s.basis, ScanSummary::Basis::Current);
    EXPECT_STREQ(engine::basis_name(s.basis), "current");
}

TEST(ScanSummary, OfSeveralCrossingsTheOneNearestThePeak) {
    // A noisy phase wobbling across its centre far from the current's peak.
    const auto s = engine::summarise(
        points(0, {499, 502, 470, 480, 495, 505, 530}, {10, 11, 12, 40, 90, 85, 30}));
    // The phase also crosses between 0 and 1 and between 1 and 2, but the current peaks at 4. In
    // the crossing from 495 to 505 both points are 5 away, and the earlier one is expected.
    EXPECT_EQ(s.peak_current_index, 4);
    EXPECT_EQ(s.phase_crossing_index, 4);
}

TEST(ScanSummary, NothingMeasuredNothingSuggested) {
    // An empty optional is needed here because 0 is a valid index and could not mean "no result".
    const auto s = engine::summarise({});
    EXPECT_FALSE(s.suggested_index.has_value());
    EXPECT_FALSE(s.peak_current_index.has_value());
}

}  // namespace

namespace {

using openframe::engine::RangeEnd;
using openframe::engine::ScanPlan;
using openframe::engine::ScanSummary;

// A result at an end of the range is said, with a plan going on beyond it.
TEST(ScanRangeEnd, SaysWhenTheResultLiesAtAnEndAndOffersTheNextRange) {
    struct Case {
        const char* name;
        ScanSummary summary;
        RangeEnd end;
        std::optional<ScanPlan> beyond;
    };
    const ScanPlan plan{.from = 88, .to = 168, .step = 1, .power = 20};
    // Fills the suggestion and its basis together, crossing first and peak otherwise, so that the
    // two cannot disagree in a case.
    const auto peak_at = [](std::int32_t peak, std::optional<std::int32_t> crossing) {
        return ScanSummary{
            .peak_current_index = peak,
            .phase_crossing_index = crossing,
            .suggested_index = crossing ? crossing : peak,
            .basis = crossing ? ScanSummary::Basis::Phase : ScanSummary::Basis::Current};
    };
    // The next range keeps the width of 80 and shares the end index: 168..248 above, 8..88 below.
    // In the bottom case the peak at 90 lies inside the range, so it is the crossing at 88 that
    // counts.
    const Case cases[] = {
        {"inside", peak_at(130, 131), RangeEnd::None, std::nullopt},
        {"peak at the top, no crossing", peak_at(168, std::nullopt), RangeEnd::High,
         ScanPlan{.from = 168, .to = 248, .step = 1, .power = 20}},
        {"crossing at the bottom", peak_at(90, 88), RangeEnd::Low,
         ScanPlan{.from = 8, .to = 88, .step = 1, .power = 20}},
        {"nothing measured", ScanSummary{}, RangeEnd::None, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(openframe::engine::result_at_end(c.summary, plan), c.end);
        EXPECT_EQ(openframe::engine::plan_beyond(plan, c.end), c.beyond);
        EXPECT_EQ(openframe::engine::range_end_text(c.summary, plan).empty(),
                  c.end == RangeEnd::None);
    }
    EXPECT_EQ(openframe::engine::range_end_text(peak_at(168, std::nullopt), plan),
              "The current peak lies at the top end of the range (index 168, 27.636 kHz): the "
              "resonance may lie above it.");
    // The table's own end has nothing beyond it.
    EXPECT_EQ(openframe::engine::plan_beyond(ScanPlan{.from = 200, .to = 255}, RangeEnd::High),
              std::nullopt);
    // A full width of 10 would reach 260, so the range is shortened to end at 255.
    EXPECT_EQ(openframe::engine::plan_beyond(ScanPlan{.from = 240, .to = 250}, RangeEnd::High),
              (ScanPlan{.from = 250, .to = 255}));
}

}  // namespace
