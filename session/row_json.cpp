/*
 * Builds a JSON object from a row by pairing each filled cell with its name from kColumns, in
 * column order, while json_value picks number or text.
 */
#include "session/row_json.h"

#include <charconv>
#include <cstddef>

namespace openframe::session {

namespace {

nlohmann::ordered_json json_value(const std::string& text) {
    long long number = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, number);
    // The whole cell has to be consumed: "1.50" stops at the dot, so it goes on to the decimal
    // attempt and gives 1.5, while "7a" stays text.
    if (ec == std::errc() && ptr == end) {
        return number;
    }
    double decimal = 0.0;
    const auto [dptr, dec] = std::from_chars(text.data(), end, decimal);
    if (dec == std::errc() && dptr == end) {
        return decimal;
    }
    return text;
}

}  // namespace

nlohmann::ordered_json row_json(const Row& row) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (std::size_t i = 0; i < kColumnCount && i < row.size(); ++i) {
        if (!row[i].empty()) {
            object[kColumns[i]] = i == 0 ? nlohmann::ordered_json(row[i]) : json_value(row[i]);
        }
    }
    return object;
}

}  // namespace openframe::session
