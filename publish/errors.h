// What stops publishing before it starts: a malformed broker address, a
// credentials file others may read. The text is for the operator as it stands.
#pragma once

#include <stdexcept>
#include <string>

namespace openframe::publish {

class PublishError : public std::runtime_error {
  public:
    explicit PublishError(const std::string& text) : std::runtime_error(text) {}
};

}  // namespace openframe::publish
