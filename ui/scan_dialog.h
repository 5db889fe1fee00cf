// Board -> Find resonance...: the range, step and power cap of a scan, and a
// plain word that the board will be driven. Nothing happens until the
// operator presses Start scan.
#pragma once

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QSpinBox>

#include <cstdint>

#include "engine/scan_plan.h"

namespace openframe::ui {

class ScanDialog final : public QDialog {
    Q_OBJECT
  public:
    // Opens on the default plan around the frequency index the panel holds.
    explicit ScanDialog(std::int32_t frequency, QWidget* parent = nullptr);

    engine::ScanPlan plan() const;
    void set_plan(const engine::ScanPlan& plan);

    QSpinBox& from_box() { return *from_; }
    QSpinBox& to_box() { return *to_; }
    QSpinBox& step_box() { return *step_; }
    QSpinBox& power_box() { return *power_; }
    QPushButton& start_button() { return *start_; }
    // "81 indices, about 58 s".
    QString estimate() const { return estimate_->text(); }

  private:
    void show_texts();

    QSpinBox* from_;
    QSpinBox* to_;
    QSpinBox* step_;
    QSpinBox* power_;
    QLabel* from_khz_;
    QLabel* to_khz_;
    QLabel* estimate_;
    QPushButton* start_;
};

}  // namespace openframe::ui
