// The broker's user name and password: from a file only its owner may read,
// or from the environment; never from the command line, where any user of
// the machine can list them, and never written to a log or a message.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace openframe::publish {

struct Credentials {
    std::string user;
    std::string password;
};

inline constexpr const char* kUserVariable = "OPENFRAME_MQTT_USER";
inline constexpr const char* kPasswordVariable = "OPENFRAME_MQTT_PASSWORD";

using Environment = std::function<std::optional<std::string>(const char* name)>;
std::optional<std::string> process_environment(const char* name);

// The file holds the user name on its first line and the password on its
// second. It is refused when its group or others may read or write it.
// Without a file the two variables are read; a password without a user is
// refused. Throws PublishError, whose text never holds the password.
std::optional<Credentials> load_credentials(const std::optional<std::string>& file,
                                            const Environment& environment = process_environment);

}  // namespace openframe::publish
