// The panel as a SCPI instrument for a test station: at most one server on
// the window's connection, "Remote: N clients" in the status bar, and
// File -> Remote control..., whose address, allowed clients and on/off are
// remembered and taken up again at the next start. The operator watches, and
// can still act, while a station scripts the board. An address others can
// reach stays marked in the status bar for as long as it is served, and is
// not taken up again unasked.
#pragma once

#include <QLabel>
#include <QMainWindow>
#include <QObject>
#include <QPointer>

#include <memory>

#include "connection/connection.h"
#include "remote/server.h"

namespace openframe::ui {

class RemoteControl final : public QObject {
    Q_OBJECT
  public:
    RemoteControl(connection::Connection& connection, QMainWindow& window);
    ~RemoteControl() override;

    // Replaces any server with one on options; throws remote::RemoteError
    // when the address cannot be listened on.
    void start(const remote::ServeOptions& options);
    void stop();
    // File -> Remote control...
    void choose();
    // Serves again as the operator last chose, if they chose to serve; a
    // failure is said in the status bar, not thrown. An address that is not
    // a loopback one is asked about first, No the default: whoever starts
    // the panel may not know it was left open to the network.
    void resume();

    const remote::Server* server() const { return server_.get(); }

  private:
    void show_clients(int clients);
    bool may_serve_again(const remote::ServeOptions& options, const QString& warning);

    connection::Connection& connection_;
    QMainWindow& window_;
    std::unique_ptr<remote::Server> server_;
    // The status bar owns it once added, and may go first at the end.
    QPointer<QLabel> status_;
    // Empty while the server listens on a loopback address only.
    QString warning_;
};

}  // namespace openframe::ui
