// The board's seven settings as its firmware keeps them: the letter each
// goes by on the wire, the values it takes and where it stands at power-up.
// The board's own table, so a letter or a range the panel gets wrong is not
// taken for right here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace openframe::sim {

struct BoardSetting {
    char letter;
    std::int32_t minimum;
    std::int32_t maximum;
    std::int32_t power_up;
};

inline constexpr std::size_t kSettingCount = 7;

// In the order f p w m s d r, which the board's arrays of settings follow.
inline constexpr std::array<BoardSetting, kSettingCount> kSettings{{
    {'f', 0, 255, 128},
    {'p', 0, 100, 60},
    {'w', 1, 100, 50},
    {'m', 0, 100, 50},
    {'s', 0, 255, 7},
    {'d', 0, 7, 0},
    {'r', 0, 30, 10},
}};

static_assert(
    [] {
        for (const BoardSetting& s : kSettings) {
            if (s.minimum > s.power_up || s.power_up > s.maximum) {
                return false;
            }
        }
        return true;
    }(),
    "a power-up value outside its setting's range");

using SettingValues = std::array<std::int32_t, kSettingCount>;

// Where the setting a letter names sits in kSettings, if any.
constexpr std::optional<std::size_t> setting_index(char letter) {
    for (std::size_t i = 0; i < kSettings.size(); ++i) {
        if (kSettings[i].letter == letter) {
            return i;
        }
    }
    return std::nullopt;
}

constexpr SettingValues power_up_values() {
    SettingValues values{};
    for (std::size_t i = 0; i < kSettings.size(); ++i) {
        values[i] = kSettings[i].power_up;
    }
    return values;
}

constexpr SettingValues maximum_values() {
    SettingValues values{};
    for (std::size_t i = 0; i < kSettings.size(); ++i) {
        values[i] = kSettings[i].maximum;
    }
    return values;
}

}  // namespace openframe::sim
