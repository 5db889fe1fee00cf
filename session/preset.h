// Settings presets: the seven settings saved to a JSON file and loaded back,
// checked whole before anything reaches the board.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/alarms.h"
#include "engine/settings.h"

namespace openframe::session {

// A preset that cannot be read, written or used; what() is the one message
// shown to the operator.
class PresetError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A limit as the panel keeps it, on or off.
struct PresetLimit {
    engine::Limit limit;
    bool on = false;
    friend bool operator==(const PresetLimit&, const PresetLimit&) = default;
};

struct Preset {
    // The board's version when saved; none when it had not been read (null
    // in the file).
    std::optional<std::string> version;
    std::string saved;  // "2026-12-16T00:41:02Z"; may be empty
    std::array<std::int32_t, engine::kSettingCount> settings{};
    // The panel's limits when saved; none in a preset from elsewhere, which
    // loads all the same.
    std::vector<PresetLimit> limits{};
};

// The file's text: two-space indent, settings in setting order, ends with LF.
std::string to_json(const Preset& preset);

// Throws PresetError naming the first problem: bad JSON, a number no double
// holds, a key unknown, missing or given twice, a value of the wrong type or
// outside its slider's range. Throws nothing else.
Preset parse_preset(std::string_view text);

struct SettingChange {
    engine::Setting setting;
    std::int32_t from;
    std::int32_t to;
};

// The settings the preset would move, in setting order.
std::vector<SettingChange> changes(const std::array<std::int32_t, engine::kSettingCount>& current,
                                   const Preset& preset);

// Throw PresetError, and nothing else; a problem inside the file is named
// after the file. Only a regular file is opened, without waiting on the open:
// a FIFO, a device, a directory or a socket is refused as what it is.
Preset load_preset(const std::filesystem::path& file);
// Replaces the file only once the new text is wholly written.
void save_preset(const std::filesystem::path& file, const Preset& preset);

}  // namespace openframe::session
