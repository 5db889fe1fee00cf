/*
 * Serves the instrument to several TCP clients at once. Each accepted socket is registered with
 * the instrument and kept in sockets_ with its client id and last activity; its bytes go into the
 * instrument, and answers come back through a callback that writes to the socket. Arriving data
 * and the connection's ticks both lead to run(), which moves commands on. Input the instrument has
 * no room for stays in the socket until a later run. A registered client leaves through drop(),
 * which keeps the map and the instrument in step.
 */
#include "remote/server.h"

#include <QAbstractSocket>
#include <QPointer>
#include <QSysInfo>
#include <QTcpServer>
#include <QTcpSocket>

#if defined(Q_OS_LINUX)
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

namespace openframe::remote {

namespace {

// A client that does not read its answers is let go before its answers
// fill the machine's memory.
constexpr qint64 kMaxUnsentBytes = 1 << 20;
// What a client may have sent that waits in the server for its queue.
constexpr qint64 kReadBuffer = 64 * 1024;
// A client that sent nothing for this long gives its place to a new one
// when every place is taken.
constexpr auto kIdleLimit = std::chrono::seconds(60);

// A station that crashed or lost its network leaves a socket that never
// closes by itself: the system asks after it every 30 s once it is quiet
// for a minute, and gives it up after three unanswered asks.
void keep_alive(QTcpSocket& socket) {
    socket.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
#if defined(Q_OS_LINUX)
    // With these values a dead peer is given up after about 60 + 3 * 30 = 150 s. On other systems
    // only the keep-alive itself is switched on, with the system's own timing.
    const auto fd = static_cast<int>(socket.socketDescriptor());
    const int idle = 60;
    const int interval = 30;
    const int count = 3;
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
#endif
}

}  // namespace

// The time-out is read from options_, as the parameter has been moved from by then, so options_
// must be declared before instrument_. The port-name callback holds connection by reference, which
// therefore has to outlive the instrument.
Server::Server(connection::Connection& connection, ServeOptions options, QObject* parent)
    : QObject(parent),
      connection_(connection),
      options_(std::move(options)),
      instrument_(
          connection, [&connection] { return connection.port_name(); }, {}, options_.query_timeout),
      server_(new QTcpServer(this)) {
    connect(server_, &QTcpServer::newConnection, this, &Server::on_new_connection);
    // Ticks run the instrument even when no client sends anything.
    connect(&connection_, &connection::Connection::ticked, this, &Server::run);
}

Server::~Server() {
    close();
}

void Server::listen() {
    // Listening comes before advertising, since the port actually bound is known only afterwards;
    // a configured port of 0 lets the system choose one.
    if (!server_->listen(options_.address, options_.port)) {
        throw RemoteError("cannot listen on " +
                          address_text(options_.address, options_.port).toStdString() + ": " +
                          server_->errorString().toStdString());
    }
    if (!exposure_warning(options_).isEmpty()) {
        discovery_ = new Discovery(this);
        connect(discovery_, &Discovery::message, this, &Server::message);
        connect(&connection_, &connection::Connection::reading, this,
                [this](const engine::Reading& reading) {
                    // The advertisement carries the firmware version, so a reading that brings one
                    // publishes it anew.
                    if (reading.has(engine::Field::Version)) {
                        advertise();
                    }
                });
        advertise();
    }
}

// Needs discovery_, so it is called only once listen() has created it. Until a version has been
// read, the firmware is given as "0".
void Server::advertise() {
    const auto& version = connection_.board().version();
    discovery_->publish({.name = advertised_name(QSysInfo::machineHostName().toStdString()),
                         .port = port(),
                         .manufacturer = std::string(kMaker),
                         .model = std::string(kModel),
                         .serial = std::string(kSerial),
                         .firmware = version ? printable_field(*version) : "0"});
}

void Server::close() {
    // The listener closes first, so no new client comes in while the others are dropped.
    server_->close();
    if (discovery_ != nullptr) {
        discovery_->withdraw();
    }
    // A copy, because drop() erases from sockets_ and would invalidate the iterator of a loop over
    // the map itself.
    const std::map<QTcpSocket*, Peer> sockets = sockets_;
    for (const auto& [socket, peer] : sockets) {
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
    // An empty list lets every peer in; otherwise one matching range is enough.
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

QTcpSocket* Server::idle_client() const {
    QTcpSocket* idlest = nullptr;
    // The bar starts at the idle limit and moves back to each older client found. With clients
    // quiet for 70, 90 and 20 s, the first is picked, the second replaces it and the third fails,
    // so the 90 s one is returned; null when none is past the limit.
    auto since = std::chrono::steady_clock::now() - kIdleLimit;
    for (const auto& [socket, peer] : sockets_) {
        if (peer.active < since) {
            since = peer.active;
            idlest = socket;
        }
    }
    return idlest;
}

void Server::on_new_connection() {
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        const QString peer = address_text(socket->peerAddress(), socket->peerPort());
        // Checked before the places are counted, so a peer outside the ranges cannot push out an
        // idle client.
        if (!allowed(socket->peerAddress())) {
            emit message("refused " + peer + ": not in the allowed addresses");
            socket->abort();
            socket->deleteLater();
            continue;
        }
        if (clients() >= options_.max_clients) {
            if (QTcpSocket* idle = idle_client(); idle != nullptr) {
                emit message("let go " + address_text(idle->peerAddress(), idle->peerPort()) +
                             ": idle for over " + QString::number(kIdleLimit.count()) +
                             " s while " + peer + " waited for its place");
                drop(idle);
            }
        }
        // Counted again, as the step above frees a place only if some client was idle long enough.
        if (clients() >= options_.max_clients) {
            emit message("refused " + peer + ": " + QString::number(options_.max_clients) +
                         " clients already connected");
            socket->write("refused: " + QByteArray::number(options_.max_clients) +
                          " clients are connected, the most this server takes\n");
            // Sends the refusal before closing, where abort() would discard it.
            socket->disconnectFromHost();
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            continue;
        }
        keep_alive(*socket);
        // Once this buffer is full Qt stops reading, and TCP flow control then holds the sender
        // back.
        socket->setReadBufferSize(kReadBuffer);
        // Turns null when the socket is deleted, so a late answer from the instrument does not
        // write to freed memory.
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
                            // Asked again because the socket may have been deleted between
                            // queueing and running this call.
                            if (!guarded.isNull()) {
                                emit message("dropped a client that reads no answers");
                                drop(guarded.data());
                            }
                        },
                        Qt::QueuedConnection);
                }
            });
        // Entered before the signals are connected, since take_input() and drop() ignore a socket
        // the map does not hold. Starting at the present time keeps a newcomer from counting as
        // idle.
        sockets_[socket] = Peer{id, std::chrono::steady_clock::now()};
        // Bytes that arrived before this connection was made are found by take_all_input() on the
        // next tick.
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            take_input(socket);
            run();
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { drop(socket); });
        emit message("client " + peer + " connected");
        emit clients_changed(clients());
    }
}

void Server::take_input(QTcpSocket* socket) {
    const auto found = sockets_.find(socket);
    if (found == sockets_.end()) {
        return;
    }
    Peer& peer = found->second;
    while (socket->bytesAvailable() > 0 && instrument_.has_room(peer.id)) {
        peer.active = std::chrono::steady_clock::now();
        // Peeked, not read: only what the instrument took is skipped below, and the rest keeps its
        // place for a later call.
        const QByteArray bytes = socket->peek(kReadBuffer);
        const std::size_t taken = instrument_.receive(
            peer.id, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        socket->skip(static_cast<qint64>(taken));
        // Without this, bytes the instrument will not take yet would keep the loop turning
        // forever.
        if (taken == 0) {
            break;
        }
    }
    if (const auto why = instrument_.closing(peer.id)) {
        emit message("closed " + address_text(socket->peerAddress(), socket->peerPort()) + ": " +
                     QString::fromStdString(*why));
        // Has to come last, as it erases the entry that peer refers to.
        drop(socket);
    }
}

void Server::take_all_input() {
    // Collected first, because take_input() may drop a client and change the map. A socket dropped
    // meanwhile is no longer in the map and is passed over.
    std::vector<QTcpSocket*> waiting;
    for (const auto& [socket, peer] : sockets_) {
        if (socket->bytesAvailable() > 0) {
            waiting.push_back(socket);
        }
    }
    for (QTcpSocket* socket : waiting) {
        take_input(socket);
    }
}

void Server::run() {
    instrument_.run();
    // What ran made room: lines held back in the sockets come in, and run.
    take_all_input();
    // Input still held back after this second pass waits for the next tick or arrival.
    instrument_.run();
}

void Server::drop(QTcpSocket* socket) {
    const auto found = sockets_.find(socket);
    // A second call for the same socket ends here, so the client is removed and announced once.
    if (found == sockets_.end()) {
        return;
    }
    instrument_.remove_client(found->second.id);
    sockets_.erase(found);
    // Read before abort(), which resets the peer's address and port.
    const QString peer = address_text(socket->peerAddress(), socket->peerPort());
    // Cut before abort(), whose disconnected signal would otherwise call drop() again.
    socket->disconnect(this);
    socket->abort();
    // Deleted later, since this may be running inside one of the socket's own signals.
    socket->deleteLater();
    emit message("client " + peer + " left");
    emit clients_changed(clients());
}

}  // namespace openframe::remote
