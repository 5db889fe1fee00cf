// A meter's value in one pass, as the panel shows it, or nothing when the
// pass did not carry it: a trend, a recording and a limit must not take a
// field the board never sent for a measurement.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/meters.h"
#include "engine/reading.h"

namespace openframe::engine {

inline std::optional<std::int32_t> shown_value(const Reading& reading, Meter meter) {
    if (meter == Meter::Potentiometer) {
        return reading.has(Field::Potentiometer) ? std::optional(reading.potentiometer)
                                                 : std::nullopt;
    }
    if (!reading.has(Field::Measurements)) {
        return std::nullopt;
    }
    const Measurements& m = reading.measurements;
    switch (meter) {
        case Meter::Phase:
            return m.phase_arrived ? std::optional(m.phase) : std::nullopt;
        case Meter::Current:
            return m.current_arrived ? std::optional(m.current) : std::nullopt;
        case Meter::Tracking:
            return m.tracking_arrived ? std::optional(shown_tracking(m.tracking)) : std::nullopt;
        case Meter::AcCurrent:
            // The short form has no AC current to show.
            return m.form == MeasureForm::Long ? std::optional(m.ac_current) : std::nullopt;
        case Meter::Potentiometer:
            break;
    }
    return std::nullopt;
}

}  // namespace openframe::engine
