/*
 * Formats a time point as ISO-8601 text in UTC; both public functions go through utc_text and
 * differ just in the milliseconds.
 */
#include "session/timestamp.h"

#include <cstdio>

namespace openframe::session {

namespace {

using std::chrono::days;
using std::chrono::milliseconds;

std::string utc_text(TimePoint t, bool with_millis) {
    // Floor, as a cast would round toward zero: 1 ms before 1970 has to give the day before and
    // 23:59:59.999, not a negative clock time.
    const auto ms = std::chrono::floor<milliseconds>(t);
    const auto day = std::chrono::floor<days>(ms);
    const std::chrono::year_month_day date{day};
    const std::chrono::hh_mm_ss clock{ms - day};
    char text[48];
    const int written = std::snprintf(
        text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(date.year()),
        static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
        static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
        static_cast<int>(clock.seconds().count()));
    // Copied out before the buffer is used again for the milliseconds.
    std::string out(text, static_cast<std::size_t>(written));
    if (with_millis) {
        std::snprintf(text, sizeof text, ".%03d", static_cast<int>(clock.subseconds().count()));
        out += text;
    }
    out += 'Z';
    return out;
}

}  // namespace

std::string utc_millis_text(TimePoint t) {
    return utc_text(t, true);
}

std::string utc_seconds_text(TimePoint t) {
    return utc_text(t, false);
}

}  // namespace openframe::session
