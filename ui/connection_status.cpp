// The main window's account of the port in its status bar, and the port
// settings it remembers between runs.
#include <QSettings>

#include "link/serial_link.h"
#include "ui/main_window.h"

namespace openframe::ui {

namespace {

constexpr const char* kPortKey = "port";
constexpr const char* kReconnectKey = "reconnect";

QString line_settings() {
    return QStringLiteral("%1 baud, 8N1").arg(link::kBaudRate);
}

}  // namespace

void MainWindow::wire_connection_status() {
    const QSettings remembered;
    if (const QString port = remembered.value(kPortKey).toString(); !port.isEmpty()) {
        panel_->set_port_name(port);
    }
    const auto connected = [this](const QString& port) {
        // A network line says whose settings apply and what the server refused.
        const QString notice = QString::fromStdString(panel_->board_link().notice());
        connected_text_ = notice.isEmpty() ? tr("Connected to %1, %2").arg(port, line_settings())
                                           : tr("Connected to %1: %2").arg(port, notice);
        show_status(connected_text_);
        QSettings().setValue(kPortKey, port);
    };
    connect(panel_, &ControlPanel::connecting, this,
            [this](const QString& port) { show_status(tr("Connecting to %1...").arg(port)); });
    connect(panel_, &ControlPanel::port_opened, this, connected);
    connect(panel_, &ControlPanel::reconnected, this, [this, connected](const QString& port) {
        connected(port);
        show_status(tr("Reconnected to %1, %2: reading the board's settings again")
                        .arg(port, line_settings()));
    });
    connect(panel_, &ControlPanel::connect_failed, this,
            [this](const QString& reason) { show_status(tr("Connect failed: %1").arg(reason)); });
    connect(panel_, &ControlPanel::port_closed, this,
            [this] { show_status(tr("Port closed after a failure: press Connect to resume.")); });
    connect(panel_, &ControlPanel::waiting_for, this,
            [this](const QString& port) { show_status(tr("waiting for %1").arg(port)); });
    connect(panel_, &ControlPanel::not_answering, this, [this](const QTime& since) {
        show_status(
            tr("Board not answering since %1").arg(since.toString(QStringLiteral("HH:mm:ss"))));
    });
    connect(panel_, &ControlPanel::answering, this, [this] { show_status(connected_text_); });
}

void MainWindow::add_reconnect_switch(QMenu& board) {
    QAction* reconnect = board.addAction(tr("Reconnect &automatically"));
    reconnect->setObjectName(QStringLiteral("ReconnectAutomatically"));
    reconnect->setCheckable(true);
    reconnect->setChecked(QSettings().value(kReconnectKey, true).toBool());
    panel_->set_auto_reconnect(reconnect->isChecked());
    connect(reconnect, &QAction::toggled, this, [this](bool on) {
        const bool was_waiting = panel_->waiting_to_reconnect();
        panel_->set_auto_reconnect(on);
        QSettings().setValue(kReconnectKey, on);
        if (was_waiting && !on) {
            show_status(tr("Port closed after a failure: press Connect to resume."));
        }
    });
}

}  // namespace openframe::ui
