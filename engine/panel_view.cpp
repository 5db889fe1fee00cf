/*
 * Carries readings and events into the plain values of a PanelView, which is opened once and then
 * changed in place. A reading goes by its pass to the first-pass or the loop function, and a
 * setting or readout it did not recognise keeps what it showed before. Events decide what can be
 * pressed, what is stale and which boxes wait. After a disconnect a slider stays disabled until a
 * first pass has read its setting.
 */
#include "engine/panel_view.h"

#include <algorithm>

namespace openframe::engine {

namespace {

// The bar stops at the end of its range while the text is passed in separately: a phase of 1200
// puts the bar at 1000.
void show_meter(PanelView& view, Meter m, std::int32_t value, std::string text) {
    MeterView& meter = view.meter(m);
    meter.bar = std::clamp(value, 0, info(m).maximum);
    meter.text = std::move(text);
}

// Only the boxes change; the sliders keep their positions and stay usable if they were.
void show_waiting(PanelView& view) {
    view.setting_texts.fill(kWaitingText);
}

void show_first_pass(PanelView& view, const Reading& reading) {
    view.version = reading.has(Field::Version) ? reading.version : kUnknownVersionText;
    for (const Setting s : kAllSettings) {
        // A missed setting keeps its slider and box as they were, so one still waiting goes on
        // waiting.
        if (!reading.has(s)) {
            continue;
        }
        const std::int32_t value = reading.settings[index_of(s)];
        view.sliders[index_of(s)] = value;
        view.sliders_enabled[index_of(s)] = true;
        view.setting_texts[index_of(s)] = setting_text(s, value);
    }
}

void show_loop(PanelView& view, const Reading& reading) {
    if (reading.recognised.any()) {
        view.readouts_stale = false;  // the board answers: what shows is its present state
    }
    if (reading.has(Field::Potentiometer)) {
        show_meter(view, Meter::Potentiometer, reading.potentiometer,
                   plain_text(reading.potentiometer));
        // Takes the clamped bar that show_meter has just set, so it must come after it: 79 gives
        // the low colour, 80 gives red.
        view.potentiometer_colour = potentiometer_colour(view.meter(Meter::Potentiometer).bar);
    }
    if (reading.has(Field::Measurements)) {
        const Measurements& m = reading.measurements;
        show_meter(view, Meter::Phase, m.phase, plain_text(m.phase));
        show_meter(view, Meter::Current, m.current, plain_text(m.current));
        show_meter(view, Meter::Tracking, m.tracking, tracking_text(m.tracking));
        // Only the reply's form says whether the board has an AC current at
        // all; a reply of neither form leaves the row as it was.
        if (m.form == MeasureForm::Long) {
            show_meter(view, Meter::AcCurrent, m.ac_current, plain_text(m.ac_current));
            view.ac_current_shown = true;
        } else if (m.form == MeasureForm::Short) {
            view.ac_current_shown = false;
        }
    }
    if (reading.has(Field::Status)) {
        // A code that status_view has no entry for leaves the last text and fill standing.
        if (const auto status = status_view(reading.status)) {
            view.status = status->text;
            view.status_fill = status->fill;
        }
    }
}

}  // namespace

PanelView opening_view() {
    PanelView view;
    for (const Setting s : kAllSettings) {
        // Only the position is set; sliders_enabled stays false until a first pass reads the
        // setting.
        view.sliders[index_of(s)] = info(s).start_value;
    }
    show_waiting(view);
    for (std::size_t i = 0; i < kMeterCount; ++i) {
        view.meters[i].text = kMeters[i].opening_text;
    }
    view.version = "Esr";
    view.status = kUnknownStatusText;
    return view;
}

void show(PanelView& view, const Reading& reading) {
    if (reading.pass == Reading::Pass::First) {
        show_first_pass(view, reading);
    } else {
        show_loop(view, reading);
    }
}

void show(PanelView& view, const Event& event) {
    switch (event.kind) {
        case Event::Kind::Connected:
            // The readouts stay grey until the board answers on this line.
            view.port_busy_shown = false;
            view.actions_enabled = true;
            break;
        case Event::Kind::Disconnected:
            view.port_busy_shown = true;
            view.actions_enabled = false;
            view.sliders_enabled.fill(false);
            view.readouts_stale = true;
            break;
        case Event::Kind::ReadStarted:
            show_waiting(view);
            break;
        case Event::Kind::SettingChanged:
            // Shown as soon as the setting moves, ahead of its write; the cycle has already
            // clamped the value to the setting's range.
            view.sliders[index_of(event.setting)] = event.value;
            view.setting_texts[index_of(event.setting)] = setting_text(event.setting, event.value);
            break;
        // Writes, actions and failures change nothing here: a written move was shown when it was
        // made.
        default:
            break;
    }
}

}  // namespace openframe::engine
