// Comma-separated values as RFC 4180 writes them, shared by the session file
// and anything that prints rows on a terminal, so both read back the same.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace openframe::session {

// The field as it stands in a line: quoted, with its quotes doubled, when it
// holds a comma, a quote, a CR or an LF; otherwise unchanged.
std::string csv_field(std::string_view value);

// The fields joined by commas and ended by CRLF.
std::string csv_line(std::span<const std::string> fields);

}  // namespace openframe::session
