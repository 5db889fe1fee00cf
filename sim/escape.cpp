/*
 * Rewrites bytes as printable text, with named escapes tried before the hex form, so a CR becomes
 * "\r" and not "\x0D".
 */
#include "sim/escape.h"

#include <cstdio>

namespace openframe::sim {

namespace {

const char* named(char c) {
    switch (c) {
        case '\r':
            return "\\r";
        case '\n':
            return "\\n";
        case '\t':
            return "\\t";
        case '\0':
            return "\\0";
        case '\\':
            return "\\\\";
        default:
            return nullptr;
    }
}

}  // namespace

std::string escape(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + 4);
    for (const char c : bytes) {
        // Where char is signed, a byte such as 0xFF would be negative and print as more than two
        // hex digits.
        const auto u = static_cast<unsigned char>(c);
        if (const char* name = named(c)) {
            out += name;
        } else if (u < 0x20 || u >= 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", u);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace openframe::sim
