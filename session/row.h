// One session row as column texts: what the recorder writes to its file and
// what a terminal printer shows, from the same readings and events.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "engine/reading.h"
#include "session/timestamp.h"

namespace openframe::session {

inline constexpr std::size_t kColumnCount = 18;

inline constexpr std::array<const char*, kColumnCount> kColumns{
    "time",       "seconds",     "f",           "frequency_khz", "p",     "w",       "m",
    "s",          "d",           "r",           "potentiometer", "phase", "current", "tracking",
    "ac_current", "status_code", "status_text", "event"};

using Row = std::vector<std::string>;

// When a row was taken: by the wall clock, and when its recording began.
struct Stamp {
    TimePoint at;
    TimePoint start;
};

Row header_row();

// The fields this pass recognised: a first pass's settings as the board
// reported them, a loop's potentiometer, measurements and status. Everything
// else stays empty rather than repeating an older value.
Row format_row(const engine::Reading& reading, const Stamp& stamp);

// A row with only the times and the event column filled.
Row event_row(std::string text, const Stamp& stamp);

}  // namespace openframe::session
