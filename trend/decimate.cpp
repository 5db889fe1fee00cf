/*
 * Reduces a time-ordered history to a given number of pixel columns, keeping each column's lowest
 * and highest value per meter and merging markers that share a column. In Thinning, lines()
 * decides whether the last walk can go on or must restart, feeds samples through add(), then puts
 * the still open columns on top of a copy of the finished ones. The decimate() functions run it
 * once from scratch, while decimate_markers() makes its own walk over the same ColumnGrid.
 */
#include "trend/decimate.h"

#include <cmath>
#include <cstdint>
#include <utility>

namespace openframe::trend {

std::int64_t ColumnGrid::of(Time t) const {
    // Spans up to centuries in milliseconds times a few thousand columns
    // stay far inside 64 bits.
    const std::int64_t c = (t - t0).count() * columns / span;
    // Rounding down sends t1 one column too far: with a span of 1000 and 4 columns, 999 ms gives 3
    // but 1000 ms gives 4, pulled back to 3.
    return c < columns ? c : columns - 1;
}

Time ColumnGrid::start_of(std::int64_t c) const {
    if (c >= columns) {
        return Time::max();  // the end of the range is in the last column
    }
    // Rounds up because of() rounds down: with a span of 1000 and 3 columns, column 1 starts at
    // 334, as 334 * 3 / 1000 is 1 while 333 * 3 / 1000 is still 0.
    return t0 + std::chrono::milliseconds{(c * span + columns - 1) / columns};
}

void Thinning::Extremes::take(const Point& p) {
    // Strict comparisons keep the earliest of equal extremes.
    if (p.value < low.value) {
        low = p;
    }
    if (p.value > high.value) {
        high = p;
    }
}

void Thinning::Extremes::flush(std::vector<Point>& out) const {
    const bool low_first = low.time <= high.time;
    Point first = low_first ? low : high;
    Point second = low_first ? high : low;
    // The run starts at the column's first point whichever extreme it is.
    first.starts_run = starts_run;
    second.starts_run = false;
    out.push_back(first);
    if (second.time != first.time || second.value != first.value) {
        out.push_back(second);
    }
}

void Thinning::restart(const History& history, MeterSet meters, Time t0, Time t1,
                       std::size_t columns) {
    grid_ = ColumnGrid(t0, t1, columns);
    meters_ = meters;
    for (auto& line : closed_) {
        line.clear();
    }
    state_ = {};
    column_ = -1;
    // An end at t0 makes the first sample given to add() look up its column.
    column_end_ = t0;
    next_ = history.first_sample_at(t0);
    walked_ = true;
}

void Thinning::add(const Sample& s) {
    // The column's end is checked first, so the division in Grid::of runs
    // once per column rather than once per sample.
    if (s.time >= column_end_) {
        column_ = grid_.of(s.time);
        column_end_ = grid_.start_of(column_ + 1);
    }
    for (std::size_t m = 0; m < engine::kMeterCount; ++m) {
        if (!meters_[m]) {
            continue;
        }
        LineState& line = state_[m];
        const float value = s.values[m];
        if (std::isnan(value)) {
            line.broken = true;
            continue;
        }
        if (line.current >= 0 && s.time - line.previous > kLineGap) {
            line.broken = true;
        }
        line.previous = s.time;
        const Point p{s.time, value, false};
        // A line whose values were missing lags behind column_, so its old column is closed only
        // when its next value arrives.
        if (column_ != line.current) {
            if (line.current >= 0) {
                line.column.flush(closed_[m]);
            }
            line.current = column_;
            line.column = {p, p, line.broken};
        } else {
            line.column.take(p);
        }
        line.broken = false;
    }
}

const Lines& Thinning::lines(const History& history, MeterSet meters, Time t0, Time t1,
                             std::size_t columns) {
    const bool same_view = walked_ && grid_.t0 == t0 && grid_.t1 == t1 &&
                           grid_.columns == static_cast<std::int64_t>(columns) && meters_ == meters;
    // Samples only appended: the first is where it was and the last walked
    // is still at its index.
    const bool appended = same_view && history.size() > 0 && next_ <= history.size() &&
                          history.sample(0).time == first_ &&
                          (next_ == 0 || history.sample(next_ - 1).time == last_);
    resumed_ = appended;
    if (!appended) {
        restart(history, meters, t0, t1, columns);
    }
    for (auto& line : out_) {
        line.clear();
    }
    if (!grid_.usable() || meters.none()) {
        return out_;
    }
    for (; next_ < history.size(); ++next_) {
        const Sample& s = history.sample(next_);
        // next_ stays on this sample, so a resumed walk meets it again instead of skipping it.
        if (s.time > t1) {
            break;
        }
        add(s);
    }
    if (history.size() > 0) {
        first_ = history.sample(0).time;
        last_ = next_ > 0 ? history.sample(next_ - 1).time : Time{};
    }
    for (std::size_t m = 0; m < engine::kMeterCount; ++m) {
        // The open column is flushed into out_ alone; closed_ and state_ stay as they were, so
        // samples appended later can still change its extremes.
        out_[m] = closed_[m];
        if (state_[m].current >= 0) {
            state_[m].column.flush(out_[m]);
        }
    }
    return out_;
}

Lines decimate(const History& history, MeterSet meters, Time t0, Time t1, std::size_t columns) {
    Thinning thinning;
    return thinning.lines(history, meters, t0, t1, columns);
}

std::vector<Point> decimate(const History& history, engine::Meter meter, Time t0, Time t1,
                            std::size_t columns) {
    MeterSet one;
    one.set(engine::index_of(meter));
    return std::move(decimate(history, one, t0, t1, columns)[engine::index_of(meter)]);
}

std::vector<MarkerPoint> decimate_markers(const History& history, Marker::Kind kind, Time t0,
                                          Time t1, std::size_t columns) {
    std::vector<MarkerPoint> out;
    const ColumnGrid grid(t0, t1, columns);
    if (!grid.usable()) {
        return out;
    }
    std::int64_t current = -1;
    for (std::size_t i = history.first_marker_at(t0); i < history.marker_count(); ++i) {
        const Marker& m = history.marker(i);
        if (m.time > t1) {
            break;
        }
        if (m.kind != kind) {
            continue;
        }
        const std::int64_t c = grid.of(m.time);
        // Relies on markers coming in time order. With a range of 0 to 1000 ms and 10 columns,
        // markers at 120, 180 and 250 give one point at 120 with count 2 and one at 250 with count
        // 1.
        if (c == current) {
            ++out.back().count;
        } else {
            out.push_back({m.time, i, 1});
            current = c;
        }
    }
    return out;
}

}  // namespace openframe::trend
