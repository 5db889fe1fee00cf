/*
 * Turns scan points and their summary into text, CSV or JSON strings and writes nothing itself. A
 * caller puts out scan_header, one scan_row per point and scan_result in that order; each returns
 * an empty string where its form has nothing to say, so the same three calls serve every form.
 * Text and CSV rows share the column texts of row_of, while JSON is built from the measured
 * values.
 */
#include "cli/scan_output.h"

#include <vector>

#include <nlohmann/json.hpp>

#include "engine/frequency.h"
#include "engine/settings.h"
#include "session/csv.h"

namespace openframe::cli {

namespace {

using Fields = std::vector<std::string>;

// These names pair with row_of by position, and scan_row indexes both with one counter: a column
// added, dropped or moved here must change there too.
const Fields kHeader{"index", "khz", "phase", "current", "tracking", "ac_current"};

// Column texts as a recorded session writes them: tracking as shown, the AC
// current empty for a board without it.
Fields row_of(const engine::ScanPoint& p) {
    const engine::Measurements& m = p.measurements;
    return {std::to_string(p.index),
            engine::khz_text(p.index),
            engine::plain_text(m.phase),
            engine::plain_text(m.current),
            engine::tracking_text(m.tracking),
            m.form == engine::MeasureForm::Long ? engine::plain_text(m.ac_current) : ""};
}

// Null covers two cases: no index, and an index for which engine::khz gives no value.
nlohmann::ordered_json khz_json(std::optional<std::int32_t> index) {
    const auto khz = index ? engine::khz(*index) : std::nullopt;
    return khz ? nlohmann::ordered_json(*khz) : nlohmann::ordered_json(nullptr);
}

nlohmann::ordered_json index_json(std::optional<std::int32_t> index) {
    return index ? nlohmann::ordered_json(*index) : nlohmann::ordered_json(nullptr);
}

std::string json_result(const std::vector<engine::ScanPoint>& points) {
    const engine::ScanSummary s = engine::summarise(points);
    nlohmann::ordered_json object;
    object["suggested_index"] = index_json(s.suggested_index);
    object["suggested_khz"] = khz_json(s.suggested_index);
    object["basis"] = engine::basis_name(s.basis);
    object["peak_current_index"] = index_json(s.peak_current_index);
    object["peak_current_khz"] = khz_json(s.peak_current_index);
    object["phase_crossing_index"] = index_json(s.phase_crossing_index);
    object["phase_crossing_khz"] = khz_json(s.phase_crossing_index);
    // Made an array outright, so that no points give [] and not null.
    nlohmann::ordered_json steps = nlohmann::ordered_json::array();
    for (const engine::ScanPoint& p : points) {
        const engine::Measurements& m = p.measurements;
        // Each step carries the same six keys: without the long form ac_current is null, not left
        // out.
        steps.push_back({{"index", p.index},
                         {"khz", khz_json(p.index)},
                         {"phase", m.phase},
                         {"current", m.current},
                         {"tracking", engine::shown_tracking(m.tracking)},
                         {"ac_current", m.form == engine::MeasureForm::Long
                                            ? nlohmann::ordered_json(m.ac_current)
                                            : nlohmann::ordered_json(nullptr)}});
    }
    object["steps"] = std::move(steps);
    return object.dump() + "\n";
}

std::string at_text(std::optional<std::int32_t> index) {
    return index ? "index=" + std::to_string(*index) + "  khz=" + engine::khz_text(*index) : "none";
}

}  // namespace

std::string scan_header(ScanForm form) {
    return form == ScanForm::Csv ? session::csv_line(kHeader) : std::string();
}

std::string scan_row(ScanForm form, const engine::ScanPoint& point) {
    const Fields row = row_of(point);
    switch (form) {
        case ScanForm::Csv:
            return session::csv_line(row);
        case ScanForm::Json:
            return {};
        case ScanForm::Text:
            break;
    }
    std::string line;
    for (std::size_t i = 0; i < kHeader.size(); ++i) {
        // An empty text drops its name too, so a board without AC current gives a line without
        // "ac_current="; CSV keeps the empty column instead.
        if (!row[i].empty()) {
            line += (line.empty() ? "" : "  ") + kHeader[i] + "=" + row[i];
        }
    }
    return line + "\n";
}

std::string scan_result(ScanForm form, const std::vector<engine::ScanPoint>& points) {
    switch (form) {
        case ScanForm::Csv:
            return {};
        case ScanForm::Json:
            return json_result(points);
        case ScanForm::Text:
            break;
    }
    // The summary is worked out from the points passed in, by the same call as the JSON result, so
    // both forms agree on the same scan.
    const engine::ScanSummary s = engine::summarise(points);
    return "peak current    " + at_text(s.peak_current_index) + "\n" +  //
           "phase crossing  " + at_text(s.phase_crossing_index) + "\n" + "suggested       " +
           at_text(s.suggested_index) + "  basis=" + engine::basis_name(s.basis) + "\n";
}

std::string suggestion_text(const engine::ScanSummary& s) {
    // Guards the dereferences below, which need an index.
    if (!s.suggested_index) {
        return "nothing measured";
    }
    // A basis other than Phase reads as the current peak.
    return "suggested index " + std::to_string(*s.suggested_index) + " (" +
           engine::frequency_text(*s.suggested_index) + ", from the " +
           (s.basis == engine::ScanSummary::Basis::Phase ? "phase crossing" : "current peak") + ")";
}

}  // namespace openframe::cli
