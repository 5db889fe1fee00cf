// A thinned line as the strokes a raster painter draws fastest: per pixel
// column one vertical stroke from the lowest to the highest value the line
// passes there, and straight strokes only between columns that are apart.
// Drawn as a polyline, thinned data doubles back in every column and each
// pixel is drawn twice or more; as strokes, about once.
#pragma once

#include <QLineF>
#include <QList>
#include <QPointF>
#include <QRect>

#include <vector>

#include "trend/decimate.h"

namespace openframe::ui {

// Where a time and a value land on the screen.
struct PixelMap {
    trend::Time t0{};
    double left = 0;
    double x_scale = 1;  // pixels per millisecond
    double bottom = 0;
    double y_scale = 1;  // pixels per unit, upwards
    double minimum = 0;  // the value at the bottom

    QPointF at(const trend::Point& p) const {
        return {left + x_scale * static_cast<double>((p.time - t0).count()),
                bottom - y_scale * (static_cast<double>(p.value) - minimum)};
    }
};

struct Strokes {
    // Pixel columns from the lowest to the highest height the line passes in
    // each, two pixels wide where the line does not go on in the next.
    QList<QRect> columns;
    QList<QLineF> lines;
    void clear() {
        columns.clear();
        lines.clear();
    }
};

// Appends the strokes of points to out. A point that starts a run is not
// joined to the one before it.
void add_strokes(const std::vector<trend::Point>& points, const PixelMap& map, Strokes& out);

}  // namespace openframe::ui
