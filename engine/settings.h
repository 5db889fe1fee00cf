// The seven board settings, their store, and every text the panel shows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/frequency.h"

namespace openframe::engine {

// Red, green and blue, 0..255 each.
struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline constexpr Rgb kRed{255, 0, 0};
inline constexpr Rgb kGreen{0, 128, 0};
inline constexpr Rgb kYellow{255, 255, 0};

// In the order the settings are walked everywhere: f, p, w, m, s, d, r.
enum class Setting : std::uint8_t {
    Freq,
    Power,
    PwmPeriod,
    PwmRatio,
    FastSweep,
    Sweep,
    TrackRange
};

inline constexpr std::size_t kSettingCount = 7;

struct SettingInfo {
    char letter;
    const char* caption;
    int minimum;
    int maximum;
    // The value held until the board has been read, and where the panel's
    // slider starts: inside the range, as every value held is.
    int start_value;
};

inline constexpr std::array<SettingInfo, kSettingCount> kSettings{{
    {'f', "Frequency", 0, 255, 255},
    {'p', "Power", 0, 100, 100},
    {'w', "PWM period", 1, 100, 100},
    {'m', "PWM ratio", 0, 100, 50},
    {'s', "Fast sweeping", 0, 255, 7},
    {'d', "Sweeping", 0, 7, 0},
    {'r', "Tracking range", 0, 30, 0},
}};

inline constexpr std::array<Setting, kSettingCount> kAllSettings{
    Setting::Freq,      Setting::Power, Setting::PwmPeriod, Setting::PwmRatio,
    Setting::FastSweep, Setting::Sweep, Setting::TrackRange};

constexpr std::size_t index_of(Setting s) {
    return static_cast<std::size_t>(s);
}
constexpr const SettingInfo& info(Setting s) {
    return kSettings[index_of(s)];
}

// The setting a letter names on the wire, if any.
constexpr std::optional<Setting> setting_of(char letter) {
    for (const Setting s : kAllSettings) {
        if (info(s).letter == letter) {
            return s;
        }
    }
    return std::nullopt;
}

inline constexpr const char* kWaitingText = "waiting.......";
inline constexpr const char* kUnknownVersionText = "Unknown";
// The status display before the board has reported one.
inline constexpr const char* kUnknownStatusText = "Status - unknown";

// What a setting's box shows for value v.
std::string setting_text(Setting s, std::int32_t v);

// The board reports tracking from 0 with no correction at 30; wherever it is
// shown (box, trend, recording, scan output) it counts from that centre.
inline constexpr std::int32_t kTrackingOffset = 30;
constexpr std::int32_t shown_tracking(std::int32_t v) {
    return v - kTrackingOffset;
}

// Measurement boxes show the value as received, tracking as shown_tracking.
std::string plain_text(std::int32_t v);
std::string tracking_text(std::int32_t v);

// The status codes for the output itself; '2'..'4' are the board's faults.
inline constexpr char kStatusOff = '0';
inline constexpr char kStatusOn = '1';

struct StatusView {
    const char* text;
    Rgb fill;
};

// Codes '0'..'4'; anything else leaves the status display as it is.
std::optional<StatusView> status_view(char code);

}  // namespace openframe::engine
