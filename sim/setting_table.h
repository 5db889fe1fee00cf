// The board's seven settings as its firmware keeps them: the letter each
// goes by on the wire and the values it takes. The board's own table, so a
// letter or a range the panel gets wrong is not taken for right here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace openframe::sim {

struct SettingRange {
    char letter;
    std::int32_t minimum;
    std::int32_t maximum;
};

inline constexpr std::size_t kSettingCount = 7;

// In the order f p w m s d r, which the board's arrays of settings follow.
inline constexpr std::array<SettingRange, kSettingCount> kSettings{{
    {'f', 0, 255},
    {'p', 0, 100},
    {'w', 1, 100},
    {'m', 0, 100},
    {'s', 0, 255},
    {'d', 0, 7},
    {'r', 0, 30},
}};

// Where the setting a letter names sits in kSettings, if any.
constexpr std::optional<std::size_t> setting_index(char letter) {
    for (std::size_t i = 0; i < kSettings.size(); ++i) {
        if (kSettings[i].letter == letter) {
            return i;
        }
    }
    return std::nullopt;
}

}  // namespace openframe::sim
