/*
 * Checks that a recorded session, loaded from its CSV file, gives the same trend as the live view
 * had. One test drives a recorder and a live feed side by side and compares the two histories
 * entry by entry. The others write long files directly, to see what load_recording keeps once a
 * run exceeds the bounds of a History and what it still reports about the whole run.
 */
#include "trend/replay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "session/csv.h"
#include "session/recorder.h"
#include "session/row.h"
#include "session/timestamp.h"
#include "tests/session/temp_dir.h"
#include "trend/feed.h"

namespace openframe::trend {
namespace {

using namespace std::chrono_literals;
using engine::Event;
using engine::Field;
using engine::Reading;
using session::testing::TempDir;
using session::testing::write_text;
using K = Event::Kind;

// The odd milliseconds are there to be kept: a stamp cut to whole seconds on its way through the
// file would no longer match.
const Time kT0{std::chrono::sys_days{std::chrono::year{2026} / 12 / 16} + 41min + 2s + 123ms};

// Goes into the recording as a row of settings but adds no sample to the trend.
Reading first_pass() {
    Reading r;
    r.pass = Reading::Pass::First;
    r.settings = {128, 60, 50, 40, 7, 3, 10};
    for (const Field f : {Field::Frequency, Field::Power, Field::PwmPeriod, Field::PwmRatio}) {
        r.mark(f);
    }
    return r;
}

// Sets all values and marks only the given fields, so both the recorder and the feed have to go by
// the marks.
Reading loop(std::initializer_list<Field> fields, engine::MeasureForm form, std::int32_t current) {
    Reading r;
    r.pass = Reading::Pass::Loop;
    r.potentiometer = 42;
    r.measurements = {
        .phase = 512, .current = current, .tracking = 35, .form = form, .ac_current = 777};
    r.status = '1';
    for (const Field f : fields) {
        r.mark(f);
    }
    return r;
}

// A session as the panel goes through it: whatever happens goes both to the
// recorder and to the live trend, and an alarm as the alarm display puts it.
struct Session {
    Time now = kT0;
    session::Recorder recorder;
    History live;
    TrendFeed feed{live, [this] { return now; }};

    explicit Session(const std::filesystem::path& file)
        : recorder(file, session::Overwrite::No, [this] { return session::TimePoint{now}; }) {}

    void reading(const Reading& r) {
        // The clock moves once, before either side is told, so the recorded row and the live entry
        // get the same stamp and no two steps share one.
        now += 350ms;
        recorder.on_reading(r);
        feed.on_reading(r);
    }
    void event(const Event& e) {
        now += 350ms;
        recorder.on_event(e);
        feed.on_event(e);
    }
    void alarm(const std::string& text) {
        now += 350ms;
        recorder.note(text);
        // Alarms do not pass through the feed. The recorder gets just the text, from which the
        // replay has to work out that it was an alarm.
        live.append(Marker{now, Marker::Kind::Alarm, text});
    }
};

// Compares exactly, with no tolerance. The sizes come first because the loops index both
// histories; a failed ASSERT returns from here, not from the calling test.
void expect_same(const History& replayed, const History& live) {
    ASSERT_EQ(replayed.size(), live.size());
    for (std::size_t i = 0; i < live.size(); ++i) {
        SCOPED_TRACE("sample " + std::to_string(i));
        EXPECT_EQ(replayed.sample(i).time, live.sample(i).time);
        for (std::size_t m = 0; m < engine::kMeterCount; ++m) {
            const float want = live.sample(i).values[m];
            const float got = replayed.sample(i).values[m];
            // A missing value is NaN and equals nothing, so it has to be matched by kind before
            // the values are compared.
            EXPECT_TRUE(std::isnan(want) ? std::isnan(got) : got == want) << m << ": " << got;
        }
    }
    ASSERT_EQ(replayed.marker_count(), live.marker_count());
    for (std::size_t i = 0; i < live.marker_count(); ++i) {
        SCOPED_TRACE("marker " + std::to_string(i));
        EXPECT_EQ(replayed.marker(i).time, live.marker(i).time);
        EXPECT_EQ(replayed.marker(i).kind, live.marker(i).kind);
        EXPECT_EQ(replayed.marker(i).text, live.marker(i).text);
    }
}

// A recording read back gives the trend the live view drew while it was made.
TEST(Replay, ARecordingReplaysAsTheLiveTrendWas) {
    using engine::MeasureForm;
    const TempDir dir;
    const auto file = dir / "session.csv";
    Session s(file);
    s.event({.kind = K::Connected});
    s.reading(first_pass());
    s.event({.kind = K::SettingChanged, .setting = engine::Setting::Freq, .value = 128});
    s.event({.kind = K::SettingWritten, .setting = engine::Setting::Freq, .value = 128});
    s.event({.kind = K::ActionSent, .action = engine::Action::Start});
    // The clock still stands at the start event just sent. The second start further down must not
    // replace it as first_start.
    const Time started = s.now;
    s.reading(
        loop({Field::Potentiometer, Field::Measurements, Field::Status}, MeasureForm::Long, 300));
    // No potentiometer, and the short form has no AC current.
    s.reading(loop({Field::Measurements, Field::Status}, MeasureForm::Short, 310));
    // The comma and the quotes in the error text have to survive the quoting in the CSV file.
    s.event({.kind = K::ReadFailed, .error = "No reply, \"?\" timed out"});
    s.event({.kind = K::Disconnected});
    s.event({.kind = K::Connected, .reconnect = true});
    s.event({.kind = K::ReadStarted});
    s.alarm("alarm current>650");
    // A loop that recognised nothing still counts as a sample, with every value missing.
    s.reading(loop({}, MeasureForm::Long, 0));
    s.alarm("alarm cleared current>650");
    s.event({.kind = K::ActionSent, .action = engine::Action::Stop});
    s.event({.kind = K::ActionSent, .action = engine::Action::Write});
    s.event({.kind = K::WriteFailed, .error = "port gone"});
    s.event({.kind = K::ActionSent, .action = engine::Action::Start});
    s.reading(loop({Field::Potentiometer, Field::Measurements}, MeasureForm::Long, 320));
    ASSERT_FALSE(s.recorder.failed()) << s.recorder.error();

    const Replay replay = load_recording(file);
    EXPECT_EQ(replay.rows, s.recorder.rows());
    EXPECT_FALSE(replay.incomplete_line);
    EXPECT_EQ(replay.first_start, started);
    expect_same(replay.history, s.live);

    using MK = Marker::Kind;
    // Spelled out by hand because the comparison above would also pass if live and replayed
    // markers were wrong in the same way. Connections without the reconnect flag, the changed
    // setting and the failed write leave no marker.
    const std::vector<std::pair<MK, std::string>> markers{
        {MK::SettingWritten, "set f=128"},
        {MK::Start, "start"},
        {MK::ReadError, "read error: No reply, \"?\" timed out"},
        {MK::Reconnect, "reconnected"},
        {MK::Alarm, "alarm current>650"},
        {MK::Alarm, "alarm cleared current>650"},
        {MK::Stop, "stop"},
        {MK::Write, "write"},
        {MK::Start, "start"},
    };
    ASSERT_EQ(replay.history.marker_count(), markers.size());
    for (std::size_t i = 0; i < markers.size(); ++i) {
        EXPECT_EQ(replay.history.marker(i).kind, markers[i].first) << i;
        EXPECT_EQ(replay.history.marker(i).text, markers[i].second) << i;
    }
    // Five readings went in, but the first pass gives no sample.
    ASSERT_EQ(replay.history.size(), 4u);
    EXPECT_EQ(replay.history.sample(0).value(engine::Meter::Tracking), 5.0f);
    EXPECT_FALSE(replay.history.sample(1).has(engine::Meter::Potentiometer));
    // The loop that recognised nothing stays a gap in every line.
    for (std::size_t m = 0; m < engine::kMeterCount; ++m) {
        EXPECT_FALSE(replay.history.sample(2).has(static_cast<engine::Meter>(m))) << m;
    }
}

// A long recording is held to the live view's bound, yet still knows when
// the generator was first started.
TEST(Replay, KeepsTheLiveBoundAndTheFirstStartBeyondIt) {
    const TempDir dir;
    const auto file = dir / "long.csv";
    std::string text = session::csv_line(session::header_row());
    const auto event = [&text](Time t, std::string what) {
        text += session::csv_line(
            session::event_row(std::move(what), {.at = session::TimePoint{t}, .start = kT0}));
    };
    event(kT0, "start");
    for (std::size_t i = 1; i <= History::kMarkerBound; ++i) {
        // Start and stop alternate, so the file holds one event more than the bound and many later
        // starts. The first start is the marker that drops out, and marker 0 is then the stop one
        // millisecond later.
        event(kT0 + std::chrono::milliseconds{i}, i % 2 == 0 ? "start" : "stop");
    }
    write_text(file, text);

    const Replay replay = load_recording(file);
    // The header line is not counted as a row.
    EXPECT_EQ(replay.rows, History::kMarkerBound + 1);
    EXPECT_EQ(replay.history.marker_count(), History::kMarkerBound);
    EXPECT_EQ(replay.history.marker(0).time, kT0 + 1ms);
    EXPECT_EQ(replay.first_start, kT0);
}

// A run longer than the bound: its end by default, or the part from a
// chosen time, and always the whole run's span and loops.
TEST(Replay, ALongRunShowsItsEndOrThePartChosen) {
    const TempDir dir;
    const auto file = dir / "long.csv";
    // Leaves 20,000 loops more than a History holds, so loading the file has to drop some at one
    // end or the other.
    constexpr std::size_t kLoops = History::kSampleBound + 20'000;
    const auto loop_time = [](std::size_t i) { return kT0 + std::chrono::milliseconds{350 * i}; };
    std::string text = session::csv_line(session::header_row());
    // Sets the room aside at once, which spares the string from being moved again and again as it
    // grows.
    text.reserve(kLoops * 72);
    for (std::size_t i = 0; i < kLoops; ++i) {
        text += session::utc_millis_text(session::TimePoint{loop_time(i)}) +
                ",0.000,,,,,,,,,42,512,300,5,777,1,Status - ON,\r\n";
    }
    write_text(file, text);

    const Replay end = load_recording(file);
    EXPECT_FALSE(end.whole());
    EXPECT_EQ(end.loops, kLoops);
    EXPECT_EQ(end.first_time, loop_time(0));
    EXPECT_EQ(end.last_time, loop_time(kLoops - 1));
    EXPECT_EQ(end.history.size(), History::kSampleBound);
    // By default the newest samples stay: the first 20,000 loops are dropped, and the one with
    // index 20,000 is the oldest left.
    EXPECT_EQ(end.history.earliest(), loop_time(20'000));

    // With a start time the history fills from there and stops at the bound instead of pushing its
    // oldest out. The last 15,000 loops then lie beyond the part shown, yet loops and last_time
    // still cover them.
    const Replay part = load_recording(file, {}, {}, {.from = loop_time(5'000)});
    EXPECT_EQ(part.loops, kLoops);
    EXPECT_EQ(part.last_time, loop_time(kLoops - 1));
    EXPECT_EQ(part.history.size(), History::kSampleBound);
    EXPECT_EQ(part.history.earliest(), loop_time(5'000));
    EXPECT_EQ(part.history.latest(), loop_time(5'000 + History::kSampleBound - 1));
}

}  // namespace
}  // namespace openframe::trend
