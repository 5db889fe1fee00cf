/*
 * Builds lines of comma-separated text: both public functions pass their values through
 * append_field, which alone decides on quoting, so a single field and a full line come out alike.
 */
#include "session/csv.h"

namespace openframe::session {

namespace {

void append_field(std::string& out, std::string_view value) {
    if (value.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += value;
        return;
    }
    out += '"';
    for (const char c : value) {
        if (c == '"') {
            out += '"';
        }
        out += c;
    }
    out += '"';
}

}  // namespace

std::string csv_field(std::string_view value) {
    std::string out;
    append_field(out, value);
    return out;
}

std::string csv_line(std::span<const std::string> fields) {
    std::string out;
    // Two bytes for the CRLF, then each field with its comma: "ab" and "c" give 2 + 3 + 2 = 7.
    std::size_t size = 2;
    for (const std::string& f : fields) {
        size += f.size() + 1;
    }
    out.reserve(size + 8);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            out += ',';
        }
        append_field(out, fields[i]);
    }
    out += "\r\n";
    return out;
}

}  // namespace openframe::session
