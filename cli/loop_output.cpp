#include "cli/loop_output.h"

#include <cstddef>

#include "session/csv.h"
#include "session/row_json.h"

namespace openframe::cli {

namespace {

// Counting from 2 skips the time columns; the text line starts with seconds.
constexpr std::size_t kFirstValueColumn = 2;
constexpr std::size_t kSecondsColumn = 1;

std::string json_line(const session::Row& row) {
    return session::row_json(row).dump() + "\n";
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
