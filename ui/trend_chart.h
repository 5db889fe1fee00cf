// The trend plot: one line per meter in its bar's colour, a row of markers
// along the top for what the operator and the line did, and a legend whose
// entries show and hide their series.
//
// Qt Charts lays out the axes, the legend and the marker row; the lines
// themselves are painted by this view over the plot area. A line series
// builds a stroked outline of every point it is handed for hovering, which
// made a redraw with hours in view cost 20 ms and more; painting the thinned
// points as strokes (trend_strokes.h) costs a fraction of that. Each meter keeps an empty
// series for its legend entry and its shown/hidden state.
#pragma once

#include <QChartView>
#include <QColor>
#include <QDateTimeAxis>
#include <QLegendMarker>
#include <QLineSeries>
#include <QScatterSeries>
#include <QValueAxis>

#include <array>
#include <chrono>
#include <optional>
#include <vector>

#include "engine/meters.h"
#include "trend/decimate.h"
#include "trend/history.h"
#include "ui/trend_strokes.h"

namespace openframe::ui {

class TrendChart final : public QChartView {
    Q_OBJECT

  public:
    explicit TrendChart(const trend::History& history, QWidget* parent = nullptr);

    // Draws [t0, t1] thinned to one column per pixel of the plot's width.
    void draw(trend::Time t0, trend::Time t1);

    // Another run drawn dashed under this one, its times moved by shift so
    // that both line up; nullptr for none. The chart reads it, never owns it.
    void set_overlay(const trend::History* history, std::chrono::milliseconds shift);

    // Pixel columns of the plot area: what the thinning aims at.
    int plot_width() const;
    // The plot area in this view's coordinates.
    QRect plot_rect() const;

    bool shown(engine::Meter m) const;
    void set_shown(engine::Meter m, bool shown);

    QColor colour(engine::Meter m) const { return colours_[engine::index_of(m)]; }
    static QColor marker_colour(trend::Marker::Kind kind);

    QDateTimeAxis& time_axis() { return *time_axis_; }
    QLegendMarker* legend_marker(engine::Meter m) const;
    QLegendMarker* legend_marker(trend::Marker::Kind kind) const;

  signals:
    // The wheel turned over the plot: positive towards newer data, in notches.
    void panned(int notches);

  protected:
    void wheelEvent(QWheelEvent* event) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;

  private:
    // Dashed, and its times moved by the shift, for the run compared with.
    void paint_line(QPainter& painter, engine::Meter m, const QRectF& plot, const QRectF& exposed,
                    const std::vector<trend::Point>& points,
                    std::optional<std::chrono::milliseconds> dashed_shift) const;
    void thin(trend::Time t0, trend::Time t1);
    std::size_t marker_columns() const;
    // Whether any marker moved, came or went.
    bool draw_markers(trend::Time t0, trend::Time t1, std::size_t columns);
    void show_marker_text(trend::Marker::Kind kind, const QPointF& point, bool entered);
    static void dim_legend_entry(QLegendMarker& marker, bool shown);

    const trend::History& history_;
    QDateTimeAxis* time_axis_;
    QValueAxis* wide_axis_;
    QValueAxis* narrow_axis_;
    QValueAxis* marker_axis_;
    std::array<QColor, engine::kMeterCount> colours_;
    // Empty: the legend entry and whether the line is shown.
    std::array<QLineSeries*, engine::kMeterCount> lines_{};
    // The thinned line of each shown meter over [drawn_t0_, drawn_t1_], held
    // by thinning_ until the next draw.
    trend::Thinning thinning_;
    const trend::Lines* points_ = nullptr;
    const trend::History* overlay_ = nullptr;
    std::chrono::milliseconds overlay_shift_{};
    trend::Thinning overlay_thinning_;
    const trend::Lines* overlay_points_ = nullptr;
    // Reused by every paint, so painting allocates nothing once warm.
    mutable Strokes strokes_;
    std::array<QScatterSeries*, trend::kMarkerKindCount> markers_{};
    trend::Time drawn_t0_{};
    trend::Time drawn_t1_{};
    // The newest sample at the last draw.
    trend::Time drawn_latest_{};
};

}  // namespace openframe::ui
