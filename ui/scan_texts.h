// What a resonance scan came to, in the operator's language. The engine
// words the same for openframe-cli and the recordings, in English; the
// window says it here, sentence by sentence, so that each can be translated
// whole.
#pragma once

#include <QString>

#include "engine/resonance_scan.h"
#include "engine/scan_plan.h"

namespace openframe::ui {

// "Resonance scan finished. Restored frequency 28.060 kHz, ...": what ended
// the scan and what was put back; engine::outcome_text in English.
QString scan_outcome_text(const engine::ResonanceScan& scan);

// "The current peak lies at the top end of the range ...", empty when the
// result lies inside; engine::range_end_text in English.
QString scan_range_end_text(const engine::ScanSummary& summary, const engine::ScanPlan& plan);

}  // namespace openframe::ui
