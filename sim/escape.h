// Frames made readable for the frame log: "#04p060\r" with the CR shown as
// backslash and r, so each frame stays on its own line.
#pragma once

#include <string>
#include <string_view>

namespace openframe::sim {

// CR, LF, tab, NUL and the backslash as "\r", "\n", "\t", "\0" and "\\";
// any other byte outside printable ASCII as "\x" and two upper-case hex digits.
std::string escape(std::string_view bytes);

}  // namespace openframe::sim
