// The trend plot: one line per meter in its bar's colour, a row of markers
// along the top for what the operator and the line did, and a legend whose
// entries show and hide their series.
#pragma once

#include <QChartView>
#include <QColor>
#include <QDateTimeAxis>
#include <QLegendMarker>
#include <QLineSeries>
#include <QScatterSeries>
#include <QValueAxis>

#include <array>
#include <vector>

#include "engine/meters.h"
#include "trend/decimate.h"
#include "trend/history.h"

namespace openframe::ui {

class TrendChart final : public QChartView {
    Q_OBJECT

  public:
    explicit TrendChart(const trend::History& history, QWidget* parent = nullptr);

    // Draws [t0, t1] thinned to one column per pixel of the plot's width.
    void draw(trend::Time t0, trend::Time t1);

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

  private:
    using Lines = std::vector<QLineSeries*>;

    QLineSeries* add_line(engine::Meter m);
    void draw_line(engine::Meter m, const std::vector<trend::Point>& points);
    void draw_markers(trend::Time t0, trend::Time t1, std::size_t columns);
    void show_marker_text(trend::Marker::Kind kind, const QPointF& point, bool entered);
    void keep_extra_legend_entries_hidden(engine::Meter m);
    static void dim_legend_entry(QLegendMarker& marker, bool shown);

    const trend::History& history_;
    QDateTimeAxis* time_axis_;
    QValueAxis* wide_axis_;
    QValueAxis* narrow_axis_;
    QValueAxis* marker_axis_;
    std::array<QColor, engine::kMeterCount> colours_;
    // Each meter's line is one series per unbroken run; the first carries the
    // legend entry.
    std::array<Lines, engine::kMeterCount> lines_;
    std::array<QScatterSeries*, trend::kMarkerKindCount> markers_{};
    std::array<std::vector<trend::MarkerPoint>, trend::kMarkerKindCount> marker_points_;
    trend::Time drawn_t0_{};
    trend::Time drawn_t1_{};
};

}  // namespace openframe::ui
