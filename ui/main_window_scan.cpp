// The main window's part in a resonance scan: the menu's dialog, the scan's
// window and the status bar message once the board is back.
#include <QMessageBox>

#include "ui/main_window.h"
#include "ui/scan_dialog.h"
#include "ui/scan_window.h"

namespace openframe::ui {

void MainWindow::find_resonance() {
    // A scan still running is brought forward before the dialog opens, since start_scan() would
    // ignore a new plan anyway. The pointer is a QPointer, so it reads null once the window is
    // destroyed.
    if (scan_window_ != nullptr && !scan_window_->scan().done()) {
        scan_window_->show();
        scan_window_->raise();
        return;
    }
    if (!panel_->settings_read()) {
        QMessageBox::information(
            this, tr("Find resonance"),
            tr("The board's settings have not been read on this connection yet, so they could "
               "not be put back after the scan. Wait for them, or press Read, and try again."));
        return;
    }
    ScanDialog dialog(panel_->cycle().position(engine::Setting::Freq), this);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    try {
        start_scan(dialog.plan());
    } catch (const engine::ScanPlanError& error) {
        QMessageBox::warning(this, tr("Find resonance"), QString::fromStdString(error.what()));
    }
}

ScanWindow* MainWindow::start_scan(const engine::ScanPlan& plan) {
    // While a scan runs, the plan is dropped and the caller gets the running scan's window, not a
    // new one.
    if (scan_window_ != nullptr && !scan_window_->scan().done()) {
        return scan_window_;
    }
    // Only a finished scan's window, or null, gets here. Deleting it clears the QPointer, so
    // nothing dangles if the constructor below throws.
    delete scan_window_;
    scan_window_ = new ScanWindow(*panel_, plan, this);
    connect(scan_window_, &ScanWindow::ended, this, &MainWindow::show_status);
    show_status(tr("Resonance scan running: index %1 to %2, step %3, power cap %4 %")
                    .arg(plan.from)
                    .arg(plan.to)
                    .arg(plan.step)
                    .arg(plan.power));
    scan_window_->show();
    return scan_window_;
}

ScanWindow* MainWindow::scan_window() const {
    // Null before the first scan; a finished scan's window is still returned while it exists.
    return scan_window_;
}

}  // namespace openframe::ui
