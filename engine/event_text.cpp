#include "engine/event_text.h"

namespace openframe::engine {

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
            return std::nullopt;
        case Kind::SettingWritten:
            return "set " + std::string(1, info(event.setting).letter) + "=" +
                   std::to_string(event.value);
        case Kind::ActionSent:
            return action_name(event.action);
        case Kind::ReadFailed:
            return "read error: " + event.error;
        case Kind::WriteFailed:
            return "write failed: " + event.error;
    }
    return std::nullopt;
}

}  // namespace openframe::engine
