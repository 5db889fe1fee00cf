// Presets against the board: one built from what the board is known to hold,
// and one applied through the board's door, for the panel and the
// command-line tool alike. Whoever asks the operator only shows these.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/board.h"
#include "session/preset.h"

namespace openframe::session {

// The board's settings and version as read on this line, with the limits
// given. Throws PresetError until every setting has been read.
Preset preset_of(const engine::BoardState& board, std::vector<PresetLimit> limits = {});

// What loading a preset would do to this board and these limits.
struct PresetLoad {
    std::vector<SettingChange> settings;
    // The preset's limits that differ from the limit of the same meter and
    // bound held now.
    std::vector<PresetLimit> limits;
    // The version the preset was saved from, when the board reports another.
    std::optional<std::string> saved_from_other_version;

    bool changes_nothing() const { return settings.empty() && limits.empty(); }
};

// Throws PresetError until every setting has been read: a preset is only
// compared with values the board stated.
PresetLoad plan_load(const Preset& preset, const engine::BoardState& board,
                     const std::vector<PresetLimit>& limits_now);

// Moves the planned settings through the door; they go out at the next
// write slot. Throws PresetError when the line does not take them.
void apply_settings(engine::Board& board, const PresetLoad& load);

}  // namespace openframe::session
