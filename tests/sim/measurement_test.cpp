// The measurements the simulated board reports: alive, reproducible, and
// following its settings around the resonance.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/frequency.h"
#include "engine/protocol.h"
#include "sim/board.h"
#include "sim/oscillator.h"
#include "sim/resonance.h"

using namespace openframe;

namespace {

using sim::Board;
using sim::BoardConfig;
using namespace std::chrono_literals;

// Queries simulated boards for their measurements and checks the decoded numbers against the
// settings, the resonance and the uptime. Most tests go through measure_at(), which sends the "?"
// query and decodes the reply; running_board() supplies boards that are already switched on, and
// resonance_index() the frequency setting to centre them on. Replies carry noise, so many checks
// are limits or comparisons. A missing reply is recorded as a failure and decoded as empty text,
// so the calling test goes on.
engine::Measurements measure_at(Board& board, std::chrono::milliseconds uptime = 1000ms) {
    const auto reply = board.answer(engine::query_frame('?'), uptime);
    EXPECT_TRUE(reply.has_value());
    return engine::read_measurements(reply.value_or(""));
}

// The frequency index closest to the resonance.
std::int32_t resonance_index() {
    std::int32_t best = 0;
    for (std::size_t i = 0; i < sim::kFrequencyCount; ++i) {
        const auto hz = sim::kOscillatorHz[i];
        const auto best_hz = sim::kOscillatorHz[static_cast<std::size_t>(best)];
        // Strictly less, so of two equally close frequencies the lower index stays.
        if (std::abs(hz - sim::kResonanceHz) < std::abs(best_hz - sim::kResonanceHz)) {
            best = static_cast<std::int32_t>(i);
        }
    }
    return best;
}

// Full power and status '1' from the configuration, so no Start frame is needed. The default track
// range of 0 leaves tracking no room to move the reading away from the chosen index.
Board running_board(std::int32_t frequency_index, std::int32_t track_range = 0) {
    BoardConfig config;
    config.settings[*sim::setting_index('f')] = frequency_index;
    config.settings[*sim::setting_index('p')] = 100;
    config.settings[*sim::setting_index('r')] = track_range;
    config.status = '1';
    return Board(config);
}

TEST(SimMeasurements, NoCurrentWhileOff) {
    Board board;
    // Repeated because replies vary with noise: an idle board must report exact zeros every time,
    // and tracking at its midpoint of 30.
    for (int i = 0; i < 20; ++i) {
        const auto m = measure_at(board);
        EXPECT_EQ(m.current, 0);
        EXPECT_EQ(m.ac_current, 0);
        EXPECT_EQ(m.tracking, 30);
    }
}

TEST(SimMeasurements, CurrentPeaksAtResonanceAndPhaseRisesThroughIt) {
    const std::int32_t centre = resonance_index();
    // In rising order, with the centre at position 2: the phase check compares neighbours and the
    // current checks use seen[2]. This needs a centre more than 30 steps from both ends.
    const std::vector<std::int32_t> indices{0, centre - 30, centre, centre + 30, 255};
    std::vector<engine::Measurements> seen;
    for (const auto index : indices) {
        Board board = running_board(index);
        seen.push_back(measure_at(board));
    }
    for (std::size_t i = 0; i < indices.size(); ++i) {
        SCOPED_TRACE(engine::frequency_text(indices[i]));
        EXPECT_GE(seen[i].phase, 0);
        EXPECT_LE(seen[i].phase, 999);
        EXPECT_GT(seen[i].current, 0);
        EXPECT_LE(seen[i].current, 700);
        if (i > 0) {
            EXPECT_GT(seen[i].phase, seen[i - 1].phase);
        }
        if (indices[i] != centre) {
            EXPECT_LT(seen[i].current, seen[2].current);
        }
    }
    EXPECT_GT(seen[2].current, 600) << "full power at resonance";
}

TEST(SimMeasurements, TrackingPullsTowardsResonanceWithinItsRange) {
    const std::int32_t centre = resonance_index();
    struct Case {
        std::int32_t index;
        std::int32_t range;
    };
    const Case table[] = {{centre - 40, 10}, {centre + 40, 10}, {centre - 40, 0}, {centre, 30}};
    for (const auto& c : table) {
        SCOPED_TRACE(engine::frequency_text(c.index) + " range " + std::to_string(c.range));
        Board board = running_board(c.index, c.range);
        const auto m = measure_at(board);
        // Tracking is reported around 30, so a range of 10 allows 20 to 40, and a range of 0 must
        // give exactly 30.
        const auto offset = m.tracking - 30;
        EXPECT_LE(std::abs(offset), c.range);
        const auto hz = sim::kOscillatorHz[static_cast<std::size_t>(c.index)];
        // The side is judged by frequency, not index, because even the closest index can lie
        // slightly above or below the resonance. No pull at all passes on either side.
        if (hz < sim::kResonanceHz) {
            EXPECT_GE(offset, 0);
        } else {
            EXPECT_LE(offset, 0);
        }
    }
}

TEST(SimMeasurements, NoiseVariesTheRepliesButTheSeedRepeatsThem) {
    Board first = running_board(resonance_index());
    Board second = running_board(resonance_index());
    std::set<std::string> seen;
    for (int i = 0; i < 10; ++i) {
        // The uptime stays the same throughout, so differences between rounds come from the noise
        // and not from time passing.
        const auto a = first.answer(engine::query_frame('?'), 1000ms);
        const auto b = second.answer(engine::query_frame('?'), 1000ms);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(*a, *b);
        seen.insert(*a);
    }
    EXPECT_GT(seen.size(), 1u);
}

TEST(SimMeasurements, PotentiometerMovesSlowlyOverItsRange) {
    Board board;
    std::int32_t lowest = 100;
    std::int32_t highest = 0;
    std::int32_t previous = -1;
    // 40 seconds in quarter-second steps: long enough to meet both ends of the range, while
    // neighbouring readings may differ by 5 at most.
    for (auto t = 0ms; t <= 40000ms; t += 250ms) {
        const auto reply = board.answer(engine::query_frame('t'), t);
        ASSERT_TRUE(reply);
        const auto value = engine::read_field(*reply, 4);
        if (previous >= 0) {
            EXPECT_LE(std::abs(value - previous), 5) << "at " << t.count() << " ms";
        }
        previous = value;
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
    }
    EXPECT_EQ(lowest, 0);
    EXPECT_EQ(highest, 100);
}

}  // namespace

// A ramp takes a field to a limit and back on a known schedule.
TEST(SimMeasurements, ARampRisesAndFallsOnItsSchedule) {
    BoardConfig config;
    // From 200 to 900 in 20 s is 35 per second, so 550 at 10 s. The way back takes another 20 s,
    // and at 50 s the second rise is at 550 again.
    config.ramps.push_back(sim::parse_ramp("current=200..900/20s"));
    // This board is off, where the current would read 0; the ramp's value replaces it, and without
    // noise, so exact comparison works.
    Board board(config);
    for (const auto& [at, expected] : std::vector<std::pair<std::chrono::milliseconds, int>>{
             {0ms, 200}, {10s, 550}, {20s, 900}, {30s, 550}, {40s, 200}, {50s, 550}}) {
        EXPECT_EQ(measure_at(board, at).current, expected) << at.count() << " ms";
    }
    EXPECT_EQ(sim::parse_ramp("tracking=30..40/500ms"),
              (sim::Ramp{sim::MeasuredField::Tracking, 30, 40, 500ms}));
    // In order: no duration, an unknown field, a limit too large for three digits, a zero
    // duration, a duration without a unit, and a negative limit.
    for (const char* bad : {"current=200..900", "volt=1..2/3s", "current=2..1000/3s",
                            "current=200..900/0s", "current=200..900/3", "current=-1..2/3s"}) {
        EXPECT_THROW(sim::parse_ramp(bad), std::invalid_argument) << bad;
    }
}
