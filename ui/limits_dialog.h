// View > Limits: one row per limit, each with its own on/off, value, loops in
// a row and whether it stops the output.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QSpinBox>

#include <array>

#include "ui/limit_settings.h"

namespace openframe::ui {

class LimitsDialog final : public QDialog {
    Q_OBJECT
  public:
    explicit LimitsDialog(const LimitRows& rows, QWidget* parent = nullptr);

    LimitRows rows() const;

  public slots:
    void accept() override;

  private:
    struct RowWidgets {
        QCheckBox* on = nullptr;
        QSpinBox* value = nullptr;
        QSpinBox* loops = nullptr;
        QCheckBox* stop = nullptr;
    };

    LimitRows initial_;
    std::array<RowWidgets, kLimitRowCount> widgets_{};
    QLabel* problem_ = nullptr;
};

}  // namespace openframe::ui
