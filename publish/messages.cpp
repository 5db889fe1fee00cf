/*
 * Builds the JSON payloads. Readings and events become recorder rows first and are dumped whole,
 * while the state message is put together key by key, borrowing only the settings and status
 * columns from such rows. Nothing is kept between calls, so equal input gives equal text, which
 * lets the publisher compare state messages as strings.
 */
#include "publish/messages.h"

#include <cstddef>

#include "session/row_json.h"

namespace openframe::publish {

namespace {

// The row's columns from "f" to "r": the seven settings and the kHz.
constexpr std::size_t kFirstSettingColumn = 2;
// Both ends are included when copied: 2 to 9 is eight columns, the seven settings plus the kHz.
constexpr std::size_t kLastSettingColumn = 9;
constexpr std::size_t kStatusCodeColumn = 15;
constexpr std::size_t kStatusTextColumn = 16;

const char* link_text(LinkState link) {
    switch (link) {
        case LinkState::Opening:
            return "opening";
        case LinkState::Connected:
            return "connected";
        case LinkState::Waiting:
            return "waiting";
        case LinkState::NotAnswering:
            return "not answering";
        case LinkState::Closed:
            break;
    }
    // Closed leaves the switch to end here, so a value outside the enum still yields a text.
    return "closed";
}

// State carries no time: it is sent when it changes, and a clock in it
// would make every message a change.
session::Row untimed_row(const engine::Reading& reading) {
    return session::format_row(reading, session::Stamp{});
}

void copy_columns(nlohmann::ordered_json& into, const session::Row& row, std::size_t first,
                  std::size_t last) {
    const nlohmann::ordered_json values = session::row_json(row);
    for (std::size_t i = first; i <= last; ++i) {
        // A column the row's JSON leaves out is skipped. The test is required, since operator[] on
        // a const object must not be given a key it lacks.
        if (values.contains(session::kColumns[i])) {
            into[session::kColumns[i]] = values[session::kColumns[i]];
        }
    }
}

}  // namespace

std::string reading_message(const engine::Reading& loop, const session::Stamp& stamp) {
    return session::row_json(session::format_row(loop, stamp)).dump();
}

std::string event_message(const std::string& text, const session::Stamp& stamp) {
    return session::row_json(session::event_row(text, stamp)).dump();
}

std::string state_message(const StationState& state) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["state"] = link_text(state.link);
    object["port"] = state.port;
    if (state.first_pass && !state.first_pass->version.empty()) {
        object["version"] = state.first_pass->version;
    }
    // Stays an empty object until a first pass is held, so the "settings" key is present in each
    // state message.
    nlohmann::ordered_json settings = nlohmann::ordered_json::object();
    if (state.first_pass) {
        copy_columns(settings, untimed_row(*state.first_pass), kFirstSettingColumn,
                     kLastSettingColumn);
    }
    object["settings"] = settings;
    // The status columns go to the top level, beside "state", and are absent until a loop has been
    // held.
    if (state.loop) {
        copy_columns(object, untimed_row(*state.loop), kStatusCodeColumn, kStatusTextColumn);
    }
    object["alarms"] = state.alarms;
    return object.dump();
}

std::string offline_message() {
    return R"({"state":"offline"})";
}

}  // namespace openframe::publish
