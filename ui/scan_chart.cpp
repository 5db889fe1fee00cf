/*
 * Plots the current and phase readings of a scan against frequency, on a shared kHz axis with a
 * value axis for each meter. The constructor sets the axes from the plan and draws the phase
 * centre; add() then appends a reading to both lines, and mark() shows, moves or hides the
 * suggested frequency. Positions arrive as table indexes that engine::khz turns into kHz, and an
 * index without a frequency is not drawn.
 */
#include "ui/scan_chart.h"

#include <QLegend>
#include <QLegendMarker>
#include <QLocale>
#include <QPen>

#include <algorithm>

#include "engine/frequency.h"
#include "engine/meters.h"
#include "ui/panel_display.h"

namespace openframe::ui {

namespace {

QColor meter_colour(engine::Meter m, const QWidget& widget) {
    const auto fixed = engine::info(m).colour;
    // The current bar has no colour of its own: it takes the system's.
    return fixed ? to_qcolor(*fixed) : widget.palette().color(QPalette::Highlight);
}

// The constructor dereferences engine::khz without a check, which relies on the index being held
// between 0 and kLastFrequencyIndex.
std::int32_t in_table(std::int32_t index) {
    return std::clamp(index, 0, engine::kLastFrequencyIndex);
}

}  // namespace

ScanChart::ScanChart(const engine::ScanPlan& plan, QWidget* parent)
    : QChartView(parent),
      khz_axis_(new QValueAxis),
      current_axis_(new QValueAxis),
      phase_axis_(new QValueAxis) {
    QChart* c = chart();
    c->setAnimationOptions(QChart::NoAnimation);
    c->legend()->setAlignment(Qt::AlignBottom);
    setRenderHint(QPainter::Antialiasing, false);
    // The kHz labels with the operator's decimal mark; no group separators,
    // which would make 1000 read differently from the panel's boxes.
    QLocale numbers;
    numbers.setNumberOptions(QLocale::OmitGroupSeparator);
    c->setLocale(numbers);
    c->setLocalizeNumbers(true);

    // A plan runs only once checked against the table; the axis keeps to the
    // table either way. A single index still gets a plot some width wide.
    const double low = *engine::khz(in_table(plan.from));
    // When from and to are equal, the axis spans 0.001 kHz, the smallest step its three-decimal
    // labels can show. The same floor covers a plan whose to lies below its from.
    const double high = std::max(*engine::khz(in_table(plan.to)), low + 0.001);
    khz_axis_->setRange(low, high);
    khz_axis_->setLabelFormat(QStringLiteral("%.3f"));
    khz_axis_->setTitleText(tr("kHz"));
    current_axis_->setRange(0, engine::info(engine::Meter::Current).maximum);
    current_axis_->setLabelFormat(QStringLiteral("%d"));
    current_axis_->setTitleText(tr("Current"));
    phase_axis_->setRange(0, engine::info(engine::Meter::Phase).maximum);
    phase_axis_->setLabelFormat(QStringLiteral("%d"));
    // Only the current axis draws horizontal grid lines; a second set on another scale would be
    // hard to tell apart.
    phase_axis_->setGridLineVisible(false);
    phase_axis_->setTitleText(tr("Phase"));
    // The axes join the chart before add_line() runs, since a series can attach only to an axis
    // its chart already has.
    c->addAxis(khz_axis_, Qt::AlignBottom);
    c->addAxis(current_axis_, Qt::AlignLeft);
    c->addAxis(phase_axis_, Qt::AlignRight);

    current_ = add_line(tr("Current"), meter_colour(engine::Meter::Current, *this), current_axis_);
    phase_ = add_line(tr("Phase"), meter_colour(engine::Meter::Phase, *this), phase_axis_);
    QLineSeries* centre =
        add_line(tr("Phase centre (%1)").arg(engine::kPhaseCentre), Qt::gray, phase_axis_);
    centre->setPen(QPen(Qt::gray, 1, Qt::DashLine));
    centre->append(low, engine::kPhaseCentre);
    centre->append(high, engine::kPhaseCentre);
    suggestion_ = add_line(tr("Suggested"), Qt::darkGreen, phase_axis_);
    suggestion_->setPen(QPen(Qt::darkGreen, 2, Qt::DashLine));
    suggestion_->setVisible(false);
    c->legend()->markers(suggestion_).front()->setVisible(false);
}

QLineSeries* ScanChart::add_line(const QString& name, const QColor& colour, QValueAxis* axis) {
    auto* series = new QLineSeries;
    series->setName(name);
    series->setPen(QPen(colour, 2));
    // The chart takes ownership of the series, and must have it before the axes are attached.
    chart()->addSeries(series);
    series->attachAxis(khz_axis_);
    series->attachAxis(axis);
    return series;
}

void ScanChart::add(const engine::ScanPoint& point) {
    const auto x = engine::khz(point.index);
    if (!x) {
        return;
    }
    current_->append(*x, point.measurements.current);
    phase_->append(*x, point.measurements.phase);
}

void ScanChart::mark(std::int32_t index) {
    const auto x = engine::khz(index);
    // The mark is a vertical line of two points at one x, from 0 to the phase maximum. Clearing
    // first means a second call moves it instead of adding to it.
    suggestion_->clear();
    if (x) {
        suggestion_->append(*x, 0);
        suggestion_->append(*x, engine::info(engine::Meter::Phase).maximum);
    }
    suggestion_->setVisible(x.has_value());
    chart()->legend()->markers(suggestion_).front()->setVisible(x.has_value());
}

}  // namespace openframe::ui
