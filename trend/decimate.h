// Thins a series to what a plot of a given width can show: per pixel column
// its lowest and highest value, so a redraw costs the same for a minute of
// data as for a full history.
#pragma once

#include <array>
#include <bitset>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/meters.h"
#include "trend/history.h"

namespace openframe::trend {

// Samples further apart than this were not read in one stretch of polling
// (the line was down, polling stopped): the line is broken between them
// rather than drawn across a time nothing was read.
inline constexpr std::chrono::milliseconds kLineGap = std::chrono::seconds{3};

struct Point {
    Time time{};
    float value = 0;
    // The line is lifted before this point: it is the first in range, or a
    // missing value or a gap of more than kLineGap lies between it and the
    // previous point. A gap that falls inside one column does not show.
    bool starts_run = false;
    friend bool operator==(const Point&, const Point&) = default;
};

// The meter's values with times in [t0, t1], divided into `columns` equal
// columns: for each column that holds a value, its minimum and maximum in
// the order they were read (one point when they are the same sample), so at
// most 2 * columns points. Missing values are skipped, never filled in.
std::vector<Point> decimate(const History& history, engine::Meter meter, Time t0, Time t1,
                            std::size_t columns);

// The same for several meters in one pass over the history, which is what a
// redraw costs: the history is walked once, not once per line. Meters not in
// the set come back empty.
using MeterSet = std::bitset<engine::kMeterCount>;
using Lines = std::array<std::vector<Point>, engine::kMeterCount>;
Lines decimate(const History& history, MeterSet meters, Time t0, Time t1, std::size_t columns);

// Maps times in [t0, t1] onto pixel columns 0..columns-1; t1 falls in the
// last.
struct ColumnGrid {
    Time t0{};
    Time t1{};
    std::int64_t span = 0;
    std::int64_t columns = 0;

    ColumnGrid() = default;
    ColumnGrid(Time from, Time to, std::size_t count)
        : t0(from), t1(to), span((to - from).count()), columns(static_cast<std::int64_t>(count)) {}
    bool usable() const { return span > 0 && columns > 0; }
    std::int64_t of(Time t) const;
    // The first time of column c: of() maps it and nothing before it to c.
    Time start_of(std::int64_t c) const;
};

// Lines for a view redrawn as the history grows. While the range, the width
// and the meters stay the same and the history only gained samples since
// the last call, only the new samples are walked: a view whose range moves
// in steps redraws hours of data for the cost of a few loops. Anything else
// (another range, a cleared or full history) walks the view again. The
// lines are always those decimate() gives.
class Thinning {
  public:
    const Lines& lines(const History& history, MeterSet meters, Time t0, Time t1,
                       std::size_t columns);
    // Whether the last lines() went on from where the one before left off:
    // the lines changed only from the column that was then the last.
    bool resumed() const { return resumed_; }

  private:
    // The extremes of one column, put out as one or two points in time order.
    struct Extremes {
        Point low;
        Point high;
        bool starts_run = false;
        void take(const Point& p);
        void flush(std::vector<Point>& out) const;
    };
    // Where one meter's line stands in the walk.
    struct LineState {
        Extremes column{};
        std::int64_t current = -1;  // the column being gathered, -1 before the first
        bool broken = true;
        Time previous{};
    };

    void restart(const History& history, MeterSet meters, Time t0, Time t1, std::size_t columns);
    void add(const Sample& s);

    ColumnGrid grid_;
    MeterSet meters_;
    // Lines up to the columns still open, which lines() adds on top.
    Lines closed_;
    std::array<LineState, engine::kMeterCount> state_{};
    std::int64_t column_ = -1;
    Time column_end_{};
    // How far the history was walked: the next sample's index, and the time
    // of the first and last sample then, which tell an append from a change.
    std::size_t next_ = 0;
    Time first_{};
    Time last_{};
    bool walked_ = false;
    bool resumed_ = false;
    Lines out_;
};

struct MarkerPoint {
    Time time{};        // of the first marker in the column
    std::size_t first;  // its index in the history
    std::size_t count;  // markers of this kind in the column
    friend bool operator==(const MarkerPoint&, const MarkerPoint&) = default;
};

// Markers of one kind in [t0, t1], at most one per column.
std::vector<MarkerPoint> decimate_markers(const History& history, Marker::Kind kind, Time t0,
                                          Time t1, std::size_t columns);

}  // namespace openframe::trend
