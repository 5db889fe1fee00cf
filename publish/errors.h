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

// A user name (and perhaps a password) written into the broker's address.
// The text tells a command line what to use instead; a dialog says it in its
// own words.
class CredentialsInAddress : public PublishError {
  public:
    using PublishError::PublishError;
};

}  // namespace openframe::publish
