// A resonance scan on standard output: one line or CSV row per index as it is
// measured, and the result as text or one JSON object.
#pragma once

#include <string>
#include <vector>

#include "engine/scan_plan.h"

namespace openframe::cli {

enum class ScanForm { Text, Csv, Json };

// What comes before the first index: the CSV header, nothing otherwise.
std::string scan_header(ScanForm form);
// One index as measured; nothing in JSON, which comes whole at the end.
std::string scan_row(ScanForm form, const engine::ScanPoint& point);
// The result after the last index: the text summary or the JSON object with
// every row; nothing in CSV.
std::string scan_result(ScanForm form, const std::vector<engine::ScanPoint>& points);
// The suggestion in one sentence, for standard error beside CSV.
std::string suggestion_text(const engine::ScanSummary& summary);

}  // namespace openframe::cli
