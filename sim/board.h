// The simulated generator board: its settings, its status and what it
// answers to each frame. No port and no clock here; the caller passes the
// time since power-up so that answers are reproducible.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "sim/ramp.h"
#include "sim/setting_table.h"

namespace openframe::sim {

struct BoardConfig {
    // In setting order f p w m s d r; the board's state when it powers up.
    SettingValues settings = power_up_values();
    char status = '0';             // '0'..'4'
    std::string firmware = "1.2";  // exactly three characters
    bool short_measurements = false;
    std::uint32_t seed = 1;  // measurement noise
    // The most each setting takes from a set frame, as firmware with a lower
    // limit than the setting's range would; a higher value is cut down to it.
    SettingValues limits = maximum_values();
    // Measurements read off a ramp, noise-free, whatever the drive.
    std::vector<Ramp> ramps;
};

class Board {
  public:
    // Throws std::invalid_argument for a firmware text that is not three
    // characters long or a status outside '0'..'4'.
    explicit Board(BoardConfig config = {});

    // The reply to one frame (its CR included). Set and action frames change
    // the state and get no reply; so do frames the board does not know.
    std::optional<std::string> answer(std::string_view frame, std::chrono::milliseconds uptime);

    // "#02b00" + status: what the board also sends when nobody asked.
    std::string status_reply() const;

    // By the setting's letter; throws std::invalid_argument for a letter
    // that names none.
    std::int32_t setting(char letter) const { return settings_[index_of(letter)]; }
    // The settings as the last "@04wr" stored them in flash.
    std::int32_t stored(char letter) const { return flash_[index_of(letter)]; }
    char status() const { return status_; }
    // As a fault raises it; throws std::invalid_argument outside '0'..'4'.
    void set_status(char code);

  private:
    static std::size_t index_of(char letter);
    std::string query_reply(char letter, std::chrono::milliseconds uptime);
    std::string measurement_reply(std::chrono::milliseconds uptime);
    std::int32_t noise(std::int32_t spread);

    SettingValues settings_;
    SettingValues flash_;
    SettingValues limits_;
    char status_;
    std::string firmware_;
    bool short_measurements_;
    std::vector<Ramp> ramps_;
    std::mt19937 rng_;
};

}  // namespace openframe::sim
