// A session row as one JSON object: the column names as keys, numbers as
// numbers, and an empty column left out. What `monitor --jsonl` prints and
// what the MQTT publisher sends, so both name every value alike.
#pragma once

#include <nlohmann/json.hpp>

#include "session/row.h"

namespace openframe::session {

// The time column stays text; a column that reads as a number becomes one.
nlohmann::ordered_json row_json(const Row& row);

}  // namespace openframe::session
