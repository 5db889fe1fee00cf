/*
 * Hands readings and events to a TrendFeed and looks at what arrives in the History behind it. A
 * loop's reading becomes one sample holding only the values the loop recognised, a first pass
 * becomes nothing, and some events become markers with a kind and a text. The tests that check
 * times give the feed a clock of their own, so the stamps can be compared exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "trend/feed.h"

namespace openframe::trend {
namespace {

using engine::Event;
using engine::Field;
using engine::Meter;
using engine::Reading;

Time at(long long ms) {
    return Time{std::chrono::milliseconds{ms}};
}

// Fills in every value whatever the fields say; only the marks tell which were recognised. A feed
// that ignored the marks would therefore show 42 or 500 where a case expects a missing value.
Reading loop_with(std::initializer_list<Field> fields, engine::MeasureForm form) {
    Reading r;
    r.pass = Reading::Pass::Loop;
    r.potentiometer = 42;
    r.measurements = {
        .phase = 500, .current = 300, .tracking = 45, .form = form, .ac_current = 250};
    for (const Field f : fields) {
        r.mark(f);
    }
    return r;
}

constexpr float kNone = kMissing;

struct SampleCase {
    const char* name;
    Reading reading;
    // Potentiometer, phase, current, tracking, AC current; NaN: missing.
    std::array<float, 5> expected;
};

// The samples hold tracking less 30, so the raw 45 is expected as 15. The AC current counts only
// in the long form, although the reading carries 250 in each form.
TEST(TrendFeed, OneSamplePerLoopWithOnlyWhatTheLoopRecognised) {
    using engine::MeasureForm;
    const std::vector<SampleCase> cases{
        {"long form",
         loop_with({Field::Potentiometer, Field::Measurements}, MeasureForm::Long),
         {42, 500, 300, 15, 250}},
        {"short form",
         loop_with({Field::Potentiometer, Field::Measurements}, MeasureForm::Short),
         {42, 500, 300, 15, kNone}},
        {"neither form",
         loop_with({Field::Measurements}, MeasureForm::Neither),
         {kNone, 500, 300, 15, kNone}},
        {"potentiometer only",
         loop_with({Field::Potentiometer, Field::Status}, MeasureForm::Long),
         {42, kNone, kNone, kNone, kNone}},
        {"nothing", loop_with({}, MeasureForm::Long), {kNone, kNone, kNone, kNone, kNone}},
        {"a reply cut after the current: tracking is a gap, not -30",
         [] {
             // Replaces the whole set of measurements with what the parser makes of a short reply:
             // 123 and 456 are there, but no digits are left for tracking. Taking that as a raw 0
             // would draw -30, so the sample must have no value instead.
             Reading r = loop_with({Field::Measurements}, MeasureForm::Neither);
             r.measurements = engine::read_measurements("#02?123456");
             return r;
         }(),
         {kNone, 123, 456, kNone, kNone}},
    };
    for (const SampleCase& c : cases) {
        SCOPED_TRACE(c.name);
        History history;
        TrendFeed feed(history, [] { return at(7000); });
        feed.on_reading(c.reading);
        ASSERT_EQ(history.size(), 1u);
        const Sample& s = history.sample(0);
        EXPECT_EQ(s.time, at(7000));
        const std::array<Meter, 5> order{Meter::Potentiometer, Meter::Phase, Meter::Current,
                                         Meter::Tracking, Meter::AcCurrent};
        for (std::size_t i = 0; i < order.size(); ++i) {
            // NaN compares unequal even to itself, so a missing value has to be asked for with
            // has() and not compared.
            if (std::isnan(c.expected[i])) {
                EXPECT_FALSE(s.has(order[i])) << i;
            } else {
                EXPECT_EQ(s.value(order[i]), c.expected[i]) << i;
            }
        }
    }
}

// Even with a field marked as recognised, a first pass must leave the history empty.
TEST(TrendFeed, TheFirstPassAddsNoSample) {
    History history;
    TrendFeed feed(history);
    Reading first;
    first.pass = Reading::Pass::First;
    first.mark(Field::Version);
    feed.on_reading(first);
    EXPECT_EQ(history.size(), 0u);
}

struct MarkerCase {
    Event event;
    // Empty when the event must leave no marker; text then serves only as the trace label.
    std::optional<Marker::Kind> kind;
    std::string text;
};

TEST(TrendFeed, MarkersForActionsWrittenSettingsAndReadErrors) {
    using K = Event::Kind;
    using engine::Action;
    // A setting gives a marker when it is written to the board, not when it is merely changed:
    // SettingWritten becomes "set f=128", SettingChanged nothing.
    const std::vector<MarkerCase> cases{
        {{.kind = K::ActionSent, .action = Action::Start}, Marker::Kind::Start, "start"},
        {{.kind = K::ActionSent, .action = Action::Stop}, Marker::Kind::Stop, "stop"},
        {{.kind = K::ActionSent, .action = Action::Write}, Marker::Kind::Write, "write"},
        {{.kind = K::SettingWritten,
          .setting = engine::Setting::Freq,
          .value = 128,
          .frame = "#04f128\r"},
         Marker::Kind::SettingWritten,
         "set f=128"},
        {{.kind = K::ReadFailed, .error = "timeout"},
         Marker::Kind::ReadError,
         "read error: timeout"},
        {{.kind = K::Connected}, std::nullopt, ""},
        {{.kind = K::SettingChanged, .setting = engine::Setting::Power, .value = 60},
         std::nullopt,
         ""},
        {{.kind = K::ReadStarted}, std::nullopt, ""},
    };
    // Moves on by 100 for each case, so every marker has a time of its own to match. Each feed
    // lives for one case, which is why its clock can capture now by value.
    long long now = 0;
    for (const MarkerCase& c : cases) {
        SCOPED_TRACE(c.text);
        History history;
        now += 100;
        TrendFeed feed(history, [now] { return at(now); });
        feed.on_event(c.event);
        // Has to come before the checks below, which dereference kind and read marker 0.
        if (!c.kind) {
            EXPECT_EQ(history.marker_count(), 0u);
            continue;
        }
        ASSERT_EQ(history.marker_count(), 1u);
        EXPECT_EQ(history.marker(0).kind, *c.kind);
        EXPECT_EQ(history.marker(0).text, c.text);
        EXPECT_EQ(history.marker(0).time, at(now));
    }
}

// Only a connection the connection calls a reconnect is marked: a Connect
// after a deliberate Disconnect is not.
TEST(TrendFeed, AReconnectMarksTheLineComingBack) {
    using K = Event::Kind;
    History history;
    long long now = 0;
    // Captures now by reference, because this one feed has to see the time move between events.
    TrendFeed feed(history, [&now] { return at(now); });
    const std::vector<Event> events{{.kind = K::Connected},
                                    {.kind = K::ReadStarted},
                                    {.kind = K::Disconnected},
                                    {.kind = K::Connected, .reconnect = true},
                                    {.kind = K::Disconnected, .deliberate = true},
                                    {.kind = K::Connected},
                                    {.kind = K::Disconnected},
                                    {.kind = K::ReadStarted},
                                    {.kind = K::Connected, .reconnect = true}};
    for (const Event& event : events) {
        now += 100;
        feed.on_event(event);
    }
    ASSERT_EQ(history.marker_count(), 2u);
    for (std::size_t i = 0; i < history.marker_count(); ++i) {
        EXPECT_EQ(history.marker(i).kind, Marker::Kind::Reconnect);
        EXPECT_EQ(history.marker(i).text, "reconnected");
    }
    // Time goes up by 100 before each event, so the fourth and the ninth, the two with reconnect
    // set, are stamped 400 and 900. The plain connections at 100 and 600 leave nothing.
    EXPECT_EQ(history.marker(0).time, at(400));
    EXPECT_EQ(history.marker(1).time, at(900));
}

}  // namespace
}  // namespace openframe::trend
