#include "cli/loop_output.h"

#include <charconv>
#include <cstddef>

#include <nlohmann/json.hpp>

#include "session/csv.h"

namespace openframe::cli {

namespace {

// Counting from 2 skips the time columns; the text line starts with seconds.
constexpr std::size_t kFirstValueColumn = 2;
constexpr std::size_t kSecondsColumn = 1;

nlohmann::ordered_json json_value(const std::string& text) {
    long long number = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, number);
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

std::string json_line(const session::Row& row) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (std::size_t i = 0; i < session::kColumnCount; ++i) {
        if (!row[i].empty()) {
            object[session::kColumns[i]] =
                i == 0 ? nlohmann::ordered_json(row[i]) : json_value(row[i]);
        }
    }
    return object.dump() + "\n";
}

std::string text_line(const session::Row& row) {
    std::string line = row[kSecondsColumn] + " s";
    for (std::size_t i = kFirstValueColumn; i < session::kColumnCount; ++i) {
        if (!row[i].empty()) {
            line += "  ";
            line += session::kColumns[i];
            line += '=';
            line += row[i];
        }
    }
    return line + "\n";
}

}  // namespace

std::string loop_header(MonitorForm form) {
    if (form != MonitorForm::Csv) {
        return {};
    }
    const session::Row header = session::header_row();
    return session::csv_line(header);
}

std::string loop_line(MonitorForm form, const engine::Reading& loop, const session::Stamp& stamp) {
    const session::Row row = session::format_row(loop, stamp);
    switch (form) {
        case MonitorForm::Csv:
            return session::csv_line(row);
        case MonitorForm::Jsonl:
            return json_line(row);
        case MonitorForm::Text:
            break;
    }
    return text_line(row);
}

std::string event_line(MonitorForm form, const std::string& text, const session::Stamp& stamp) {
    const session::Row row = session::event_row(text, stamp);
    switch (form) {
        case MonitorForm::Csv:
            return session::csv_line(row);
        case MonitorForm::Jsonl:
            return json_line(row);
        case MonitorForm::Text:
            break;
    }
    return {};
}

}  // namespace openframe::cli
