#include "trend/decimate.h"

#include <cstdint>

namespace openframe::trend {

namespace {

// Maps times in [t0, t1] onto columns 0..columns-1; t1 falls in the last.
class Columns {
  public:
    Columns(Time t0, Time t1, std::size_t columns)
        : t0_(t0), span_((t1 - t0).count()), columns_(static_cast<std::int64_t>(columns)) {}

    bool usable() const { return span_ > 0 && columns_ > 0; }
    std::int64_t of(Time t) const {
        // Spans up to centuries in milliseconds times a few thousand
        // columns stay far inside 64 bits.
        const std::int64_t c = (t - t0_).count() * columns_ / span_;
        return c < columns_ ? c : columns_ - 1;
    }
    // The first time of column c: of() maps it and nothing before it to c.
    Time start_of(std::int64_t c) const {
        if (c >= columns_) {
            return Time::max();  // the end of the range is in the last column
        }
        return t0_ + std::chrono::milliseconds{(c * span_ + columns_ - 1) / columns_};
    }

  private:
    Time t0_;
    std::int64_t span_;
    std::int64_t columns_;
};

// The extremes of one column, flushed as one or two points in time order.
struct Extremes {
    Point low;
    Point high;
    bool starts_run = false;
    void take(const Point& p) {
        if (p.value < low.value) {
            low = p;
        }
        if (p.value > high.value) {
            high = p;
        }
    }
    void flush(std::vector<Point>& out) const {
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
};

}  // namespace

std::vector<Point> decimate(const History& history, engine::Meter meter, Time t0, Time t1,
                            std::size_t columns) {
    std::vector<Point> out;
    const Columns grid(t0, t1, columns);
    if (!grid.usable()) {
        return out;
    }
    Extremes column{};
    std::int64_t current = -1;
    // Checked first, so the division in Columns::of runs once per column
    // rather than once per sample.
    Time column_end = t0;
    bool broken = true;
    Time previous{};
    for (std::size_t i = history.first_sample_at(t0); i < history.size(); ++i) {
        const Sample& s = history.sample(i);
        if (s.time > t1) {
            break;
        }
        if (!s.has(meter)) {
            broken = true;
            continue;
        }
        if (current >= 0 && s.time - previous > kLineGap) {
            broken = true;
        }
        previous = s.time;
        const Point p{s.time, s.value(meter), false};
        if (s.time >= column_end) {
            if (current >= 0) {
                column.flush(out);
            }
            current = grid.of(s.time);
            column_end = grid.start_of(current + 1);
            column = {p, p, broken};
            broken = false;
        } else {
            column.take(p);
            broken = false;
        }
    }
    if (current >= 0) {
        column.flush(out);
    }
    return out;
}

std::vector<MarkerPoint> decimate_markers(const History& history, Marker::Kind kind, Time t0,
                                          Time t1, std::size_t columns) {
    std::vector<MarkerPoint> out;
    const Columns grid(t0, t1, columns);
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
