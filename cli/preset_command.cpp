#include "cli/preset_command.h"

#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "cli/commands.h"
#include "cli/connected_board.h"
#include "cli/errors.h"
#include "cli/settings_output.h"
#include "session/preset.h"
#include "session/preset_apply.h"
#include "session/timestamp.h"

namespace openframe::cli {

namespace {

void save(const Invocation& inv) {
    // The file was checked with the others before the port opened.
    const std::filesystem::path file = inv.preset_file;
    ConnectedBoard board(inv.port);
    // Only values the board clearly stated are worth saving, as in the panel.
    complete_first_pass(board, "first pass");
    try {
        session::Preset preset = session::preset_of(board.board());
        preset.saved = session::utc_seconds_text(std::chrono::system_clock::now());
        session::save_preset(file, preset);
    } catch (const session::PresetError& error) {
        throw PresetFileError(std::string("preset save: ") + error.what() +
                              "; the board was only read");
    }
}

void load(const Invocation& inv, std::ostream& out) {
    // The whole file is checked before the port opens: half a recipe on a
    // board is worse than none.
    session::Preset preset;
    try {
        preset = session::load_preset(inv.preset_file);
    } catch (const session::PresetError& error) {
        throw PresetFileError(std::string("preset load: ") + error.what() + "; nothing was sent");
    }
    ConnectedBoard board(inv.port);
    const engine::Reading pass = complete_first_pass(board, "first pass");
    std::vector<Assignment> assignments;
    std::vector<engine::Setting> keys;
    for (const session::SettingChange& change :
         session::plan_load(preset, board.board(), {}).settings) {
        assignments.emplace_back(change.setting, change.to);
        keys.push_back(change.setting);
    }
    if (assignments.empty()) {
        std::cerr << "openframe-cli: the board holds the settings of " << inv.preset_file
                  << " already; nothing was written\n";
        if (inv.json) {
            out << settings_json(pass, keys);
        }
        return;
    }
    const engine::Reading back = write_and_read_back(board, assignments);
    out << (inv.json ? settings_json(back, keys) : settings_text(back, keys));
}

}  // namespace

void run_preset(const Invocation& inv, std::ostream& out) {
    if (inv.preset_action == PresetAction::Save) {
        save(inv);
    } else {
        load(inv, out);
    }
}

}  // namespace openframe::cli
