// The one name of each event, as recordings, trend markers and the
// command-line tool's event lines give it: "set f=128", "start",
// "read error: ...".
#pragma once

#include <optional>
#include <string>

#include "engine/reading.h"

namespace openframe::engine {

// Nothing for an event nobody records (a setting moved, not yet written).
// A line that came back after it was lost is "reconnected".
std::optional<std::string> event_text(const Event& event);

}  // namespace openframe::engine
