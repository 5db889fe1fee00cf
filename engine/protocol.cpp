/*
 * Turns commands into the text frames the board takes and picks values out of its replies, without
 * keeping any state. The frame builders put a two-digit address near the front and end with a
 * carriage return. Replies are read at fixed offsets, and the readers don't check the header, so
 * reply_matches has to come first. They fetch bytes through at(), so a reply cut short gives zero
 * bytes instead of a read past its end.
 */
#include "engine/protocol.h"

#include <cstdio>

namespace openframe::engine {

namespace {

char at(std::string_view bytes, std::size_t offset) {
    return offset < bytes.size() ? bytes[offset] : '\0';
}

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// An address as the two digits every frame carries: 4 is "04".
constexpr std::array<char, 2> two_digits(int address) {
    return {static_cast<char>('0' + address / 10), static_cast<char>('0' + address % 10)};
}
// two_digits has no range check of its own: 100 would make its tens digit '0' + 10, which is a
// colon.
static_assert(kUnitAddress >= 0 && kUnitAddress <= 99 && kReplyAddress >= 0 && kReplyAddress <= 99);
constexpr std::array<char, 2> kReplyDigits = two_digits(kReplyAddress);

std::string address_digits() {
    const auto digits = two_digits(kUnitAddress);
    return {digits.begin(), digits.end()};
}

}  // namespace

std::string query_frame(char letter) {
    return "%" + address_digits() + letter + kCr;
}

std::string version_query_frame() {
    return "%@" + address_digits() + "SR\r";
}

// The width of three is a minimum: 5 goes out as 005 and -5 as -05, while 1000 takes four digits.
// Two ints of 11 characters at most, with '#', letter, CR and ending zero, need 26 bytes.
std::string set_frame(int address, char letter, std::int32_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "#%02d%c%03d\r", address, letter, static_cast<int>(value));
    return text;
}

std::string action_frame(Action action) {
    const char* word = "wr";
    switch (action) {
        case Action::Write:
            word = "wr";
            break;
        case Action::Start:
            word = "start";
            break;
        case Action::Stop:
            word = "stop";
            break;
    }
    return "@" + address_digits() + word + kCr;
}

const char* action_name(Action action) {
    switch (action) {
        case Action::Start:
            return "start";
        case Action::Stop:
            return "stop";
        case Action::Write:
            break;
    }
    return "write";
}

bool reply_matches(std::string_view bytes, std::string_view letters) {
    if (at(bytes, 0) != '#' || at(bytes, 1) != kReplyDigits[0] || at(bytes, 2) != kReplyDigits[1]) {
        return false;
    }
    for (std::size_t i = 0; i < letters.size(); ++i) {
        if (at(bytes, 3 + i) != letters[i]) {
            return false;
        }
    }
    return true;
}

std::int32_t read_field(std::string_view bytes, std::size_t offset) {
    // The three characters are copied into a zero-ended text first, so the
    // conversion never looks past them.
    const char field[4] = {at(bytes, offset), at(bytes, offset + 1), at(bytes, offset + 2), '\0'};
    // The ending zero is neither blank, sign nor digit, so it stops each loop. " -5" gives -5, a
    // lone sign gives 0, and three digits cannot overflow.
    const char* p = field;
    while (is_blank(*p)) {
        ++p;
    }
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    std::int32_t value = 0;
    while (is_digit(*p)) {
        value = value * 10 + (*p - '0');
        ++p;
    }
    return negative ? -value : value;
}

std::string version_text(std::string_view bytes) {
    std::string text;
    for (std::size_t offset = 3; offset <= 7; ++offset) {
        const char c = at(bytes, offset);
        if (c == '\0') {
            break;
        }
        text += c;
    }
    return text;
}

char status_code(std::string_view bytes) {
    return at(bytes, kStatusOffset);
}

Measurements read_measurements(std::string_view bytes) {
    // A field arrived when its first byte would start a number.
    const auto arrived = [&](std::size_t offset) {
        // CR is left out here although read_field skips it as a blank: in "#02?123\r" offset 7
        // holds the CR, so current reads 0 but does not count as arrived.
        const char c = at(bytes, offset);
        return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == ' ';
    };
    Measurements m;
    m.phase = read_field(bytes, 4);
    m.current = read_field(bytes, 7);
    m.tracking = read_field(bytes, 10);
    m.phase_arrived = arrived(4);
    m.current_arrived = arrived(7);
    m.tracking_arrived = arrived(10);
    // Fields are three characters wide from offset 4, so three put the CR at 13 and a fourth moves
    // it to 16. Without either, form stays Neither, with the first three fields still filled.
    if (at(bytes, 16) == kCr) {
        m.form = MeasureForm::Long;
        m.ac_current = read_field(bytes, 13);
    } else if (at(bytes, 13) == kCr) {
        m.form = MeasureForm::Short;
    }
    return m;
}

std::string escape(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + 4);
    for (const char c : bytes) {
        // Where char is signed, 0xE9 would be negative and print as FFFFFFE9, too long for hex.
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\0':
                out += "\\0";
                break;
            // Doubled, so that a backslash followed by r in the input can't be mistaken for a
            // carriage return.
            case '\\':
                out += "\\\\";
                break;
            default:
                if (u < 0x20 || u >= 0x7f) {
                    char hex[8];
                    std::snprintf(hex, sizeof hex, "\\x%02X", u);
                    out += hex;
                } else {
                    out += c;
                }
        }
    }
    return out;
}

}  // namespace openframe::engine
