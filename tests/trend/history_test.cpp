/*
 * Covers the container behind the trend: samples and markers in two bounded rings, read by index
 * with the oldest first. The tests fill it past its bounds, then check what is kept, that memory
 * stays level, that times never run backwards across the two rings, and that searches by time and
 * the revision follow what was done.
 */
#include <gtest/gtest.h>

#include <vector>

#include "trend/history.h"

namespace openframe::trend {
namespace {

using std::chrono::milliseconds;

Time at(long long ms) {
    return Time{milliseconds{ms}};
}

Sample sample_at(long long ms, float phase) {
    Sample s{.time = at(ms)};
    s.values[engine::index_of(engine::Meter::Phase)] = phase;
    return s;
}

TEST(History, KeepsTheNewestSamplesAndMarkersUpToTheBound) {
    struct Case {
        std::size_t bound;
        int appended;
        std::size_t kept;
        long long oldest_ms;
    };
    // Entries come 10 ms apart. With a bound of 3 and ten appended, the times run from 0 to 90 and
    // 70, 80 and 90 stay, so the oldest is 70.
    const std::vector<Case> cases{{3, 0, 0, 0},  {3, 2, 2, 0},   {3, 3, 3, 0},
                                  {3, 4, 3, 10}, {3, 10, 3, 70}, {1, 5, 1, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "bound " << c.bound << ", appended " << c.appended);
        History history(c.bound, c.bound);
        for (int i = 0; i < c.appended; ++i) {
            history.append(sample_at(i * 10, static_cast<float>(i)));
            history.append(Marker{at(i * 10), Marker::Kind::Write, std::to_string(i)});
        }
        ASSERT_EQ(history.size(), c.kept);
        ASSERT_EQ(history.marker_count(), c.kept);
        // Oldest first, with no slot lost or repeated where the ring wraps.
        for (std::size_t i = 0; i < c.kept; ++i) {
            const long long ms = c.oldest_ms + static_cast<long long>(i) * 10;
            EXPECT_EQ(history.sample(i).time, at(ms));
            EXPECT_EQ(history.marker(i).time, at(ms));
            EXPECT_EQ(history.marker(i).text, std::to_string(ms / 10));
        }
    }
}

// The first 100 samples fill the ring and the next 900 must reuse its slots. The lower limit makes
// sure that the figure counts the samples' storage at all.
TEST(History, MemoryStopsGrowingAtTheBound) {
    History history(100, 10);
    for (int i = 0; i < 100; ++i) {
        history.append(sample_at(i, 1));
    }
    const std::size_t full = history.memory_bytes();
    for (int i = 100; i < 1000; ++i) {
        history.append(sample_at(i, 1));
    }
    EXPECT_EQ(history.memory_bytes(), full);
    EXPECT_GE(full, 100 * sizeof(Sample));
}

TEST(History, MissingValuesStayMissing) {
    History history;
    history.append(sample_at(0, 5));
    // Follows a sample that has a phase, so a value carried over from the entry before would show.
    history.append(Sample{.time = at(350)});
    const Sample& s = history.sample(1);
    for (std::size_t m = 0; m < engine::kMeterCount; ++m) {
        EXPECT_FALSE(s.has(static_cast<engine::Meter>(m)));
    }
}

// Samples and markers share one newest time: the marker at 1500 lifts the later sample from 900 to
// 1500, and the marker at 400 likewise. Both sequences stay sorted, as a search by time needs.
TEST(History, AnEntryStampedBeforeTheNewestTakesTheNewestTime) {
    History history;
    history.append(sample_at(1000, 1));
    history.append(Marker{at(1500), Marker::Kind::Start, "start"});
    history.append(sample_at(900, 2));
    history.append(Marker{at(400), Marker::Kind::Stop, "stop"});
    EXPECT_EQ(history.sample(1).time, at(1500));
    EXPECT_EQ(history.marker(1).time, at(1500));
    EXPECT_EQ(history.earliest(), at(1000));
    EXPECT_EQ(history.latest(), at(1500));
}

TEST(History, FirstAtFindsTheFirstEntryNotBeforeTheTime) {
    History history(4, 4);
    for (const long long ms : {0, 10, 20, 30, 40, 50}) {  // 0 and 10 drop out
        history.append(sample_at(ms, 0));
        history.append(Marker{at(ms), Marker::Kind::Write, "write"});
    }
    // The kept times 20 to 50 have the indices 0 to 3. A time between two entries gives the later
    // one, and 51, past them all, gives the size, 4.
    const std::vector<std::pair<long long, std::size_t>> cases{{-5, 0}, {20, 0}, {21, 1},
                                                               {30, 1}, {50, 3}, {51, 4}};
    for (const auto& [ms, index] : cases) {
        EXPECT_EQ(history.first_sample_at(at(ms)), index) << ms;
        EXPECT_EQ(history.first_marker_at(at(ms)), index) << ms;
    }
}

TEST(History, ClearChangesTheRevision) {
    History history;
    const auto before = history.revision();
    history.append(sample_at(0, 1));
    const auto appended = history.revision();
    history.clear();
    EXPECT_NE(appended, before);
    EXPECT_NE(history.revision(), appended);
    EXPECT_TRUE(history.empty());
}

}  // namespace
}  // namespace openframe::trend
