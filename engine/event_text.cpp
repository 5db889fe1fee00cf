/*
 * Puts an engine event into words, or into nothing when it is not to be recorded. A remote
 * client's origin is built and recognised by the same prefix, so the peer can be cut back out of
 * it and set at the end of the text.
 */
#include "engine/event_text.h"

namespace openframe::engine {

namespace {

constexpr std::string_view kRemoteFrom = "remote from ";

// "set p=70" asked by a remote client becomes "remote set p=70 from PEER".
std::string as_asked(std::string text, const std::string& origin) {
    // An origin without the prefix, an empty one included, leaves the text bare.
    if (!origin.starts_with(kRemoteFrom)) {
        return text;
    }
    return "remote " + text + " from " + origin.substr(kRemoteFrom.size());
}

}  // namespace

std::string remote_origin(std::string_view peer) {
    return std::string(kRemoteFrom) + std::string(peer);
}

std::optional<std::string> event_text(const Event& event) {
    using Kind = Event::Kind;
    switch (event.kind) {
        case Kind::Connected:
            return event.reconnect ? "reconnected" : "connected";
        case Kind::Disconnected:
            return "disconnected";
        case Kind::ReadStarted:
            return "read started";
        case Kind::SettingChanged:
            // A move is named once its write goes out, as SettingWritten.
            return std::nullopt;
        case Kind::SettingWritten:
            // The letter becomes a string first: a literal plus a char would move the pointer, not
            // join text.
            return as_asked("set " + std::string(1, info(event.setting).letter) + "=" +
                                std::to_string(event.value),
                            event.origin);
        case Kind::ActionSent:
            return as_asked(action_name(event.action), event.origin);
        case Kind::ReadFailed:
            return "read error: " + event.error;
        case Kind::WriteFailed:
            return "write failed: " + event.error;
    }
    return std::nullopt;
}

}  // namespace openframe::engine
