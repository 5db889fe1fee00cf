// The running scan in a window of its own: the live plot, progress and time
// left, Cancel (and Esc), then the result with Apply. The window owns the
// scan and steps it after every tick of the panel's cycle. Closing it during
// the scan aborts the scan; the restore goes on with the window hidden.
#pragma once

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

#include "connection/connection.h"
#include "engine/resonance_scan.h"
#include "ui/scan_chart.h"

namespace openframe::ui {

class ScanWindow final : public QWidget {
    Q_OBJECT
  public:
    // Starts the scan on the panel's cycle; the board's settings must have
    // been read. Throws engine::ScanPlanError.
    ScanWindow(connection::Connection& connection, const engine::ScanPlan& plan,
               QWidget* parent = nullptr);
    // A scan still running is cancelled: the output it started is stopped.
    ~ScanWindow() override;

    const engine::ResonanceScan& scan() const { return *scan_; }
    ScanChart& chart() { return *chart_; }

    // Stops the scan at once; the settings go back at the next write slot.
    void cancel();
    // Moves the frequency to the finished scan's suggestion through the
    // connection: it goes to the board at the next write slot, and the
    // slider follows.
    void apply();

  signals:
    // The scan ended and the board is back as far as it could be: what the
    // status bar says.
    void ended(const QString& text);
    // The result lay at an end of the range: the operator asks for the next
    // range beyond it.
    void scan_further(const engine::ScanPlan& plan);

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void after_tick();
    void show_progress();
    void show_result();

    connection::Connection& connection_;
    std::unique_ptr<engine::ResonanceScan> scan_;
    ScanChart* chart_;
    QProgressBar* progress_;
    QLabel* state_;
    QLabel* result_;
    QPushButton* cancel_;
    QPushButton* apply_;
    QPushButton* further_;
    QPushButton* close_;
    std::size_t plotted_ = 0;
    // The outcome last told; a restore owed to the next connection tells again.
    std::string reported_;
};

// "Current peak: index 172, 28.060 kHz" and the rest of the result, one
// line each, with the suggestion when there is one.
QString result_text(const engine::ScanSummary& summary, std::optional<std::int32_t> suggestion);

}  // namespace openframe::ui
