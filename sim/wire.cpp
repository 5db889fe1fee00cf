/*
 * Builds the board's reply frames and reads the value field of the frames it receives. Each
 * builder puts its payload behind a common head and closes with CR, so callers get a complete
 * frame. The reader takes exactly three characters, while the writer pads to at least three.
 */
#include "sim/wire.h"

#include <algorithm>
#include <cstdio>

namespace openframe::sim::wire {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

std::string reply_head(std::string_view letters) {
    std::string head(kReplyLead);
    head += kPanelAddress;
    head += letters;
    return head;
}

std::string value_text(std::int32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%03d", static_cast<int>(value));
    return text;
}

}  // namespace

std::optional<std::int32_t> read_value(std::string_view field) {
    if (field.size() != 3 || !is_digit(field[1]) || !is_digit(field[2])) {
        return std::nullopt;
    }
    // "060" gives tail 60 and the value 60; "-07" gives tail 7 and the value -7.
    const std::int32_t tail = (field[1] - '0') * 10 + (field[2] - '0');
    if (is_digit(field[0])) {
        return (field[0] - '0') * 100 + tail;
    }
    // "%03d" pads after the sign, so zero is never written "-00".
    if (field[0] == '-' && tail != 0) {
        return -tail;
    }
    return std::nullopt;
}

std::string value_reply(char letter, std::int32_t value) {
    return reply_head({&letter, 1}) + value_text(value) + kCr;
}

std::string status_reply(char code) {
    return reply_head("b") + "00" + code + kCr;
}

std::string version_reply(std::string_view firmware) {
    return reply_head(kVersionWord) + std::string(firmware) + kCr;
}

std::string measurement_reply(std::span<const std::int32_t> fields) {
    std::string reply = reply_head("?");
    for (const std::int32_t field : fields) {
        // The fields follow one another without a separator, so a fourth digit would shift all
        // behind it; 1000 goes out as 999.
        reply += value_text(std::clamp(field, 0, 999));
    }
    return reply + kCr;
}

}  // namespace openframe::sim::wire
