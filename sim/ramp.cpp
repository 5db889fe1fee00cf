/*
 * Turns a text such as "current=200..900/20s" into a ramp and computes the ramp's value at a given
 * uptime. Parsing cuts the text at its first "=", ".." and "/", then checks the pieces one by one
 * so that the exception can name the wrong one. The value follows from the ramp and the uptime
 * alone, with no state between calls; its division needs a period above zero, which parsing
 * ensures.
 */
#include "sim/ramp.h"

#include <array>
#include <charconv>
#include <string>

namespace openframe::sim {

namespace {

// In the order of MeasuredField: parse_ramp casts the index found here straight to the enum.
constexpr std::array<std::string_view, 4> kFieldNames{"phase", "current", "tracking", "ac_current"};

std::int32_t whole(std::string_view text, std::int64_t low, std::int64_t high,
                   std::string_view what) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so the test of end is what refuses
    // "20x". The range is checked in 64 bits, before the value is narrowed.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value < low ||
        value > high) {
        throw std::invalid_argument(std::string(what) + " must be a whole number " +
                                    std::to_string(low) + ".." + std::to_string(high) + ", got \"" +
                                    std::string(text) + "\"");
    }
    return static_cast<std::int32_t>(value);
}

}  // namespace

Ramp parse_ramp(std::string_view text) {
    const std::size_t eq = text.find('=');
    const std::size_t dots = text.find("..");
    const std::size_t slash = text.find('/');
    if (eq == std::string_view::npos || dots == std::string_view::npos ||
        slash == std::string_view::npos || !(eq < dots && dots < slash)) {
        throw std::invalid_argument("expected FIELD=FROM..TO/TIME, as in current=200..900/20s");
    }
    Ramp ramp;
    const std::string_view name = text.substr(0, eq);
    std::size_t field = 0;
    while (field < kFieldNames.size() && kFieldNames[field] != name) {
        ++field;
    }
    if (field == kFieldNames.size()) {
        throw std::invalid_argument("no field \"" + std::string(name) +
                                    "\": phase, current, tracking or ac_current");
    }
    ramp.field = static_cast<MeasuredField>(field);
    ramp.from = whole(text.substr(eq + 1, dots - eq - 1), 0, 999, "FROM");
    ramp.to = whole(text.substr(dots + 2, slash - dots - 2), 0, 999, "TO");
    std::string_view time = text.substr(slash + 1);
    // "ms" has to be tried first, since it ends in "s" as well: "500ms" would otherwise be read as
    // "500m" seconds and refused.
    if (time.ends_with("ms")) {
        ramp.period = std::chrono::milliseconds{
            whole(time.substr(0, time.size() - 2), 1, 86'400'000, "TIME in ms")};
    } else if (time.ends_with("s")) {
        ramp.period =
            std::chrono::seconds{whole(time.substr(0, time.size() - 1), 1, 86'400, "TIME in s")};
    } else {
        throw std::invalid_argument("TIME ends in s or ms, as in 20s");
    }
    return ramp;
}

std::int32_t ramp_value(const Ramp& ramp, std::chrono::milliseconds uptime) {
    const std::int64_t period = ramp.period.count();
    const std::int64_t at = uptime.count() % (2 * period);
    // Folds the second half of the cycle back. For 200..900/20s at 30 s, at is 30000 and along
    // 10000, which gives 200 + 700 * 10000 / 20000 = 550. The product is 64-bit, as long periods
    // overflow 32 bits; a ramp with to below from works the same way.
    const std::int64_t along = at <= period ? at : 2 * period - at;
    return static_cast<std::int32_t>(ramp.from + (ramp.to - ramp.from) * along / period);
}

}  // namespace openframe::sim
