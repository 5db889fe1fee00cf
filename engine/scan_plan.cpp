/*
 * Turns a scan plan into frequency indices, then turns the points measured there into a suggested
 * index and, when a result sits on the edge of the range, a plan for the range next to it. Data
 * runs from indices() through summarise() to result_at_end() and on to plan_beyond(), with plain
 * values in and out and no state kept between calls. The end tests walk the plan again, so a
 * summary must be paired with the plan its points came from.
 */
#include "engine/scan_plan.h"

#include <algorithm>
#include <cstdlib>

#include "engine/frequency.h"

namespace openframe::engine {

namespace {

// Both limits are allowed values.
void check_range(const char* what, std::int32_t value, std::int32_t low, std::int32_t high) {
    if (value < low || value > high) {
        throw ScanPlanError(std::string(what) + " must be " + std::to_string(low) + ".." +
                            std::to_string(high) + ", not " + std::to_string(value));
    }
}

std::int32_t distance_from_centre(const ScanPoint& p) {
    return std::abs(p.measurements.phase - kPhaseCentre);
}

}  // namespace

std::vector<std::int32_t> ScanPlan::indices() const {
    std::vector<std::int32_t> out;
    // A step of 0 would never move the loop below on, and a negative one would move it away from
    // its end.
    if (step < 1) {
        return out;
    }
    // The last index visited can fall short of to: 10..15 in steps of 2 gives 10, 12 and 14. With
    // from above to the result is empty.
    for (std::int32_t i = from; i <= to; i += step) {
        out.push_back(i);
    }
    return out;
}

ScanPlan default_plan(std::int32_t index) {
    // An index outside the table is moved to its nearest end first, so -5 gives 0..40. Near an end
    // the range is cut, not shifted: index 10 gives 0..50.
    const std::int32_t centre = std::clamp(index, 0, kLastFrequencyIndex);
    return ScanPlan{.from = std::max(0, centre - kScanHalfWidth),
                    .to = std::min(kLastFrequencyIndex, centre + kScanHalfWidth)};
}

// The order matters: from is checked first because it then serves as the lower limit for to.
void check_plan(const ScanPlan& plan) {
    check_range("the first index", plan.from, 0, kLastFrequencyIndex);
    check_range("the last index", plan.to, plan.from, kLastFrequencyIndex);
    check_range("the step", plan.step, 1, kLastFrequencyIndex);
    check_range("the power cap", plan.power, kScanMinPower, kScanMaxPower);
}

ScanSummary summarise(const std::vector<ScanPoint>& points) {
    ScanSummary summary;
    if (points.empty()) {
        return summary;
    }
    // The empty case has returned above, so peak can be dereferenced. Of several points with the
    // same highest current, the earliest wins.
    const auto peak =
        std::max_element(points.begin(), points.end(), [](const auto& a, const auto& b) {
            return a.measurements.current < b.measurements.current;
        });
    summary.peak_current_index = peak->index;

    // The sign of the phase's offset from its centre changes across the
    // resonance; a point right on the centre is a crossing by itself.
    std::optional<std::int32_t> best;
    // Keeps the crossing nearest the current peak. A tie keeps the earlier one: with the peak at
    // 100, a crossing at 98 stays when 102 follows.
    const auto consider = [&](std::int32_t index) {
        if (!best || std::abs(index - peak->index) < std::abs(*best - peak->index)) {
            best = index;
        }
    };
    for (std::size_t i = 0; i < points.size(); ++i) {
        const std::int32_t here = points[i].measurements.phase - kPhaseCentre;
        if (here == 0) {
            consider(points[i].index);
            continue;
        }
        // The last point has no partner to form a pair with, but it has already been counted above
        // if it lies right on the centre.
        if (i + 1 == points.size()) {
            break;
        }
        const std::int32_t next = points[i + 1].measurements.phase - kPhaseCentre;
        // A next point right on the centre is left to its own turn. Otherwise opposite signs mark
        // a crossing: phases 480 and 530 give offsets -20 and 30, so the first index is taken.
        // Equal distances also take the first.
        if (next != 0 && (here < 0) != (next < 0)) {
            const bool nearer_here =
                distance_from_centre(points[i]) <= distance_from_centre(points[i + 1]);
            consider(nearer_here ? points[i].index : points[i + 1].index);
        }
    }
    summary.phase_crossing_index = best;
    summary.basis = best ? ScanSummary::Basis::Phase : ScanSummary::Basis::Current;
    summary.suggested_index = best ? best : summary.peak_current_index;
    return summary;
}

const char* basis_name(ScanSummary::Basis basis) {
    return basis == ScanSummary::Basis::Phase ? "phase" : "current";
}

namespace {

RangeEnd end_of(std::optional<std::int32_t> index, const ScanPlan& plan) {
    const std::vector<std::int32_t> indices = plan.indices();
    // A single index would be both ends at once, so it counts as neither.
    if (!index || indices.size() < 2) {
        return RangeEnd::None;
    }
    if (*index == indices.front()) {
        return RangeEnd::Low;
    }
    // Compares with the last index visited, which need not be plan.to.
    return *index == indices.back() ? RangeEnd::High : RangeEnd::None;
}

}  // namespace

RangeEnd result_at_end(const ScanSummary& summary, const ScanPlan& plan) {
    // A suggestion well inside the range does not settle it: with a crossing at 150 and the
    // current peak at the last index, 168, the answer is still High.
    for (const auto index :
         {summary.suggested_index, summary.peak_current_index, summary.phase_crossing_index}) {
        if (const RangeEnd end = end_of(index, plan); end != RangeEnd::None) {
            return end;
        }
    }
    return RangeEnd::None;
}

std::optional<ScanPlan> plan_beyond(const ScanPlan& plan, RangeEnd end) {
    const std::vector<std::int32_t> indices = plan.indices();
    // The empty test protects front() and back() below.
    if (end == RangeEnd::None || indices.empty()) {
        return std::nullopt;
    }
    const std::int32_t width = plan.to - plan.from;
    ScanPlan next = plan;
    if (end == RangeEnd::High) {
        if (indices.back() >= kLastFrequencyIndex) {
            return std::nullopt;
        }
        // The new range starts on the last index visited: 128..168 continues as 168..208, unless
        // the table ends sooner.
        next.from = indices.back();
        next.to = std::min(kLastFrequencyIndex, indices.back() + width);
    } else {
        if (indices.front() <= 0) {
            return std::nullopt;
        }
        next.to = indices.front();
        next.from = std::max(0, indices.front() - width);
    }
    return next;
}

std::string range_end_text(const ScanSummary& summary, const ScanPlan& plan) {
    const RangeEnd end = result_at_end(summary, plan);
    if (end == RangeEnd::None) {
        return {};
    }
    const bool high = end == RangeEnd::High;
    const std::int32_t index = high ? plan.indices().back() : plan.indices().front();
    // The peak is named when both lie on this end. If it does not lie there, the crossing must,
    // since the suggestion is always one of the two.
    const char* what =
        end_of(summary.peak_current_index, plan) == end ? "current peak" : "phase crossing";
    return std::string("The ") + what + " lies at the " + (high ? "top" : "bottom") +
           " end of the range (index " + std::to_string(index) + ", " + frequency_text(index) +
           "): the resonance may lie " + (high ? "above" : "below") + " it.";
}

}  // namespace openframe::engine
