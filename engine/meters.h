// The five measurement bars: their order, captions, ranges and colours. The
// panel, the trend history and the scan's plot all name a meter this way.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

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

// Colour of the potentiometer bar at its (clamped) position.
constexpr Rgb potentiometer_colour(int bar) {
    return bar >= kPotentiometerHigh ? kRed : kPotentiometerLow;
}

}  // namespace openframe::engine
