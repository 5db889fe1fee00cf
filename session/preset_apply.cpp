/*
 * Turns a fully read board into a preset, works out which settings and limits a preset would
 * change, and sends the planned settings to the board. Planning only compares; apply_settings uses
 * the plan's settings alone, so its limits are left to the caller.
 */
#include "session/preset_apply.h"

#include <algorithm>

namespace openframe::session {

namespace {

void require_all_known(const engine::BoardState& board) {
    if (!board.all_known()) {
        throw PresetError("The board's settings have not all been read yet");
    }
}

}  // namespace

Preset preset_of(const engine::BoardState& board, std::vector<PresetLimit> limits) {
    require_all_known(board);
    Preset preset;
    preset.version = board.version();
    preset.settings = board.values();
    preset.limits = std::move(limits);
    return preset;
}

PresetLoad plan_load(const Preset& preset, const engine::BoardState& board,
                     const std::vector<PresetLimit>& limits_now) {
    require_all_known(board);
    PresetLoad load;
    load.settings = changes(board.values(), preset);
    for (const PresetLimit& taken : preset.limits) {
        const auto same_place = [&](const PresetLimit& held) {
            return held.limit.watched == taken.limit.watched &&
                   held.limit.bound == taken.limit.bound;
        };
        // A limit counts as a change when nothing is held at its watched meter and bound, or when
        // what is held there differs, its on flag included. Limits held now but absent from the
        // preset are not reported.
        const auto held = std::find_if(limits_now.begin(), limits_now.end(), same_place);
        if (held == limits_now.end() || !(*held == taken)) {
            load.limits.push_back(taken);
        }
    }
    // With either version unknown there is nothing to compare, and the field stays empty.
    if (preset.version && board.version() && *preset.version != *board.version()) {
        load.saved_from_other_version = *preset.version;
    }
    return load;
}

void apply_settings(engine::Board& board, const PresetLoad& load) {
    for (const SettingChange& change : load.settings) {
        if (board.move_setting(change.setting, change.to, "preset") == engine::Outcome::Refused) {
            throw PresetError("The line to the board is lost; nothing was loaded");
        }
    }
}

}  // namespace openframe::session
