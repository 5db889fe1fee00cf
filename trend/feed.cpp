#include "trend/feed.h"

#include <string>

#include "engine/event_text.h"
#include "engine/meters.h"
#include "engine/settings.h"

namespace openframe::trend {

namespace {

using engine::Event;
using engine::Meter;

void put(Sample& sample, Meter m, std::int32_t value) {
    sample.values[engine::index_of(m)] = static_cast<float>(value);
}

Marker::Kind kind_of(engine::Action action) {
    switch (action) {
        case engine::Action::Start:
            return Marker::Kind::Start;
        case engine::Action::Stop:
            return Marker::Kind::Stop;
        case engine::Action::Write:
            break;
    }
    return Marker::Kind::Write;
}

}  // namespace

Time wall_clock_now() {
    return std::chrono::time_point_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now());
}

TrendFeed::TrendFeed(History& history, Clock clock) : history_(history), clock_(std::move(clock)) {}

Sample TrendFeed::sample_of(const engine::Reading& reading, Time time) {
    Sample sample{.time = time};
    if (reading.has(engine::Field::Potentiometer)) {
        put(sample, Meter::Potentiometer, reading.potentiometer);
    }
    if (reading.has(engine::Field::Measurements)) {
        const engine::Measurements& m = reading.measurements;
        // A field the reply did not carry is a gap, not a 0.
        if (m.phase_arrived) {
            put(sample, Meter::Phase, m.phase);
        }
        if (m.current_arrived) {
            put(sample, Meter::Current, m.current);
        }
        // As the panel shows it.
        if (m.tracking_arrived) {
            put(sample, Meter::Tracking, engine::shown_tracking(m.tracking));
        }
        // The short form has no AC current to show.
        if (m.form == engine::MeasureForm::Long) {
            put(sample, Meter::AcCurrent, m.ac_current);
        }
    }
    return sample;
}

void TrendFeed::on_reading(const engine::Reading& reading) {
    if (reading.pass == engine::Reading::Pass::Loop) {
        history_.append(sample_of(reading, clock_()));
    }
}

void TrendFeed::on_event(const engine::Event& event) {
    switch (event.kind) {
        case Event::Kind::ActionSent:
            history_.append(Marker{clock_(), kind_of(event.action), *engine::event_text(event)});
            break;
        case Event::Kind::SettingWritten:
            history_.append(
                Marker{clock_(), Marker::Kind::SettingWritten, *engine::event_text(event)});
            break;
        case Event::Kind::ReadFailed:
            history_.append(Marker{clock_(), Marker::Kind::ReadError, *engine::event_text(event)});
            break;
        default:
            break;
    }
}

}  // namespace openframe::trend
