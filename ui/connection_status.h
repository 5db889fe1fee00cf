// The status bar's account of the connection: connected, why Connect failed,
// waiting for a lost port, a board that stopped answering. Also remembers the
// port and the reconnect switch between runs.
#pragma once

#include <QAction>
#include <QObject>
#include <QString>

#include <functional>

#include "connection/connection.h"

namespace openframe::ui {

class ConnectionStatus final : public QObject {
    Q_OBJECT
  public:
    using Show = std::function<void(const QString&)>;

    ConnectionStatus(connection::Connection& connection, Show show, QObject* parent = nullptr);

    // The port remembered from the last run, empty if none.
    static QString remembered_port();
    // Board -> Reconnect automatically, remembered between runs.
    void wire_reconnect_switch(QAction& reconnect);

  private:
    void on_connected(const QString& port);

    connection::Connection& connection_;
    Show show_;
    // What the status bar says while the board answers.
    QString connected_text_;
    // Set while a reconnected line is read afresh.
    QString reconnected_text_;
};

}  // namespace openframe::ui
