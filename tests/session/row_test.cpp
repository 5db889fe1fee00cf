/*
 * Checks how times, events and readings become text, in memory and without a file. Timestamps and
 * event texts are compared one by one. For format_row, a table starts from a reading full of stale
 * values, marks some fields as recognised, may change a value, and compares the cells after the
 * two time columns as one joined line.
 */
#include "session/row.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "engine/event_text.h"

namespace {

using namespace std::chrono_literals;
namespace engine = openframe::engine;
namespace session = openframe::session;
using engine::Event;
using engine::Field;
using engine::Reading;
using Kind = engine::Event::Kind;

// Builds a time from a calendar day and an offset, so that the expected text can be read off the
// arguments.
session::TimePoint at(std::chrono::sys_days day, std::chrono::milliseconds since_midnight) {
    return session::TimePoint{day} + since_midnight;
}

TEST(Timestamp, WritesUtcTimes) {
    using std::chrono::December;
    using std::chrono::February;
    using std::chrono::January;
    const session::TimePoint t = at(2026y / December / 16, 41min + 2s + 123ms);
    EXPECT_EQ(session::utc_millis_text(t), "2026-12-16T00:41:02.123Z");
    EXPECT_EQ(session::utc_seconds_text(t), "2026-12-16T00:41:02Z");
    // Digits below a millisecond are cut, not rounded: 123.999 ms stays .123.
    EXPECT_EQ(session::utc_millis_text(t + 999us), "2026-12-16T00:41:02.123Z");
    EXPECT_EQ(session::utc_millis_text(at(2028y / February / 29, 23h + 59min + 59s + 999ms)),
              "2028-02-29T23:59:59.999Z");
    EXPECT_EQ(session::utc_millis_text(session::TimePoint{}), "1970-01-01T00:00:00.000Z");
    // Half a second before the epoch is a negative count, so the second has to be rounded down and
    // not towards zero. Otherwise -0.5 s would land in 1970.
    EXPECT_EQ(session::utc_millis_text(at(1969y / December / 31, 23h + 59min + 59s + 500ms)),
              "1969-12-31T23:59:59.500Z");
    EXPECT_EQ(session::utc_seconds_text(at(2030y / January / 1, 0ms)), "2030-01-01T00:00:00Z");
}

TEST(EventText, NamesEachEventOfInterest) {
    struct Case {
        Event event;
        // Empty for an event that has no text, as SettingChanged: a setting is named once it has
        // been written, not when it is changed.
        std::optional<std::string> text;
    };
    const auto event = [](Kind kind) { return Event{.kind = kind}; };
    // The letter after "set" is the setting's column name, f for Freq and r for TrackRange, and a
    // negative value keeps its sign.
    const Case cases[] = {
        {event(Kind::Connected), "connected"},
        {Event{.kind = Kind::Connected, .reconnect = true}, "reconnected"},
        {event(Kind::Disconnected), "disconnected"},
        {event(Kind::ReadStarted), "read started"},
        {Event{.kind = Kind::SettingChanged, .setting = engine::Setting::Power, .value = 70},
         std::nullopt},
        {Event{.kind = Kind::SettingWritten, .setting = engine::Setting::Freq, .value = 128},
         "set f=128"},
        {Event{.kind = Kind::SettingWritten, .setting = engine::Setting::TrackRange, .value = -3},
         "set r=-3"},
        {Event{.kind = Kind::ActionSent, .action = engine::Action::Start}, "start"},
        {Event{.kind = Kind::ActionSent, .action = engine::Action::Stop}, "stop"},
        {Event{.kind = Kind::ActionSent, .action = engine::Action::Write}, "write"},
        {Event{.kind = Kind::ReadFailed, .error = "Port gone"}, "read error: Port gone"},
        {Event{.kind = Kind::WriteFailed, .error = "Timed out"}, "write failed: Timed out"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(engine::event_text(c.event), c.text) << "kind " << static_cast<int>(c.event.kind);
    }
}

// Only the columns a pass recognised carry values; the rest of the struct is
// filled with stale values that must not show.
TEST(ReadingRow, FillsWhatThePassRecognised) {
    // Every value is set but no field is marked yet, so a value that shows without its mark gives
    // itself away in the line.
    Reading stale;
    stale.version = "SR1.2";
    stale.settings = {10, 20, 30, 40, 50, 6, 7};
    stale.potentiometer = 99;
    stale.measurements = {.phase = 1,
                          .current = 2,
                          .tracking = 3,
                          .form = engine::MeasureForm::Long,
                          .ac_current = 4};
    stale.status = '1';

    struct Case {
        const char* name;
        Reading::Pass pass;
        std::initializer_list<Field> fields;
        // A change made after the marks, or null for none.
        void (*edit)(Reading&);
        // Sixteen cells, so fifteen commas even when all are empty.
        std::string line;  // columns f.. event, the times left out
    };
    // A mark counts in its own pass alone: loop fields marked in a first pass stay empty, and
    // settings in a loop do too. Frequencies 256 and -1 keep their number while the kHz cell is
    // empty. Tracking 3 shows as 3 - 30 = -27. The reply "#02?123456" gives 123 and 456 and ends
    // there, so tracking is empty. Status '9' shows its code without a text, and a NUL shows as
    // \0.
    const Case cases[] = {
        {"first pass, nothing recognised", Reading::Pass::First, {}, nullptr, ",,,,,,,,,,,,,,,"},
        {"first pass, loop fields are not its own",
         Reading::Pass::First,
         {Field::Version, Field::Frequency, Field::Potentiometer, Field::Measurements,
          Field::Status},
         nullptr,
         "10,19.281,,,,,,,,,,,,,,"},
        {"frequency outside the table",
         Reading::Pass::First,
         {Field::Frequency, Field::Power},
         [](Reading& r) { r.settings[0] = 256; },
         "256,,20,,,,,,,,,,,,,"},
        {"negative frequency",
         Reading::Pass::First,
         {Field::Frequency},
         [](Reading& r) { r.settings[0] = -1; },
         "-1,,,,,,,,,,,,,,,"},
        {"loop, settings are not its own",
         Reading::Pass::Loop,
         {Field::Frequency, Field::Power, Field::Potentiometer},
         nullptr,
         ",,,,,,,,99,,,,,,,"},
        {"loop, short form has no AC current",
         Reading::Pass::Loop,
         {Field::Measurements},
         [](Reading& r) { r.measurements.form = engine::MeasureForm::Short; },
         ",,,,,,,,,1,2,-27,,,,"},
        {"loop, neither form",
         Reading::Pass::Loop,
         {Field::Measurements},
         [](Reading& r) { r.measurements.form = engine::MeasureForm::Neither; },
         ",,,,,,,,,1,2,-27,,,,"},
        {"loop, a reply cut after the current: tracking empty, not -30",
         Reading::Pass::Loop,
         {Field::Measurements},
         [](Reading& r) { r.measurements = engine::read_measurements("#02?123456"); },
         ",,,,,,,,,123,456,,,,,"},
        {"loop, unknown status code",
         Reading::Pass::Loop,
         {Field::Status},
         [](Reading& r) { r.status = '9'; },
         ",,,,,,,,,,,,,9,,"},
        {"loop, unreadable status code",
         Reading::Pass::Loop,
         {Field::Status},
         [](Reading& r) { r.status = '\0'; },
         ",,,,,,,,,,,,,\\0,,"},
        {"loop, overcurrent",
         Reading::Pass::Loop,
         {Field::Status},
         [](Reading& r) { r.status = '4'; },
         ",,,,,,,,,,,,,4,Status - Overcurrent,"},
    };
    // The row's time is 1.5 s after the start, which gives 1.500 in the seconds column.
    const session::Stamp stamp{.at = session::TimePoint{} + 1500ms, .start = session::TimePoint{}};
    for (const Case& c : cases) {
        // A new copy for each case, so that marks and edits do not carry over to the next.
        Reading r = stale;
        r.pass = c.pass;
        for (const Field f : c.fields) {
            r.mark(f);
        }
        if (c.edit != nullptr) {
            c.edit(r);
        }
        const session::Row row = session::format_row(r, stamp);
        // Stops the test on a wrong size, because the next lines index the row directly.
        ASSERT_EQ(row.size(), session::kColumnCount) << c.name;
        EXPECT_EQ(row[0], "1970-01-01T00:00:01.500Z") << c.name;
        EXPECT_EQ(row[1], "1.500") << c.name;
        std::string line;
        // Starts after the two time cells, which have been checked above.
        for (std::size_t i = 2; i < row.size(); ++i) {
            line += row[i] + (i + 1 < row.size() ? "," : "");
        }
        EXPECT_EQ(line, c.line) << c.name;
    }
}

}  // namespace
