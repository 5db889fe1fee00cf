/*
 * Turns engine readings and events into the samples and markers of a History. on_reading() and
 * on_event() pick what is worth keeping, stamp it with the feed's clock at the moment of the call,
 * and append it; anything else is dropped without a trace.
 */
#include "trend/feed.h"

#include <string>

#include "engine/event_text.h"
#include "engine/meter_value.h"
#include "engine/meters.h"
#include "engine/settings.h"

namespace openframe::trend {

namespace {

using engine::Event;
using engine::Meter;

void put(Sample& sample, Meter m, std::int32_t value) {
    // A float holds whole numbers exactly up to 16777216; larger ones may be rounded.
    sample.values[engine::index_of(m)] = static_cast<float>(value);
}

Marker::Kind kind_of(engine::Action action) {
    switch (action) {
        case engine::Action::Start:
            return Marker::Kind::Start;
        case engine::Action::Stop:
            return Marker::Kind::Stop;
        case engine::Action::Write:
            // Leaves the switch for the shared return below; with no default, a compiler can warn
            // about an action added later.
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
    for (std::size_t i = 0; i < engine::kMeterCount; ++i) {
        const auto meter = static_cast<Meter>(i);
        // A meter with no shown value is left as Sample initialises it, so a reading of 0 stays
        // distinct from none.
        if (const auto value = engine::shown_value(reading, meter)) {
            put(sample, meter, *value);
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
            // The dereference needs event_text() to give a text for every kind that gets a marker
            // here.
            history_.append(Marker{clock_(), kind_of(event.action), *engine::event_text(event)});
            break;
        case Event::Kind::SettingWritten:
            history_.append(
                Marker{clock_(), Marker::Kind::SettingWritten, *engine::event_text(event)});
            break;
        case Event::Kind::ReadFailed:
            history_.append(Marker{clock_(), Marker::Kind::ReadError, *engine::event_text(event)});
            break;
        case Event::Kind::Connected:
            // A first connection leaves no marker, only a reconnect does.
            if (event.reconnect) {
                history_.append(
                    Marker{clock_(), Marker::Kind::Reconnect, *engine::event_text(event)});
            }
            break;
        default:
            break;
    }
}

}  // namespace openframe::trend
