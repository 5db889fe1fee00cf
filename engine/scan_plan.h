// A resonance scan as plain values: which frequency indices it visits at what
// power, what it measured at each, and where that puts the resonance.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/protocol.h"

namespace openframe::engine {

// The phase as received reads this at resonance.
inline constexpr std::int32_t kPhaseCentre = 500;

inline constexpr std::int32_t kScanHalfWidth = 40;  // default indices either side
inline constexpr std::int32_t kScanDefaultPower = 20;
// Above this the scan would drive a new transducer harder than a first look needs.
inline constexpr std::int32_t kScanMaxPower = 50;
inline constexpr std::int32_t kScanMinPower = 1;

// A plan the scan cannot run; what() names the value and its range.
class ScanPlanError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct ScanPlan {
    std::int32_t from = 0;  // frequency indices, from <= to
    std::int32_t to = 0;
    std::int32_t step = 1;
    std::int32_t power = kScanDefaultPower;  // percent, the cap the board is driven at

    // from, from + step, ... up to to.
    std::vector<std::int32_t> indices() const;
    friend bool operator==(const ScanPlan&, const ScanPlan&) = default;
};

// kScanHalfWidth indices either side of index, cut at the table's ends.
ScanPlan default_plan(std::int32_t index);

// Throws ScanPlanError.
void check_plan(const ScanPlan& plan);

// One index measured: the loop after the one the frequency was written in.
struct ScanPoint {
    std::int32_t index = 0;
    Measurements measurements;
};

struct ScanSummary {
    enum class Basis : std::uint8_t { Phase, Current };

    std::optional<std::int32_t> peak_current_index;
    // Where the phase passes its centre, the index of the pair nearer to it;
    // with several, the one nearest the current peak.
    std::optional<std::int32_t> phase_crossing_index;
    // The phase crossing when there is one, else the current peak.
    std::optional<std::int32_t> suggested_index;
    Basis basis = Basis::Current;
};

// Nothing in a summary of no points.
ScanSummary summarise(const std::vector<ScanPoint>& points);

// "phase" or "current".
const char* basis_name(ScanSummary::Basis basis);

// The end of the scanned range a result lies on: the resonance may lie beyond
// it, and a suggestion from there is only the best of what was scanned.
enum class RangeEnd : std::uint8_t { None, Low, High };

// Which end the suggestion, else the current peak, else the phase crossing
// lies on; None when all lie inside the range.
RangeEnd result_at_end(const ScanSummary& summary, const ScanPlan& plan);

// The same width and step again, on from that end; nothing when the end is
// the table's own.
std::optional<ScanPlan> plan_beyond(const ScanPlan& plan, RangeEnd end);

// "The current peak lies at the top end of the range (index 168, 27.636 kHz):
// the resonance may lie above it." Empty for RangeEnd::None.
std::string range_end_text(const ScanSummary& summary, const ScanPlan& plan);

}  // namespace openframe::engine
