#include "remote/server.h"

#include <QAbstractSocket>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

namespace openframe::remote {

namespace {

// A client that does not read its answers is let go before its answers
// fill the machine's memory.
constexpr qint64 kMaxUnsentBytes = 1 << 20;

}  // namespace

Server::Server(connection::Connection& connection, ServeOptions options, QObject* parent)
    : QObject(parent),
      connection_(connection),
      options_(std::move(options)),
      instrument_(connection, [&connection] { return connection.port_name(); }),
      server_(new QTcpServer(this)) {
    connect(server_, &QTcpServer::newConnection, this, &Server::on_new_connection);
    connect(&connection_, &connection::Connection::ticked, this, [this] { instrument_.run(); });
}

Server::~Server() {
    close();
}

void Server::listen() {
    if (!server_->listen(options_.address, options_.port)) {
        throw RemoteError("cannot listen on " +
                          address_text(options_.address, options_.port).toStdString() + ": " +
                          server_->errorString().toStdString());
    }
}

void Server::close() {
    server_->close();
    const std::map<QTcpSocket*, Instrument::ClientId> sockets = sockets_;
    for (const auto& [socket, id] : sockets) {
        drop(socket);
    }
}

bool Server::listening() const {
    return server_->isListening();
}

std::uint16_t Server::port() const {
    return server_->serverPort();
}

bool Server::allowed(const QHostAddress& peer) const {
    if (options_.allow.empty()) {
        return true;
    }
    const QHostAddress address = plain_address(peer);
    for (const auto& range : options_.allow) {
        if (address.isInSubnet(range)) {
            return true;
        }
    }
    return false;
}

void Server::on_new_connection() {
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        const QString peer = address_text(socket->peerAddress(), socket->peerPort());
        if (!allowed(socket->peerAddress())) {
            emit message("refused " + peer + ": not in the allowed addresses");
            socket->abort();
            socket->deleteLater();
            continue;
        }
        if (clients() >= options_.max_clients) {
            emit message("refused " + peer + ": " + QString::number(options_.max_clients) +
                         " clients already connected");
            socket->write("refused: " + QByteArray::number(options_.max_clients) +
                          " clients are connected, the most this server takes\n");
            socket->disconnectFromHost();
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            continue;
        }
        const QPointer<QTcpSocket> guarded(socket);
        const Instrument::ClientId id =
            instrument_.add_client(peer.toStdString(), [this, guarded](std::string_view text) {
                if (guarded.isNull()) {
                    return;
                }
                guarded->write(text.data(), static_cast<qint64>(text.size()));
                if (guarded->bytesToWrite() > kMaxUnsentBytes) {
                    // Not from inside the instrument's run: later.
                    QMetaObject::invokeMethod(
                        this,
                        [this, guarded] {
                            if (!guarded.isNull()) {
                                emit message("dropped a client that reads no answers");
                                drop(guarded.data());
                            }
                        },
                        Qt::QueuedConnection);
                }
            });
        sockets_[socket] = id;
        connect(socket, &QTcpSocket::readyRead, this,
                [this, socket, id] { on_ready_read(socket, id); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { drop(socket); });
        emit message("client " + peer + " connected");
        emit clients_changed(clients());
    }
}

void Server::on_ready_read(QTcpSocket* socket, Instrument::ClientId id) {
    const QByteArray bytes = socket->readAll();
    instrument_.receive(
        id, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    instrument_.run();
}

void Server::drop(QTcpSocket* socket) {
    const auto found = sockets_.find(socket);
    if (found == sockets_.end()) {
        return;
    }
    instrument_.remove_client(found->second);
    sockets_.erase(found);
    const QString peer = address_text(socket->peerAddress(), socket->peerPort());
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    emit message("client " + peer + " left");
    emit clients_changed(clients());
}

}  // namespace openframe::remote
