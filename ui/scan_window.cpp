/*
 * Runs a resonance scan in a modal window and shows its plot, progress and result. The
 * connection's ticked signal drives it: after_tick steps the scan, plots the new points and then
 * refreshes either the progress or, once the scan is done, the result. Cancel and Esc act on the
 * scan between ticks, and closing or destroying the window before the end abandons it. Afterwards
 * the operator can apply the suggestion through the connection or ask for the neighbouring range
 * by signal.
 */
#include "ui/scan_window.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "engine/frequency.h"
#include "engine/settings.h"
#include "ui/language.h"
#include "ui/scan_texts.h"

namespace openframe::ui {

namespace {

QString at_text(std::int32_t index) {
    return QObject::tr("index %1, %2").arg(index).arg(shown_value(engine::frequency_text(index)));
}

}  // namespace

QString result_text(const engine::ScanSummary& s, std::optional<std::int32_t> suggestion) {
    // A missing peak stands for no measurement at all, so the peak can be dereferenced below. The
    // phase crossing may still be missing and then reads "none".
    if (!s.peak_current_index) {
        return QObject::tr("Nothing was measured.");
    }
    const QString measured =
        QObject::tr("Current peak: %1\nPhase crossing (%2): %3")
            .arg(at_text(*s.peak_current_index))
            .arg(engine::kPhaseCentre)
            .arg(s.phase_crossing_index ? at_text(*s.phase_crossing_index) : QObject::tr("none"));
    // The measured values are still shown here; only the suggestion is withheld.
    if (!suggestion) {
        return measured + QLatin1Char('\n') +
               QObject::tr("Nothing is suggested: the scan did not cover its whole range.");
    }
    const bool phase = s.basis == engine::ScanSummary::Basis::Phase;
    return measured + QLatin1Char('\n') +
           QObject::tr("Suggested: %1, from the %2")
               .arg(at_text(*suggestion))
               .arg(phase ? QObject::tr("phase crossing") : QObject::tr("current peak"));
}

// The scan is made in the initialiser list, so a plan it refuses throws before any widget exists.
// The connection is kept by reference and has to outlive the window.
ScanWindow::ScanWindow(connection::Connection& connection, const engine::ScanPlan& plan,
                       QWidget* parent)
    : QWidget(parent, Qt::Window),
      connection_(connection),
      scan_(std::make_unique<engine::ResonanceScan>(connection, plan)) {
    setObjectName(QStringLiteral("ScanWindow"));
    setWindowTitle(tr("Find resonance"));
    // The panel's controls would fight the scan for the board.
    setWindowModality(Qt::ApplicationModal);
    resize(720, 480);

    chart_ = new ScanChart(plan, this);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("ScanProgress"));
    // One unit for each index: the bar is full when every index has its point.
    progress_->setRange(0, static_cast<int>(scan_->indices().size()));
    state_ = new QLabel(this);
    state_->setObjectName(QStringLiteral("ScanState"));
    result_ = new QLabel(this);
    result_->setObjectName(QStringLiteral("ScanResult"));
    result_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    cancel_ = new QPushButton(tr("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("ScanCancel"));
    apply_ = new QPushButton(tr("Apply"), this);
    apply_->setObjectName(QStringLiteral("ScanApply"));
    apply_->setToolTip(tr("Move the frequency slider to the suggested index"));
    apply_->setEnabled(false);
    further_ = new QPushButton(this);
    further_->setObjectName(QStringLiteral("ScanFurther"));
    further_->hide();
    close_ = new QPushButton(tr("Close"), this);
    close_->setObjectName(QStringLiteral("ScanClose"));
    // Close waits for show_result, but the window frame can still close the window during the
    // scan; that goes through closeEvent.
    close_->setEnabled(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(progress_, 1);
    buttons->addWidget(cancel_);
    buttons->addWidget(further_);
    buttons->addWidget(apply_);
    buttons->addWidget(close_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(chart_, 1);
    layout->addWidget(state_);
    layout->addWidget(result_);
    layout->addLayout(buttons);

    connect(cancel_, &QPushButton::clicked, this, &ScanWindow::cancel);
    connect(apply_, &QPushButton::clicked, this, &ScanWindow::apply);
    connect(close_, &QPushButton::clicked, this, &QWidget::close);
    connect(&connection, &connection::Connection::ticked, this, &ScanWindow::after_tick);
    show_progress();
}

// Deleting the window does not reach closeEvent, so a scan still running is abandoned here as
// well.
ScanWindow::~ScanWindow() {
    if (!scan_->done()) {
        scan_->abandon();
    }
}

void ScanWindow::cancel() {
    scan_->cancel();
    // Shows the new phase at once instead of at the next tick.
    show_progress();
}

void ScanWindow::apply() {
    const auto suggested = scan_->suggestion();
    if (!suggested || !scan_->done()) {
        return;
    }
    // Turned off before the frequency moves, so that one result is applied once; neither branch
    // below turns it on again.
    apply_->setEnabled(false);
    if (connection_.move_setting(engine::Setting::Freq, *suggested, "scan apply") ==
        engine::Outcome::Refused) {
        state_->setText(tr("The line to the board is lost; the frequency was not set."));
        return;
    }
    state_->setText(tr("Frequency set to %1; it goes to the board at the next write.")
                        .arg(at_text(*suggested)));
}

// Unless the window is set to delete itself on close, accepting only hides it. The ticks still
// reach after_tick, which steps the abandoned scan through its restore.
void ScanWindow::closeEvent(QCloseEvent* event) {
    if (!scan_->done()) {
        scan_->abandon();
    }
    event->accept();
}

// The first Esc cancels a running scan and leaves the window open for the result; once the scan is
// done, Esc closes it.
void ScanWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Escape) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (scan_->done()) {
        close();
    } else {
        cancel();
    }
}

void ScanWindow::after_tick() {
    scan_->step();
    // plotted_ counts the points already on the chart, so a step may add none, one or several.
    // With 5 plotted and 6 in the scan, only points()[5] is added.
    for (; plotted_ < scan_->points().size(); ++plotted_) {
        chart_->add(scan_->points()[plotted_]);
    }
    if (!scan_->done()) {
        show_progress();
        return;
    }
    // A restore the lost line left owed is told again once it is done.
    if (const std::string outcome = engine::outcome_text(*scan_); outcome != reported_) {
        // The text is remembered so that later ticks with the same outcome do nothing. Otherwise
        // each one would emit ended again, and show_result would turn Apply back on after its use.
        reported_ = outcome;
        show_result();
        emit ended(scan_outcome_text(*scan_));
    }
}

void ScanWindow::show_progress() {
    progress_->setValue(static_cast<int>(scan_->points().size()));
    using Phase = engine::ResonanceScan::Phase;
    const auto left = std::chrono::duration_cast<std::chrono::seconds>(scan_->ticks_left() *
                                                                       connection::kTickInterval);
    switch (scan_->phase()) {
        case Phase::Waiting:
        case Phase::Preparing:
            state_->setText(tr("Preparing the board; about %1 s left").arg(left.count()));
            break;
        case Phase::Stepping:
            // The index being measured has no point yet, hence the 1 added: with 5 of 81 measured
            // this reads "Index 6 of 81".
            state_->setText(tr("Index %1 of %2; about %3 s left")
                                .arg(scan_->points().size() + 1)
                                .arg(scan_->indices().size())
                                .arg(left.count()));
            break;
        case Phase::Restoring:
            state_->setText(tr("Putting the board back..."));
            // Once the board is being put back there is nothing left to cancel.
            cancel_->setEnabled(false);
            break;
        // The text is left to show_result, which after_tick calls for a new outcome.
        case Phase::Done:
            break;
    }
}

void ScanWindow::show_result() {
    cancel_->setEnabled(false);
    close_->setEnabled(true);
    state_->setText(scan_outcome_text(*scan_));
    state_->setWordWrap(true);
    const engine::ScanSummary summary = scan_->summary();
    result_->setText(result_text(summary, scan_->suggestion()));
    if (const auto suggested = scan_->suggestion()) {
        chart_->mark(*suggested);
    }
    apply_->setEnabled(scan_->suggestion().has_value());
    // A result at an end of the range may not be the resonance: Apply stays
    // possible but is not what Enter does, and the next range is offered.
    const engine::RangeEnd end = engine::result_at_end(summary, scan_->plan());
    // Only a finished scan counts here: one cut short may have its highest reading at an end
    // merely because the rest was not measured.
    if (scan_->end() == engine::ResonanceScan::End::Finished && end != engine::RangeEnd::None) {
        result_->setText(result_->text() + QLatin1Char('\n') +
                         scan_range_end_text(summary, scan_->plan()));
        // When plan_beyond gives no further range, the note above stays but no button is offered.
        if (const auto next = engine::plan_beyond(scan_->plan(), end)) {
            further_->setText(end == engine::RangeEnd::High ? tr("Scan further up")
                                                            : tr("Scan further down"));
            // show_result runs again when an owed restore comes through. Without dropping the
            // earlier connection, one click would then emit scan_further twice.
            further_->disconnect();
            connect(further_, &QPushButton::clicked, this,
                    [this, plan = *next] { emit scan_further(plan); });
            further_->show();
        }
        apply_->setAutoDefault(false);
        close_->setDefault(true);
    } else {
        // Enter applies the suggestion only if there is one; the enabled state was set from it
        // above.
        apply_->setDefault(apply_->isEnabled());
    }
}

}  // namespace openframe::ui
