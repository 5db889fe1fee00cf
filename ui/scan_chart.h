// The scan's plot: current and phase against frequency in kHz, in their
// bars' colours as the trend view draws them, with the phase centre marked.
#pragma once

#include <QChartView>
#include <QLineSeries>
#include <QValueAxis>

#include "engine/scan_plan.h"

namespace openframe::ui {

class ScanChart final : public QChartView {
    Q_OBJECT
  public:
    explicit ScanChart(const engine::ScanPlan& plan, QWidget* parent = nullptr);

    // An index outside the frequency table has no place on the kHz axis: its
    // point is left out, and a mark there shows nothing.
    void add(const engine::ScanPoint& point);
    // A dashed vertical line at the suggested index.
    void mark(std::int32_t index);

    const QLineSeries& current() const { return *current_; }
    const QLineSeries& phase() const { return *phase_; }
    const QLineSeries& suggestion() const { return *suggestion_; }

  private:
    QLineSeries* add_line(const QString& name, const QColor& colour, QValueAxis* axis);

    QValueAxis* khz_axis_;
    QValueAxis* current_axis_;
    QValueAxis* phase_axis_;
    QLineSeries* current_;
    QLineSeries* phase_;
    QLineSeries* suggestion_;
};

}  // namespace openframe::ui
