/*
 * Looks an index up in the frequency table and writes it in kilohertz. One helper checks the
 * bounds, and its empty result reaches the callers as nothing, an empty string or a message.
 */
#include "engine/frequency.h"

#include <cstdio>

namespace openframe::engine {

namespace {

std::optional<std::int32_t> hz(std::int32_t index) {
    if (index < 0 || index > kLastFrequencyIndex) {
        return std::nullopt;
    }
    return frequency_table[static_cast<std::size_t>(index)];
}

}  // namespace

std::optional<double> khz(std::int32_t index) {
    const auto h = hz(index);
    return h ? std::optional<double>(*h / 1000.0) : std::nullopt;
}

std::string khz_text(std::int32_t index) {
    const auto h = hz(index);
    if (!h) {
        return {};
    }
    char text[24];
    // Integer division keeps every hertz, and the padding keeps the place: 28060 gives 28 and 060,
    // not "28.60".
    std::snprintf(text, sizeof text, "%d.%03d", static_cast<int>(*h / 1000),
                  static_cast<int>(*h % 1000));
    return text;
}

std::string frequency_text(std::int32_t index) {
    const std::string number = khz_text(index);
    if (number.empty()) {
        return "index " + std::to_string(index) + " out of range";
    }
    return number + " kHz";
}

}  // namespace openframe::engine
