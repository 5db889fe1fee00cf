// A measurement driven along a ramp instead of the board's physics, so a test
// can take it over a limit and back: up from one value to another over a
// period, down again over the next, and so on.
#pragma once

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace openframe::sim {

// The fields of a measurement reply, in wire order.
enum class MeasuredField : std::uint8_t { Phase, Current, Tracking, AcCurrent };

struct Ramp {
    MeasuredField field = MeasuredField::Current;
    std::int32_t from = 0;
    std::int32_t to = 0;
    std::chrono::milliseconds period{1000};  // one way
    friend bool operator==(const Ramp&, const Ramp&) = default;
};

// "current=200..900/20s": field (phase, current, tracking, ac_current), the
// two ends in 0..999 and the time one way in whole seconds (or ms with
// "ms"). Throws std::invalid_argument saying what is wrong.
Ramp parse_ramp(std::string_view text);

// The value at uptime: from at 0, to at one period, from again at two.
std::int32_t ramp_value(const Ramp& ramp, std::chrono::milliseconds uptime);

}  // namespace openframe::sim
