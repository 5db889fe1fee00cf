/*
 * Turns spans into seconds text, by integer arithmetic where digits are cut off and through a
 * double where printf rounds them.
 */
#include "engine/duration_text.h"

#include <cstdio>
#include <cstdlib>

namespace openframe::engine {

std::string seconds_in_millis_text(std::chrono::nanoseconds span) {
    const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(span).count();
    // The sign is printed apart from the digits, because whole / 1000 is 0 below a second: -40 ms
    // gives "-", 0 and 040.
    const long long whole = std::llabs(ms);
    char text[32];
    std::snprintf(text, sizeof text, "%s%lld.%03lld", ms < 0 ? "-" : "", whole / 1000,
                  whole % 1000);
    return text;
}

std::string seconds_in_hundredths_text(std::chrono::milliseconds span) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", static_cast<double>(span.count()) / 1000.0);
    return text;
}

std::string seconds_text(std::chrono::milliseconds span) {
    char text[32];
    // %g drops trailing zeros but keeps six significant digits, so 1234567 ms comes out as
    // "1234.57 s".
    std::snprintf(text, sizeof text, "%g s", static_cast<double>(span.count()) / 1000.0);
    return text;
}

std::string whole_seconds_text(std::chrono::milliseconds span) {
    return std::to_string(span.count() / 1000) + " s";
}

}  // namespace openframe::engine
