// The payloads sent under the prefix, as JSON text: a monitoring loop with
// the keys of `monitor --jsonl`, an event with the recorder's name for it,
// and the station's state, sent retained so a dashboard that comes later
// still sees it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/reading.h"
#include "session/row.h"

namespace openframe::publish {

std::string reading_message(const engine::Reading& loop, const session::Stamp& stamp);
std::string event_message(const std::string& text, const session::Stamp& stamp);

// Where the line stands, as the state message says it.
enum class LinkState { Opening, Connected, Waiting, NotAnswering, Closed };

struct StationState {
    LinkState link = LinkState::Closed;
    std::string port;
    // The latest first pass (version and settings as read) and loop
    // (the output's status) on this connection.
    std::optional<engine::Reading> first_pass;
    std::optional<engine::Reading> loop;
    // The alarms on now, as limits ("current>650").
    std::vector<std::string> alarms;
};

std::string state_message(const StationState& state);
// The last will: what the broker says for a station that vanished.
std::string offline_message();

}  // namespace openframe::publish
