// The one name of each event, as recordings, trend markers and the
// command-line tool's event lines give it: "set f=128", "start",
// "read error: ...".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/reading.h"

namespace openframe::engine {

// What a remote client's commands carry as their origin: "remote from
// 127.0.0.1:51234". Their writes and actions are named with it: "remote set
// p=70 from 127.0.0.1:51234", "remote stop from 127.0.0.1:51234".
std::string remote_origin(std::string_view peer);

// Nothing for an event nobody records (a setting moved, not yet written).
// A line that came back after it was lost is "reconnected".
std::optional<std::string> event_text(const Event& event);

}  // namespace openframe::engine
