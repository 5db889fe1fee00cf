// Thins a series to what a plot of a given width can show: per pixel column
// its lowest and highest value, so a redraw costs the same for a minute of
// data as for a full history.
#pragma once

#include <chrono>
#include <cstddef>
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
