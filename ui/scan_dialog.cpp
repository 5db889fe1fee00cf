/*
 * Lets the operator set the range, step and power cap of a resonance scan and keeps them
 * consistent during editing. The constructor builds and connects the boxes, then loads the default
 * plan through set_plan. From then on a change of from, to or step runs show_texts, which ties the
 * limits of the two range boxes to each other and refreshes the kHz labels and the estimate. The
 * boxes hold the only copy of the values, and plan() reads them back.
 */
#include "ui/scan_dialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "connection/connection.h"
#include "engine/frequency.h"
#include "engine/resonance_scan.h"
#include "ui/language.h"

namespace openframe::ui {

namespace {

QSpinBox* spin_box(const char* name, int low, int high, QWidget* parent) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(low, high);
    return box;
}

// A form row takes a single field, so the box and its label share one widget. The layout makes the
// row their parent in place of the dialog, and the stretch of 1 gives spare width to the label.
QWidget* with_label(QSpinBox* box, QLabel* label, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(box);
    layout->addWidget(label, 1);
    return row;
}

}  // namespace

ScanDialog::ScanDialog(std::int32_t frequency, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ScanDialog"));
    setWindowTitle(tr("Find resonance"));
    from_ = spin_box("ScanFrom", 0, engine::kLastFrequencyIndex, this);
    to_ = spin_box("ScanTo", 0, engine::kLastFrequencyIndex, this);
    // The step starts at 1, since a step of 0 would not move through the range.
    step_ = spin_box("ScanStep", 1, engine::kLastFrequencyIndex, this);
    power_ = spin_box("ScanPower", engine::kScanMinPower, engine::kScanMaxPower, this);
    power_->setSuffix(QStringLiteral(" %"));
    from_khz_ = new QLabel(this);
    to_khz_ = new QLabel(this);
    estimate_ = new QLabel(this);
    estimate_->setObjectName(QStringLiteral("ScanEstimate"));

    auto* warning = new QLabel(
        tr("<b>The board will be driven.</b> The tracking range is set to 0, the power to the "
           "cap and the output is started if it is off; then the frequency steps through the "
           "range. Afterwards power, frequency, tracking range and the output are put back as "
           "they were. Nothing is written to the board's flash."),
        this);
    warning->setObjectName(QStringLiteral("ScanWarning"));
    warning->setWordWrap(true);

    auto* form = new QFormLayout;
    form->addRow(tr("From index:"), with_label(from_, from_khz_, this));
    form->addRow(tr("To index:"), with_label(to_, to_khz_, this));
    form->addRow(tr("Step:"), step_);
    form->addRow(tr("Power cap:"), power_);
    form->addRow(QString(), estimate_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    start_ = buttons->addButton(tr("Start scan"), QDialogButtonBox::AcceptRole);
    start_->setObjectName(QStringLiteral("ScanStart"));
    // Enter must not drive the board: only a press on Start scan does.
    start_->setAutoDefault(false);
    buttons->button(QDialogButtonBox::Cancel)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The keyboard starts at the range; Start scan is last, a deliberate Tab
    // (or Shift+Tab from the range) away.
    from_->setFocus();
    QWidget* const order[] = {from_, to_, step_, power_, buttons->button(QDialogButtonBox::Cancel),
                              start_};
    for (std::size_t i = 1; i < std::size(order); ++i) {
        QWidget::setTabOrder(order[i - 1], order[i]);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(warning);
    layout->addLayout(form);
    layout->addWidget(buttons);

    for (QSpinBox* box : {from_, to_, step_}) {
        connect(box, &QSpinBox::valueChanged, this, &ScanDialog::show_texts);
    }
    set_plan(engine::default_plan(frequency));
}

engine::ScanPlan ScanDialog::plan() const {
    return {.from = from_->value(),
            .to = to_->value(),
            .step = step_->value(),
            .power = power_->value()};
}

// The limits left by show_texts belong to the old range. With 100 to 150 in the boxes, from could
// not take 160 of a new range 160 to 200: its maximum of 150 would clamp it.
void ScanDialog::set_plan(const engine::ScanPlan& plan) {
    {
        // Wide open first, so that neither bound holds the other back.
        const QSignalBlocker quiet_from(from_);
        // With signals on, setting from to 160 while to still holds 150 would run show_texts,
        // which would pull from back to 150 before to gets its 200.
        const QSignalBlocker quiet_to(to_);
        from_->setMaximum(engine::kLastFrequencyIndex);
        to_->setMinimum(0);
        from_->setValue(plan.from);
        to_->setValue(plan.to);
    }
    step_->setValue(plan.step);
    power_->setValue(plan.power);
    // Called outright, because the range boxes were silent and a step equal to the old one emits
    // no change. A plan whose from lies above its to is settled here too: from comes down to to.
    show_texts();
}

void ScanDialog::show_texts() {
    // Any sub-range of the table, the first index never above the last.
    from_->setMaximum(to_->value());
    to_->setMinimum(from_->value());
    from_khz_->setText(shown_value(engine::frequency_text(from_->value())));
    to_khz_->setText(shown_value(engine::frequency_text(to_->value())));
    const engine::ScanPlan p = plan();
    // Counted from the list of indices itself, so the number takes the step into account.
    const auto count = static_cast<long long>(p.indices().size());
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
        engine::scan_ticks(p) * connection::kTickInterval);
    // The cast to seconds drops the fraction: 58.9 s shows as 58.
    estimate_->setText(tr("%1 indices, about %2 s").arg(count).arg(seconds.count()));
}

}  // namespace openframe::ui
