// What the panel shows, as plain values: every text, bar position, colour and
// visibility that readings and events change. The window draws it; tests
// read it. Pure functions, no toolkit.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/reading.h"
#include "engine/settings.h"

namespace openframe::engine {

enum class Meter : std::uint8_t { Phase, Current, Tracking, Potentiometer, AcCurrent };
inline constexpr std::size_t kMeterCount = 5;

struct MeterInfo {
    const char* caption;
    int maximum;                // the bar runs from 0 to here
    std::optional<Rgb> colour;  // none: the system's bar colour
    const char* opening_text;   // what the box says before the first reply
};

inline constexpr std::array<MeterInfo, kMeterCount> kMeters{{
    {"Phase", 1000, Rgb{255, 128, 128}, "Ephase"},
    {"Curent", 700, std::nullopt, "Ecurent"},
    {"Tracking", 60, Rgb{0, 0, 0}, "Etracking"},
    {"Poti", 100, kRed, "Epoti"},  // recoloured with every reading
    {"AC current", 1000, kGreen, "Eacc"},
}};

constexpr std::size_t index_of(Meter m) {
    return static_cast<std::size_t>(m);
}
constexpr const MeterInfo& info(Meter m) {
    return kMeters[index_of(m)];
}

inline constexpr Rgb kPotentiometerLow{0, 128, 64};
inline constexpr int kPotentiometerHigh = 80;  // from here on the bar turns red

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
    // The readouts are the board's last answer, not its present state (see
    // AnswerWatch), and are shown greyed out.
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

// Colour of the potentiometer bar at its (clamped) position.
Rgb potentiometer_colour(int bar);

}  // namespace openframe::engine
