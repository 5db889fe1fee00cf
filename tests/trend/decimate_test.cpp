/*
 * Checks how a history is cut down to what a plot can show: at most two points per meter and
 * column, and one point per column for markers of one kind. The table tests feed small hand-made
 * histories to decimate() and compare complete results, starts_run included. The thinning test
 * keeps a single Thinning alive while its history grows, is cleared and overflows, and takes a
 * fresh decimate() as the reference between the changes.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <utility>
#include <vector>

#include "trend/decimate.h"

namespace openframe::trend {

// Has to stay outside the unnamed namespace: GoogleTest finds it by argument-dependent lookup,
// which does not see into unnamed namespaces.
void PrintTo(const Point& p, std::ostream* os) {
    *os << "{" << p.time.time_since_epoch().count() << " ms, " << p.value
        << (p.starts_run ? ", run" : "") << "}";
}

namespace {

using engine::Meter;

Time at(long long ms) {
    return Time{std::chrono::milliseconds{ms}};
}

constexpr float kNone = kMissing;
// The cases use it as a millisecond time, so kLineGap has to count in milliseconds.
constexpr long long kGap = kLineGap.count();

// Sets the phase alone and leaves the other meters missing. Times must not go backwards, since
// History raises an entry stamped before the newest to the newest time.
History phase_history(const std::vector<std::pair<long long, float>>& values) {
    History history;
    for (const auto& [ms, v] : values) {
        Sample s{.time = at(ms)};
        s.values[engine::index_of(Meter::Phase)] = v;
        history.append(s);
    }
    return history;
}

struct Case {
    const char* name;
    std::vector<std::pair<long long, float>> samples;  // ms, phase
    long long t0;
    long long t1;
    std::size_t columns;
    std::vector<Point> expected;
};

// A point that begins a new stretch of line: nothing joins it to the point before.
Point run(long long ms, float v) {
    return {at(ms), v, true};
}
Point on(long long ms, float v) {
    return {at(ms), v, false};
}

// Both ends of the range count: with 0 to 99 in two columns, the sample at 99 falls in the second.
// Values 5, 9, 1, 7 in one column give 9 and then 1, in time order, while a flat column gives its
// first sample only. A pause of exactly kGap keeps the line joined and one millisecond more starts
// a new run. A missing value alone in its column lifts the line; one at 10 ms between samples at 0
// and 20 in the same column changes nothing.
TEST(Decimate, MinAndMaxPerColumnInReadingOrder) {
    const std::vector<Case> cases{
        {"empty history", {}, 0, 1000, 10, {}},
        {"no columns", {{0, 1}}, 0, 1000, 0, {}},
        {"empty range", {{0, 1}}, 500, 500, 10, {}},
        {"one sample", {{200, 7}}, 0, 1000, 10, {run(200, 7)}},
        {"more columns than samples",
         {{0, 1}, {100, 2}, {200, 3}},
         0,
         1000,
         1000,
         {run(0, 1), on(100, 2), on(200, 3)}},
        {"max before min", {{0, 5}, {10, 9}, {20, 1}, {30, 7}}, 0, 99, 1, {run(10, 9), on(20, 1)}},
        {"min before max", {{0, 5}, {10, 1}, {20, 9}, {30, 7}}, 0, 99, 1, {run(10, 1), on(20, 9)}},
        {"flat column gives one point", {{0, 4}, {10, 4}, {20, 4}}, 0, 99, 1, {run(0, 4)}},
        {"each column its own extremes",
         {{0, 1}, {10, 3}, {50, 8}, {60, 2}},
         0,
         99,
         2,
         {run(0, 1), on(10, 3), on(50, 8), on(60, 2)}},
        {"the end of the range is in the last column",
         {{0, 1}, {99, 5}},
         0,
         99,
         2,
         {run(0, 1), on(99, 5)}},
        {"the last column takes its extremes up to the end",
         {{0, 1}, {60, 2}, {80, 9}, {99, 5}},
         0,
         99,
         2,
         {run(0, 1), on(60, 2), on(80, 9)}},
        {"range partly before and after the data",
         {{0, 1}, {100, 2}, {200, 3}, {300, 4}},
         150,
         250,
         10,
         {run(200, 3)}},
        {"range outside the data", {{0, 1}, {100, 2}}, 500, 900, 10, {}},
        {"missing values skipped and lift the line",
         {{0, 1}, {100, kNone}, {200, 3}, {300, 4}},
         0,
         300,
         3,
         {run(0, 1), run(200, 3), on(300, 4)}},
        {"a missing value inside a column does not show",
         {{0, 1}, {10, kNone}, {20, 3}, {300, 4}},
         0,
         300,
         3,
         {run(0, 1), on(20, 3), on(300, 4)}},
        {"only missing values", {{0, kNone}, {100, kNone}}, 0, 100, 10, {}},
        {"a pause longer than the gap lifts the line",
         {{0, 1}, {kGap, 2}, {2 * kGap + 1, 3}},
         0,
         3 * kGap,
         30,
         {run(0, 1), on(kGap, 2), run(2 * kGap + 1, 3)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const History history = phase_history(c.samples);
        EXPECT_EQ(decimate(history, Meter::Phase, at(c.t0), at(c.t1), c.columns), c.expected);
    }
}

// The samples lie 350 ms apart, so the column counts reach from all 10,000 samples in one column
// to two samples in each of 5,000.
TEST(Decimate, NeverMoreThanTwoPointsPerColumn) {
    History history;
    for (int i = 0; i < 10'000; ++i) {
        Sample s{.time = at(i * 350)};
        s.values[engine::index_of(Meter::Current)] = static_cast<float>((i * 7919) % 701);
        history.append(s);
    }
    for (const std::size_t columns : {1u, 7u, 640u, 5000u}) {
        const auto points = decimate(history, Meter::Current, at(0), at(10'000 * 350), columns);
        EXPECT_LE(points.size(), 2 * columns) << columns;
        EXPECT_TRUE(points.front().starts_run);
    }
}

// A view redrawn after every loop, as the trend window does, draws what a
// walk over the whole view draws: after appends, with gaps, missing values
// and samples beyond the view, after the view moved, and after the history
// was cleared and filled again.
TEST(Thinning, GivesWhatAWholeWalkGivesWhateverHappenedBetween) {
    History history(2'000);
    Thinning thinning;
    MeterSet meters;
    meters.set(engine::index_of(Meter::Phase));
    meters.set(engine::index_of(Meter::AcCurrent));
    long long t = 0;
    const auto grow = [&](int loops) {
        for (int i = 0; i < loops; ++i) {
            // The quotient t / 350 makes the pattern the same in every run: the first step from 0
            // is 5,000 ms, which gives 14, then steps of 350 follow until it reaches 97 and the
            // next long step comes.
            t += (t / 350) % 97 == 0 ? 5'000 : 350;  // now and then a gap
            Sample s{.time = at(t)};
            if ((t / 350) % 13 != 0) {  // now and then unanswered
                s.values[engine::index_of(Meter::Phase)] = static_cast<float>((t * 31) % 997);
                s.values[engine::index_of(Meter::AcCurrent)] = static_cast<float>((t * 7) % 503);
            }
            history.append(s);
        }
    };
    // Compares every meter, so one left out of the set must also come out alike both ways. A
    // failed ASSERT leaves only this lambda, and the steps after it still run.
    const auto same = [&](long long t0, long long t1, std::size_t columns) {
        const Lines& thinned = thinning.lines(history, meters, at(t0), at(t1), columns);
        const Lines whole = decimate(history, meters, at(t0), at(t1), columns);
        for (std::size_t m = 0; m < engine::kMeterCount; ++m) {
            ASSERT_EQ(thinned[m], whole[m]) << "meter " << m << " at " << t;
        }
    };
    // Markers come before the first loop's sample.
    history.append(Marker{at(0), Marker::Kind::Start, "start"});
    same(0, 300'000, 320);
    same(0, 300'000, 320);
    grow(10);
    for (int step = 0; step < 200; ++step) {
        // A fixed range that the history grows into and past.
        same(0, 300'000, 320);
        grow(3);
    }
    // From here the column count, the range and the set of meters change in turn, and nothing
    // drawn for an earlier view may remain in the result.
    same(0, 300'000, 500);
    same(t - 60'000, t, 320);
    grow(5);
    same(t - 60'000, t, 320);
    meters.reset(engine::index_of(Meter::AcCurrent));
    same(0, t, 320);
    // Clearing does not reset t, so the samples that follow carry on in time from the old ones.
    history.clear();
    same(0, t, 320);
    grow(50);
    same(0, t + 1'000, 320);
    grow(2'500);  // the bound is passed: the oldest samples go
    same(t - 600'000, t + 1'000, 320);
    // A full history drops one sample for the one it takes: its size stays at 2,000 while the
    // index of each remaining sample moves down by one.
    grow(1);
    same(t - 600'000, t + 1'000, 320);
}

TEST(DecimateMarkers, OnePerColumnOfTheKindCountingTheRest) {
    History history;
    const std::vector<std::pair<long long, Marker::Kind>> markers{
        {0, Marker::Kind::SettingWritten},
        {10, Marker::Kind::Start},
        {20, Marker::Kind::SettingWritten},
        {60, Marker::Kind::SettingWritten},
        {200, Marker::Kind::SettingWritten}};
    for (const auto& [ms, kind] : markers) {
        history.append(Marker{at(ms), kind, "m"});
    }
    // Each point holds the time and index of the column's first marker of the kind, and how many
    // of that kind the column has. The index counts markers of all kinds, so the one at 60 has
    // index 3; the one at 200 lies beyond the range.
    const std::vector<MarkerPoint> expected{{at(0), 0, 2}, {at(60), 3, 1}};
    EXPECT_EQ(decimate_markers(history, Marker::Kind::SettingWritten, at(0), at(99), 2), expected);
    EXPECT_EQ(decimate_markers(history, Marker::Kind::Start, at(0), at(99), 2),
              (std::vector<MarkerPoint>{{at(10), 1, 1}}));
    EXPECT_TRUE(decimate_markers(history, Marker::Kind::Stop, at(0), at(99), 2).empty());
    EXPECT_TRUE(decimate_markers(history, Marker::Kind::SettingWritten, at(0), at(99), 0).empty());
}

}  // namespace
}  // namespace openframe::trend
