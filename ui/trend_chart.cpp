#include "ui/trend_chart.h"

#include <QCursor>
#include <QDateTime>
#include <QLegend>
#include <QList>
#include <QPalette>
#include <QPen>
#include <QRegion>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/meters.h"
#include "engine/settings.h"
#include "ui/language.h"
#include "ui/panel_display.h"
#include "ui/trend_strokes.h"

namespace openframe::ui {

namespace {

using engine::Meter;
using trend::Marker;

// Line width in pixels, as the bars' colours are seen best.
constexpr int kLineWidth = 2;
// Pixels beside the legend for the frame and the chart's own padding.
constexpr int kLegendSlack = 24;
// Markers are 9 pixels wide: one per 9 pixel columns shows as much as one
// for each, and costs a ninth to draw.
constexpr int kMarkerSize = 9;
constexpr int kMarkerColumnPixels = kMarkerSize;
// Pixels left of the last column drawn that a new sample may change: the
// column itself, its stroke into the next, and the second pass a pixel over.
constexpr int kChangedMargin = 4;
// A dashed line: this many pixel columns drawn, as many left out.
constexpr int kDash = 5;

// Phase, current and AC current share the left axis up to the largest of
// their bars; potentiometer and tracking (as shown) share the right one.
bool on_narrow_axis(Meter m) {
    return m == Meter::Potentiometer || m == Meter::Tracking;
}
constexpr int kWideMaximum =
    std::max({engine::info(Meter::Phase).maximum, engine::info(Meter::Current).maximum,
              engine::info(Meter::AcCurrent).maximum});
constexpr int kNarrowMaximum = engine::info(Meter::Potentiometer).maximum;
// Ticks of 20 from here to the potentiometer's top take in the lowest
// tracking shown.
constexpr int kNarrowMinimum = -40;
static_assert(kNarrowMinimum <= engine::shown_tracking(0));

// Markers sit in a row just under the top of the plot, on an axis of their
// own that is not shown, so they stay put whatever the values do.
constexpr double kMarkerRow = 0.96;

// What the markers look like. Each kind has a colour no meter uses, so a
// marker never reads as a reading:
//   Start           blue circle         the generator was started
//   Stop            purple square       the generator was stopped
//   Write           orange circle       the settings were stored on the board
//   SettingWritten  teal circle         a set frame went out ("set f=128")
//   ReadError       brown square        a read failed ("read error: ...")
//   Alarm           magenta square      a limit tripped or cleared ("alarm current>650")
//   Reconnect       olive triangle      the line came back after it was lost
struct MarkerStyle {
    const char* name;
    QColor colour;
    QScatterSeries::MarkerShape shape;
};
const std::array<MarkerStyle, trend::kMarkerKindCount>& marker_styles() {
    static const std::array<MarkerStyle, trend::kMarkerKindCount> styles{{
        {QT_TRANSLATE_NOOP("openframe::ui::TrendChart", "Start"), QColor(0, 0, 255),
         QScatterSeries::MarkerShapeCircle},
        {QT_TRANSLATE_NOOP("openframe::ui::TrendChart", "Stop"), QColor(128, 0, 128),
         QScatterSeries::MarkerShapeRectangle},
        {QT_TRANSLATE_NOOP("openframe::ui::TrendChart", "Write"), QColor(255, 140, 0),
         QScatterSeries::MarkerShapeCircle},
        {QT_TRANSLATE_NOOP("openframe::ui::TrendChart", "Set"), QColor(0, 150, 150),
         QScatterSeries::MarkerShapeCircle},
        {QT_TRANSLATE_NOOP("openframe::ui::TrendChart", "Read error"), QColor(139, 69, 19),
         QScatterSeries::MarkerShapeRectangle},
        {QT_TRANSLATE_NOOP("openframe::ui::TrendChart", "Alarm"), QColor(230, 0, 230),
         QScatterSeries::MarkerShapeRectangle},
        {QT_TRANSLATE_NOOP("openframe::ui::TrendChart", "Reconnect"), QColor(128, 128, 0),
         QScatterSeries::MarkerShapeTriangle},
    }};
    return styles;
}

// Upright stripes across the plot, kDash pixels wide and as far apart: a
// line drawn through them is dashed wherever it goes, however its points
// lie.
QRegion dash_stripes(const QRectF& plot) {
    QRegion stripes;
    const QRect area = plot.toAlignedRect();
    for (int x = area.left(); x <= area.right(); x += 2 * kDash) {
        stripes += QRect(x, area.top(), kDash, area.height());
    }
    return stripes;
}

qreal x_of(trend::Time t) {
    return static_cast<qreal>(t.time_since_epoch().count());
}

QDateTime date_time_of(trend::Time t) {
    return QDateTime::fromMSecsSinceEpoch(t.time_since_epoch().count());
}

QString time_format(trend::Time t0, trend::Time t1) {
    using std::chrono::minutes;
    const QString clock =
        t1 - t0 <= minutes{10} ? QStringLiteral("hh:mm:ss") : QStringLiteral("hh:mm");
    // A span across midnight would show 23:50 next to 00:10 with no word of
    // which day each is.
    if (date_time_of(t0).date() != date_time_of(t1).date()) {
        return QStringLiteral("dd.MM. ") + clock;
    }
    return clock;
}

}  // namespace

TrendChart::TrendChart(const trend::History& history, QWidget* parent)
    : QChartView(parent),
      history_(history),
      time_axis_(new QDateTimeAxis),
      wide_axis_(new QValueAxis),
      narrow_axis_(new QValueAxis),
      marker_axis_(new QValueAxis) {
    QChart* c = chart();
    c->setAnimationOptions(QChart::NoAnimation);
    // The theme's background is a gradient from white to white, which the
    // raster engine works out pixel by pixel on every repaint.
    c->setBackgroundBrush(palette().color(QPalette::Base));
    c->legend()->setAlignment(Qt::AlignBottom);
    setRenderHint(QPainter::Antialiasing, false);

    time_axis_->setTickCount(7);
    time_axis_->setFormat(QStringLiteral("hh:mm:ss"));
    wide_axis_->setRange(0, kWideMaximum);
    wide_axis_->setLabelFormat(QStringLiteral("%d"));
    wide_axis_->setTitleText(tr("Phase, current, AC current"));
    narrow_axis_->setRange(kNarrowMinimum, kNarrowMaximum);
    narrow_axis_->setTickCount(8);
    narrow_axis_->setLabelFormat(QStringLiteral("%d"));
    // One grid is enough: the left axis draws it.
    narrow_axis_->setGridLineVisible(false);
    narrow_axis_->setTitleText(tr("Poti, tracking"));
    marker_axis_->setRange(0, 1);
    marker_axis_->setVisible(false);
    c->addAxis(time_axis_, Qt::AlignBottom);
    c->addAxis(wide_axis_, Qt::AlignLeft);
    c->addAxis(narrow_axis_, Qt::AlignRight);
    c->addAxis(marker_axis_, Qt::AlignRight);

    for (std::size_t i = 0; i < engine::kMeterCount; ++i) {
        const auto m = static_cast<Meter>(i);
        const auto fixed = engine::info(m).colour;
        // The current bar has no colour of its own: it takes the system's.
        colours_[i] = fixed ? to_qcolor(*fixed) : palette().color(QPalette::Highlight);
        auto* series = new QLineSeries;
        series->setName(shown_text(engine::info(m).caption));
        series->setPen(QPen(colour(m), kLineWidth));
        c->addSeries(series);
        series->attachAxis(time_axis_);
        series->attachAxis(on_narrow_axis(m) ? narrow_axis_ : wide_axis_);
        lines_[i] = series;
        connect(legend_marker(m), &QLegendMarker::clicked, this,
                [this, m] { set_shown(m, !shown(m)); });
    }
    for (std::size_t i = 0; i < trend::kMarkerKindCount; ++i) {
        const MarkerStyle& style = marker_styles()[i];
        auto* series = new QScatterSeries;
        series->setName(tr(style.name));
        series->setColor(style.colour);
        series->setBorderColor(style.colour);
        series->setMarkerShape(style.shape);
        series->setMarkerSize(kMarkerSize);
        c->addSeries(series);
        series->attachAxis(time_axis_);
        series->attachAxis(marker_axis_);
        markers_[i] = series;
        const auto kind = static_cast<Marker::Kind>(i);
        connect(series, &QScatterSeries::hovered, this,
                [this, kind](const QPointF& point, bool entered) {
                    show_marker_text(kind, point, entered);
                });
        QLegendMarker* entry = legend_marker(kind);
        connect(entry, &QLegendMarker::clicked, this, [series, entry] {
            series->setVisible(!series->isVisible());
            // Hiding a series hides its entry too; it stays, dimmed, so it
            // can be clicked back.
            entry->setVisible(true);
            dim_legend_entry(*entry, series->isVisible());
        });
    }
    // Twelve entries in one row: a narrower view would cut the last ones off
    // rather than wrap them.
    const QSizeF legend = c->legend()->effectiveSizeHint(Qt::PreferredSize);
    const QMarginsF margins = c->margins();
    setMinimumWidth(static_cast<int>(std::ceil(legend.width() + margins.left() + margins.right())) +
                    kLegendSlack);
}

QLegendMarker* TrendChart::legend_marker(Meter m) const {
    return chart()->legend()->markers(lines_[engine::index_of(m)]).front();
}

QLegendMarker* TrendChart::legend_marker(Marker::Kind kind) const {
    return chart()->legend()->markers(markers_[trend::index_of(kind)]).front();
}

QColor TrendChart::marker_colour(Marker::Kind kind) {
    return marker_styles()[trend::index_of(kind)].colour;
}

std::size_t TrendChart::marker_columns() const {
    return static_cast<std::size_t>(std::max(1, plot_width() / kMarkerColumnPixels));
}

int TrendChart::plot_width() const {
    return std::max(1, qRound(chart()->plotArea().width()));
}

QRect TrendChart::plot_rect() const {
    return mapFromScene(chart()->mapToScene(chart()->plotArea())).boundingRect();
}

bool TrendChart::shown(Meter m) const {
    return lines_[engine::index_of(m)]->isVisible();
}

void TrendChart::set_shown(Meter m, bool shown) {
    const std::size_t i = engine::index_of(m);
    lines_[i]->setVisible(shown);
    QLegendMarker* entry = legend_marker(m);
    entry->setVisible(true);
    dim_legend_entry(*entry, shown);
    // Hidden lines are not kept up to date.
    thin(drawn_t0_, drawn_t1_);
    viewport()->update();
}

void TrendChart::dim_legend_entry(QLegendMarker& marker, bool shown) {
    QBrush brush = marker.labelBrush();
    QColor colour = brush.color();
    colour.setAlphaF(shown ? 1.0f : 0.4f);
    brush.setColor(colour);
    marker.setLabelBrush(brush);
}

void TrendChart::set_overlay(const trend::History* history, std::chrono::milliseconds shift) {
    overlay_ = history;
    overlay_shift_ = shift;
    overlay_thinning_ = {};
    thin(drawn_t0_, drawn_t1_);
    viewport()->update();
}

void TrendChart::thin(trend::Time t0, trend::Time t1) {
    trend::MeterSet meters;
    for (std::size_t i = 0; i < engine::kMeterCount; ++i) {
        meters[i] = shown(static_cast<Meter>(i));
    }
    const auto columns = static_cast<std::size_t>(plot_width());
    points_ = &thinning_.lines(history_, meters, t0, t1, columns);
    overlay_points_ = overlay_ == nullptr
                          ? nullptr
                          : &overlay_thinning_.lines(*overlay_, meters, t0 - overlay_shift_,
                                                     t1 - overlay_shift_, columns);
}

void TrendChart::draw(trend::Time t0, trend::Time t1) {
    const bool same_range = t0 == drawn_t0_ && t1 == drawn_t1_;
    drawn_t0_ = t0;
    drawn_t1_ = t1;
    const QString format = time_format(t0, t1);
    if (time_axis_->format() != format) {
        time_axis_->setFormat(format);
    }
    time_axis_->setRange(date_time_of(t0), date_time_of(t1));
    thin(t0, t1);
    const bool markers_moved = draw_markers(t0, t1, marker_columns());
    const bool only_appended = same_range && !markers_moved && thinning_.resumed() &&
                               (overlay_ == nullptr || overlay_thinning_.resumed());
    if (only_appended && t1 > t0) {
        // Only the lines changed, and only from the column the newest sample
        // drawn last time is in: the rest of the picture is left as it is.
        const QRect plot = plot_rect();
        const double scale = plot.width() / static_cast<double>((t1 - t0).count());
        const int from =
            plot.left() +
            static_cast<int>(scale * static_cast<double>((drawn_latest_ - t0).count()));
        viewport()->update(QRect(QPoint(std::max(plot.left(), from - kChangedMargin), plot.top()),
                                 QPoint(plot.right() + 2, plot.bottom() + 2)));
    } else {
        viewport()->update();
    }
    drawn_latest_ = history_.size() > 0 ? history_.sample(history_.size() - 1).time : t0;
}

void TrendChart::drawForeground(QPainter* painter, const QRectF& rect) {
    QChartView::drawForeground(painter, rect);
    const QRectF plot = chart()->mapRectToScene(chart()->plotArea());
    if (points_ == nullptr || !plot.intersects(rect) || drawn_t1_ <= drawn_t0_) {
        return;
    }
    painter->save();
    // Often only the newest columns need painting: the rest are skipped.
    const QRectF exposed = plot.intersected(rect);
    painter->setClipRect(exposed);
    for (std::size_t i = 0; i < engine::kMeterCount; ++i) {
        if (!shown(static_cast<Meter>(i))) {
            continue;
        }
        // The run compared with goes underneath, dashed.
        if (overlay_points_ != nullptr) {
            paint_line(*painter, static_cast<Meter>(i), plot, exposed, (*overlay_points_)[i],
                       overlay_shift_);
        }
        paint_line(*painter, static_cast<Meter>(i), plot, exposed, (*points_)[i], std::nullopt);
    }
    painter->restore();
}

void TrendChart::paint_line(QPainter& painter, Meter m, const QRectF& plot, const QRectF& exposed,
                            const std::vector<trend::Point>& points,
                            std::optional<std::chrono::milliseconds> dashed_shift) const {
    const QValueAxis& axis = on_narrow_axis(m) ? *narrow_axis_ : *wide_axis_;
    const PixelMap map{
        .t0 = drawn_t0_ - dashed_shift.value_or(std::chrono::milliseconds{0}),
        .left = plot.left(),
        .x_scale = plot.width() / static_cast<double>((drawn_t1_ - drawn_t0_).count()),
        .bottom = plot.bottom(),
        .y_scale = plot.height() / (axis.max() - axis.min()),
        .minimum = axis.min(),
    };
    strokes_.clear();
    add_strokes(points, map, strokes_);
    // A pen wider than a pixel turns every stroke into an outline to fill,
    // which took the raster engine hundreds of milliseconds for a line with
    // hours in view. Columns are filled as two-pixel rectangles instead, and
    // the few strokes between columns apart are drawn twice with a one-pixel
    // pen, which takes the engine's fast path.
    const QColor c = colour(m);
    if (dashed_shift) {
        painter.save();
        painter.setClipRegion(dash_stripes(plot), Qt::IntersectClip);
    }
    const int first = static_cast<int>(exposed.left()) - 2;
    const int last = static_cast<int>(exposed.right()) + 1;
    for (const QRect& column : strokes_.columns) {
        if (column.x() >= first && column.x() <= last) {
            painter.fillRect(column, c);
        }
    }
    QPen pen(c, 1);
    pen.setCosmetic(true);
    painter.setPen(pen);
    painter.drawLines(strokes_.lines);
    painter.translate(1, 1);
    painter.drawLines(strokes_.lines);
    painter.translate(-1, -1);
    if (dashed_shift) {
        painter.restore();
    }
}

bool TrendChart::draw_markers(trend::Time t0, trend::Time t1, std::size_t columns) {
    bool moved = false;
    for (std::size_t i = 0; i < trend::kMarkerKindCount; ++i) {
        const auto points =
            trend::decimate_markers(history_, static_cast<Marker::Kind>(i), t0, t1, columns);
        QList<QPointF> row;
        row.reserve(static_cast<qsizetype>(points.size()));
        for (const trend::MarkerPoint& p : points) {
            row.append(QPointF(x_of(p.time), kMarkerRow));
        }
        // Handing a series the points it has redraws it all the same.
        if (markers_[i]->points() != row) {
            markers_[i]->replace(row);
            moved = true;
        }
    }
    return moved;
}

void TrendChart::show_marker_text(Marker::Kind kind, const QPointF& point, bool entered) {
    if (!entered) {
        QToolTip::hideText();
        return;
    }
    // Looked up when asked rather than kept per drawn point: the history may
    // have moved on since, and nothing is stored for points never hovered.
    const trend::Time t{std::chrono::milliseconds{qRound64(point.x())}};
    const trend::Time column_end =
        t + (drawn_t1_ - drawn_t0_) / static_cast<std::int64_t>(marker_columns());
    QStringList texts;
    for (std::size_t i = history_.first_marker_at(t);
         i < history_.marker_count() && texts.size() < 5; ++i) {
        const Marker& marker = history_.marker(i);
        if (marker.time > column_end) {
            break;
        }
        if (marker.kind == kind) {
            texts << date_time_of(marker.time).toString(QStringLiteral("hh:mm:ss ")) +
                         QString::fromStdString(marker.text);
        }
    }
    QToolTip::showText(QCursor::pos(), texts.join(QLatin1Char('\n')), this);
}

void TrendChart::wheelEvent(QWheelEvent* event) {
    const int notches = -event->angleDelta().y() / QWheelEvent::DefaultDeltasPerStep;
    if (notches != 0) {
        emit panned(notches);
    }
    event->accept();
}

}  // namespace openframe::ui
