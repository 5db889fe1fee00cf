// What the panel shows, as plain values: every text, bar position, colour and
// visibility that readings and events change. The window draws it; tests
// read it. Pure functions, no toolkit.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/meters.h"
#include "engine/reading.h"
#include "engine/settings.h"

namespace openframe::engine {

struct MeterView {
    int bar = 0;  // clamped into the bar's range
    std::string text;
    friend bool operator==(const MeterView&, const MeterView&) = default;
};

struct PanelView {
    std::array<std::int32_t, kSettingCount> sliders{};
    // A slider takes the operator's hand only once the board's value for it
    // has been read on this connection: a slider at its start position would
    // otherwise let one click send a value nobody saw as the board's.
    std::array<bool, kSettingCount> sliders_enabled{};
    std::array<std::string, kSettingCount> setting_texts;
    std::array<MeterView, kMeterCount> meters;
    Rgb potentiometer_colour = kRed;
    bool ac_current_shown = true;
    std::string version;
    std::string status;
    Rgb status_fill = kRed;
    bool port_busy_shown = true;
    // Start, Stop and Write need an open port.
    bool actions_enabled = false;
    // The readouts are the board's last answer, not its present state: the
    // port is closed, or the board stopped answering (see AnswerWatch). They
    // are shown greyed out until the next recognised reply.
    bool readouts_stale = false;

    MeterView& meter(Meter m) { return meters[index_of(m)]; }
    const MeterView& meter(Meter m) const { return meters[index_of(m)]; }
    friend bool operator==(const PanelView&, const PanelView&) = default;
};

// The panel as it opens: sliders at their start positions, "waiting......."
// in the setting boxes, the measurement boxes named, status unknown.
PanelView opening_view();

// The panel after a pass: the first pass puts the settings it recognised on
// their sliders and boxes and shows the version ("Unknown" when not
// recognised); a loop shows what it recognised and leaves the rest.
void show(PanelView& view, const Reading& reading);

// The panel after an event: the port busy label and what can be pressed,
// "waiting......." on Read, a moved setting's box.
void show(PanelView& view, const Event& event);

}  // namespace openframe::engine
