// A span of time in seconds, in each form the program prints one: a
// recording's column, an answer's wait, a timeout.
#pragma once

#include <chrono>
#include <string>

namespace openframe::engine {

// "12.345": three decimals, truncated toward zero; a negative span (a clock
// set back while recording) keeps its sign, "-0.250".
std::string seconds_in_millis_text(std::chrono::nanoseconds span);

// "0.45 s": the milliseconds rounded to two decimals, with the unit.
std::string seconds_in_hundredths_text(std::chrono::milliseconds span);

// "1.5 s", "3 s": as few digits as the span needs, with the unit.
std::string seconds_text(std::chrono::milliseconds span);

// "3 s": whole seconds, truncated toward zero, with the unit.
std::string whole_seconds_text(std::chrono::milliseconds span);

}  // namespace openframe::engine
