#include "ui/trend_strokes.h"

#include <algorithm>
#include <cmath>

namespace openframe::ui {

namespace {

// The column being gathered: its pixel column and the heights passed.
struct Column {
    double x = 0;
    double low = 0;
    double high = 0;

    // Two pixels wide, but one where the next column follows at once: that
    // column covers the second pixel, and filling it twice is what a long
    // dense line spent most of its painting on.
    void flush(Strokes& out, int width) const {
        const int top = static_cast<int>(std::floor(low));
        out.columns.append(
            QRect(static_cast<int>(x), top, width, static_cast<int>(std::floor(high)) - top + 2));
    }
};

}  // namespace

void add_strokes(const std::vector<trend::Point>& points, const PixelMap& map, Strokes& out) {
    Column column;
    QPointF last;
    bool open = false;
    for (const trend::Point& p : points) {
        const QPointF here = map.at(p);
        const double x = std::floor(here.x());
        const double y = here.y();
        if (open && !p.starts_run && x == column.x) {
            column.low = std::min(column.low, y);
            column.high = std::max(column.high, y);
        } else if (open && !p.starts_run && x == column.x + 1) {
            // The step from the last point is taken into this column's stroke.
            column.flush(out, 1);
            column = {x, std::min(y, last.y()), std::max(y, last.y())};
        } else {
            if (open) {
                column.flush(out, 2);
                if (!p.starts_run) {
                    out.lines.append(QLineF(last, here));
                }
            }
            column = {x, y, y};
            open = true;
        }
        last = here;
    }
    if (open) {
        column.flush(out, 2);
    }
}

}  // namespace openframe::ui
