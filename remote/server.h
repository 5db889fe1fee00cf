// SCPI over TCP for test stations (raw socket, port 5025 by the LXI
// convention): many clients at once on the one connection to the board.
// Below the widgets, shared by the panel and openframe-cli serve.
#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>

#include "connection/connection.h"
#include "remote/discovery.h"
#include "remote/instrument.h"
#include "remote/listen_address.h"

class QTcpServer;
class QTcpSocket;

namespace openframe::remote {

class Server final : public QObject {
    Q_OBJECT
  public:
    Server(connection::Connection& connection, ServeOptions options, QObject* parent = nullptr);
    ~Server() override;

    // Throws RemoteError when the address cannot be listened on.
    void listen();
    // Every client is let go; nothing they asked is undone.
    void close();
    bool listening() const;
    std::uint16_t port() const;
    int clients() const { return static_cast<int>(sockets_.size()); }
    const ServeOptions& options() const { return options_; }

  signals:
    void clients_changed(int clients);
    // A client came, went, or was refused: a line for a log.
    void message(const QString& text);

  private:
    struct Peer {
        Instrument::ClientId id = 0;
        std::chrono::steady_clock::time_point active{};
    };

    void on_new_connection();
    // Hands the instrument what the client sent, as far as its queue has
    // room; the rest stays in the socket, whose full buffer holds the
    // client back.
    void take_input(QTcpSocket* socket);
    void take_all_input();
    void run();
    void drop(QTcpSocket* socket);
    bool allowed(const QHostAddress& peer) const;
    // With every place taken: the client idle longest, if longer than
    // kIdleLimit, which makes way for a new one.
    QTcpSocket* idle_client() const;
    // Beyond the loopback the port is published for stations to find, with
    // the firmware as it is read.
    void advertise();

    connection::Connection& connection_;
    ServeOptions options_;
    Instrument instrument_;
    QTcpServer* server_;
    Discovery* discovery_ = nullptr;
    std::map<QTcpSocket*, Peer> sockets_;
};

}  // namespace openframe::remote
