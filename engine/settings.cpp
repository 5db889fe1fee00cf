/*
 * Formats setting values, measurements and status codes for display. Each function works from its
 * arguments alone, and values are not checked against the ranges in kSettings.
 */
#include "engine/settings.h"

#include <cstdio>

namespace openframe::engine {

std::string setting_text(Setting s, std::int32_t v) {
    char text[32];
    const int value = static_cast<int>(v);
    switch (s) {
        case Setting::Freq:
            return frequency_text(v);
        case Setting::Power:
        case Setting::PwmRatio:
            std::snprintf(text, sizeof text, "%d %%", value);
            break;
        case Setting::PwmPeriod:
            // The board's unit is 10 ms, so a value of 50 shows as "500 ms".
            std::snprintf(text, sizeof text, "%d ms", value * 10);
            break;
        case Setting::FastSweep:
        case Setting::Sweep:
        case Setting::TrackRange:
            // The trailing space is part of the returned text: 7 gives "7 ".
            std::snprintf(text, sizeof text, "%d ", value);
            break;
    }
    return text;
}

std::string plain_text(std::int32_t v) {
    return std::to_string(v);
}

std::string tracking_text(std::int32_t v) {
    // A received 30 shows as 0, and a received 0 as -30.
    return std::to_string(shown_tracking(v));
}

std::optional<StatusView> status_view(char code) {
    switch (code) {
        case kStatusOff:
            return StatusView{"Status - OFF", kRed};
        case kStatusOn:
            return StatusView{"Status - ON", kGreen};
        case '2':
            return StatusView{"Status - Blocking", kYellow};
        case '3':
            return StatusView{"Status - Overvoltage", kYellow};
        case '4':
            return StatusView{"Status - Overcurrent", kYellow};
        default:
            // No value tells the caller to keep what it shows.
            return std::nullopt;
    }
}

}  // namespace openframe::engine
