// Settings as people and scripts read them: aligned text lines or JSON, both
// with the panel's box texts.
#pragma once

#include <span>
#include <string>

#include "engine/reading.h"
#include "engine/settings.h"

namespace openframe::cli {

// "p  Power           60  60 %" per setting, each ended by a newline.
std::string settings_text(const engine::Reading& first_pass, std::span<const engine::Setting> keys);
// {"p":{"caption":"Power","value":60,"text":"60 %"},...}
std::string settings_json(const engine::Reading& first_pass, std::span<const engine::Setting> keys);

// The version line followed by all seven settings.
std::string info_text(const engine::Reading& first_pass);
// {"version":"SR1.2","settings":{...}}
std::string info_json(const engine::Reading& first_pass);

}  // namespace openframe::cli
