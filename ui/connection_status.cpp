/*
 * Turns the signals of a Connection into one-line messages for the show_ callback, and keeps the
 * port name and the reconnect switch in QSettings. Two stored texts carry state from one signal to
 * a later one. connected_text_ is set on each connect and shown again when a silent board answers.
 * reconnected_text_ is set on a reconnect, shown once the first pass of readings arrives, and then
 * emptied.
 */
#include "ui/connection_status.h"

#include <QSettings>

#include "link/board_line.h"

namespace openframe::ui {

namespace {

constexpr const char* kPortKey = "port";
constexpr const char* kReconnectKey = "reconnect";

QString line_settings() {
    return QString::fromStdString(link::line_text());
}

}  // namespace

using connection::Connection;

ConnectionStatus::ConnectionStatus(Connection& connection, Show show, QObject* parent)
    : QObject(parent), connection_(connection), show_(std::move(show)) {
    connect(&connection_, &Connection::connecting, this,
            [this](const QString& port) { show_(tr("Connecting to %1...").arg(port)); });
    connect(&connection_, &Connection::connected, this, &ConnectionStatus::on_connected);
    // on_connected() runs first because it refreshes connected_text_ and the stored port; the
    // message it shows is replaced at once by the one below.
    connect(&connection_, &Connection::reconnected, this, [this](const QString& port) {
        on_connected(port);
        reconnected_text_ = tr("Reconnected to %1, %2").arg(port, line_settings());
        show_(tr("%1: reading the board's settings again").arg(reconnected_text_));
    });
    // Once the board has been read again, the status says no more than that.
    connect(&connection_, &Connection::reading, this, [this](const engine::Reading& reading) {
        // An empty text means no reconnect is pending, so ordinary readings leave the status
        // alone.
        if (!reconnected_text_.isEmpty() && reading.pass == engine::Reading::Pass::First) {
            show_(reconnected_text_);
            reconnected_text_.clear();
        }
    });
    // A line that drops before the first pass must not leave its text behind, or a later reading
    // would announce a reconnect that is over.
    connect(&connection_, &Connection::line_up, this, [this](bool up) {
        if (!up) {
            reconnected_text_.clear();
        }
    });
    connect(&connection_, &Connection::open_failed, this,
            [this](const QString& reason) { show_(tr("Connect failed: %1").arg(reason)); });
    connect(&connection_, &Connection::closed_after_failure, this,
            [this] { show_(tr("Port closed after a failure: press Connect to resume.")); });
    connect(&connection_, &Connection::closed, this, [this] {
        show_(tr("Disconnected from %1: press Connect to resume.")
                  .arg(QString::fromStdString(connection_.port_name())));
    });
    connect(&connection_, &Connection::waiting_for, this,
            [this](const QString& port) { show_(tr("waiting for %1").arg(port)); });
    connect(&connection_, &Connection::stale, this, [this](const QDateTime& since) {
        show_(tr("Board not answering since %1").arg(since.toString(QStringLiteral("HH:mm:ss"))));
    });
    connect(&connection_, &Connection::answering, this, [this] { show_(connected_text_); });
}

void ConnectionStatus::on_connected(const QString& port) {
    // A network line says whose settings apply and what the server refused.
    const QString notice = QString::fromStdString(connection_.notice());
    // Both values go into one arg() call, so a percent sign followed by a digit inside the port
    // name is not taken for a placeholder.
    connected_text_ = notice.isEmpty() ? tr("Connected to %1, %2").arg(port, line_settings())
                                       : tr("Connected to %1: %2").arg(port, notice);
    show_(connected_text_);
    // Stored only once a line is up, so a name that failed to open does not replace the last one
    // that worked.
    QSettings().setValue(kPortKey, port);
}

QString ConnectionStatus::remembered_port() {
    return QSettings().value(kPortKey).toString();
}

void ConnectionStatus::wire_reconnect_switch(QAction& reconnect) {
    reconnect.setObjectName(QStringLiteral("ReconnectAutomatically"));
    reconnect.setCheckable(true);
    reconnect.setChecked(QSettings().value(kReconnectKey, true).toBool());
    // The handler is not connected yet, so the restored state (on when nothing is stored) has to
    // be passed on by hand. Connecting it afterwards also keeps the restoring from writing the
    // setting back.
    connection_.set_auto_reconnect(reconnect.isChecked());
    connect(&reconnect, &QAction::toggled, this, [this](bool on) {
        connection_.set_auto_reconnect(on);
        QSettings().setValue(kReconnectKey, on);
    });
}

}  // namespace openframe::ui
