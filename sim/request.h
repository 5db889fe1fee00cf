// What the board makes of the bytes the panel sends: frames cut at CR and
// recognised by the board's own table of the protocol.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/wire.h"

namespace openframe::sim {

struct Request {
    enum class Kind { Query, VersionQuery, Set, Action };
    Kind kind;
    char letter = '\0';      // queries and set frames
    std::int32_t value = 0;  // set frames
    wire::Action action = wire::Action::Write;
    friend bool operator==(const Request&, const Request&) = default;
};

// Nothing for a frame the board does not know; the board ignores those.
std::optional<Request> parse_request(std::string_view frame);

// Cuts the received byte stream into frames, each ending in its CR.
class FrameAssembler {
  public:
    // A run this long without CR cannot be a frame; it is handed on as one so
    // that it shows in the log and the buffer never grows without bound.
    static constexpr std::size_t kMaxFrame = 64;

    std::vector<std::string> feed(std::string_view bytes);

  private:
    std::string pending_;
};

}  // namespace openframe::sim
