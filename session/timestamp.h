// Wall-clock times as the session file and presets write them: ISO-8601 in
// UTC, so files from machines in different time zones sort and compare.
#pragma once

#include <chrono>
#include <string>

namespace openframe::session {

using TimePoint = std::chrono::system_clock::time_point;

// "2026-12-16T00:41:02.123Z": milliseconds, truncated toward the past.
std::string utc_millis_text(TimePoint t);

// "2026-12-16T00:41:02Z": what a preset's "saved" holds.
std::string utc_seconds_text(TimePoint t);

}  // namespace openframe::session
