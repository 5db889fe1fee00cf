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

// A row as CSV or JSON; text has a form of its own for each kind of row.
std::string data_line(MonitorForm form, const session::Row& row) {
    return form == MonitorForm::Csv ? session::csv_line(row) : json_line(row);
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
    return form == MonitorForm::Text ? text_line(row) : data_line(form, row);
}

std::string event_line(MonitorForm form, const std::string& text, const session::Stamp& stamp) {
    return form == MonitorForm::Text ? std::string()
                                     : data_line(form, session::event_row(text, stamp));
}

}  // namespace openframe::cli
