/*
 * Formats the settings held in a Reading as text lines or JSON. Both forms look each key up in the
 * reading's settings and take its letter, caption and text from the engine; the info functions put
 * the version in front and send all settings through the same code.
 */
#include "cli/settings_output.h"

#include <cstdio>

#include <nlohmann/json.hpp>

namespace openframe::cli {

namespace {

nlohmann::ordered_json settings_object(const engine::Reading& first_pass,
                                       std::span<const engine::Setting> keys) {
    // Starts as an object so that no keys give {}, as when a preset load finds nothing to change.
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const engine::Setting s : keys) {
        const std::int32_t v = first_pass.settings[engine::index_of(s)];
        // The letter is the key, and members keep the order of the keys passed in, since
        // ordered_json does not sort.
        object[std::string(1, engine::info(s).letter)] = {
            {"caption", engine::info(s).caption},
            {"value", v},
            {"text", engine::setting_text(s, v)},
        };
    }
    return object;
}

}  // namespace

std::string settings_text(const engine::Reading& first_pass,
                          std::span<const engine::Setting> keys) {
    std::string text;
    for (const engine::Setting s : keys) {
        const std::int32_t v = first_pass.settings[engine::index_of(s)];
        char line[128];
        // Short captions are padded to 15 characters and values right-aligned in 4, so 5 and 60
        // end in the same column.
        std::snprintf(line, sizeof line, "%c  %-15s %4d  %s\n", engine::info(s).letter,
                      engine::info(s).caption, static_cast<int>(v),
                      engine::setting_text(s, v).c_str());
        text += line;
    }
    return text;
}

std::string settings_json(const engine::Reading& first_pass,
                          std::span<const engine::Setting> keys) {
    return settings_object(first_pass, keys).dump() + "\n";
}

std::string info_text(const engine::Reading& first_pass) {
    return "version  " + first_pass.version + "\n" +
           settings_text(first_pass, engine::kAllSettings);
}

std::string info_json(const engine::Reading& first_pass) {
    const nlohmann::ordered_json object = {
        {"version", first_pass.version},
        {"settings", settings_object(first_pass, engine::kAllSettings)},
    };
    return object.dump() + "\n";
}

}  // namespace openframe::cli
