#include "link/tcp_link.h"

#include <algorithm>

#include "engine/duration_text.h"
#include "engine/protocol.h"
#include "link/net_errors.h"

namespace openframe::link {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// The most the socket holds unread; past it TCP's own flow control holds the
// server back.
constexpr qint64 kSocketBufferSize = 1024;
// The telnet stream is decoded in pieces of this size, only as far as a read
// needs.
constexpr qint64 kDecodeChunk = 256;
// ser2net lets go of the device within some tens of milliseconds of its last
// client leaving: the next try mostly finds it free, and a server that stays
// busy is not hammered.
constexpr milliseconds kReconnectPause{50};
// A raw port says nothing when it takes a connection, only when it turns one
// away, and ser2net does that within a few milliseconds of accepting, also
// with every core busy: a line it has kept this long is its. Short enough to
// go unnoticed at Connect.
constexpr milliseconds kRawSettleTime{100};
// Enough of the server's words to say why it closed.
constexpr std::size_t kServerWordsLimit = 80;

// The first line of what the server sent, as the operator may read it.
std::string first_line(std::string_view text) {
    const auto not_blank = [](char c) { return c != ' ' && c != '\r' && c != '\n' && c != '\t'; };
    const auto begin = std::find_if(text.begin(), text.end(), not_blank);
    const auto end = std::find_if(begin, text.end(), [](char c) { return c == '\r' || c == '\n'; });
    std::string_view line(begin, end);
    return engine::escape(line.substr(0, kServerWordsLimit));
}

}  // namespace

TcpLink::TcpLink(PortName name, QObject* parent) : QObject(parent), name_(std::move(name)) {
    socket_.setReadBufferSize(kSocketBufferSize);
    timer_.setSingleShot(true);
    // A coarse timer may fire up to 5 % early; "given up after 3 s" means 3 s.
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&socket_, &QTcpSocket::connected, this, &TcpLink::on_connected);
    connect(&socket_, &QTcpSocket::readyRead, this, &TcpLink::on_ready_read);
    connect(&socket_, &QTcpSocket::errorOccurred, this, &TcpLink::on_error);
    connect(&socket_, &QTcpSocket::disconnected, this, &TcpLink::on_disconnected);
    connect(&timer_, &QTimer::timeout, this, &TcpLink::on_timeout);
}

TcpLink::~TcpLink() {
    // The socket is a member: its own destructor would report into a half-destroyed link.
    disconnect(&socket_, nullptr, this, nullptr);
    socket_.abort();
}

void TcpLink::open() {
    if (stage_ != Stage::Closed) {
        return;
    }
    failure_.reset();
    early_failure_.reset();
    turned_away_ = 0;
    server_words_.clear();
    deadline_ = steady_clock::now() + kConnectTimeout;
    in_open_ = true;
    connect_once();
    in_open_ = false;
    if (early_failure_) {
        throw engine::LinkError(*early_failure_);
    }
}

void TcpLink::connect_once() {
    decoded_.clear();
    telnet_.reset();
    stage_ = Stage::Connecting;
    socket_.connectToHost(QString::fromStdString(name_.host), name_.port);
    if (stage_ == Stage::Connecting) {
        // Counted from open(): the operator waits for the line, not for a try.
        const auto left = std::chrono::ceil<milliseconds>(deadline_ - steady_clock::now());
        timer_.start(std::max(left, milliseconds(1)));
    }
}

void TcpLink::on_connected() {
    if (stage_ != Stage::Connecting) {
        return;
    }
    // Frames are a few bytes each and go out at once, not gathered by Nagle.
    socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    socket_.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    if (name_.kind == LineKind::RawTcp) {
        stage_ = Stage::Settling;
        timer_.start(kRawSettleTime);
        return;
    }
    stage_ = Stage::Negotiating;
    telnet_.emplace();
    const std::string request = telnet_->start();
    socket_.write(request.data(), static_cast<qint64>(request.size()));
    timer_.start(kNegotiationTimeout);
    on_ready_read();
}

void TcpLink::on_ready_read() {
    // Once open, input waits in the socket for the next read: the poll cycle
    // takes replies at its tick.
    if (stage_ != Stage::Negotiating) {
        return;
    }
    decoded_ += telnet_->receive(socket_.readAll().toStdString());
    send_telnet_output();
    if (telnet_->settled()) {
        finish_opening();
    }
}

void TcpLink::send_telnet_output() {
    const std::string out = telnet_->take_output();
    if (!out.empty()) {
        socket_.write(out.data(), static_cast<qint64>(out.size()));
    }
}

void TcpLink::on_timeout() {
    const std::string where = endpoint_text(name_);
    if (stage_ == Stage::Connecting) {
        fail_opening(turned_away_ > 0 ? turned_away_text()
                                      : "no answer from " + where + " within " +
                                            engine::whole_seconds_text(kConnectTimeout));
    } else if (stage_ == Stage::Settling) {
        finish_opening();
    } else if (stage_ == Stage::Pausing) {
        connect_once();
    } else if (stage_ == Stage::Negotiating) {
        if (!telnet_->heard_telnet()) {
            fail_opening("no telnet answer from " + where + " within " +
                         engine::whole_seconds_text(kNegotiationTimeout) +
                         "; a raw TCP port is named socket://" + where);
            return;
        }
        telnet_->stop_waiting();
        finish_opening();
    }
}

void TcpLink::finish_opening() {
    timer_.stop();
    stage_ = Stage::Open;
    emit opened();
}

void TcpLink::fail_opening(const std::string& reason) {
    timer_.stop();
    stage_ = Stage::Closed;
    socket_.abort();
    telnet_.reset();
    decoded_.clear();
    if (in_open_) {
        early_failure_ = reason;
        return;
    }
    emit open_failed(QString::fromStdString(reason));
}

void TcpLink::on_error(QAbstractSocket::SocketError error) {
    if (stage_ == Stage::Pausing) {
        return;
    }
    if (opening()) {
        if (error == QAbstractSocket::RemoteHostClosedError) {
            on_closed_while_opening();
        } else {
            fail_opening(socket_.errorString().toStdString() + " (" + endpoint_text(name_) + ")");
        }
    } else if (stage_ == Stage::Open && !failure_) {
        failure_ = error;
    }
}

void TcpLink::on_disconnected() {
    if (stage_ == Stage::Open && !failure_) {
        failure_ = QAbstractSocket::RemoteHostClosedError;
    } else if (opening() && stage_ != Stage::Pausing) {
        on_closed_while_opening();
    }
}

// The server took the connection and let it go before the line was open: the
// board is busy on another of its ports for a moment, so the connection is
// made again while the connect time-out lasts.
void TcpLink::on_closed_while_opening() {
    ++turned_away_;
    note_server_words();
    timer_.stop();
    // Set first: aborting reports the disconnection once more.
    stage_ = Stage::Pausing;
    socket_.abort();
    telnet_.reset();
    decoded_.clear();
    if (steady_clock::now() + kReconnectPause >= deadline_) {
        fail_opening(turned_away_text());
        return;
    }
    timer_.start(kReconnectPause);
}

void TcpLink::note_server_words() {
    std::string said;
    if (telnet_) {
        decoded_ += telnet_->receive(socket_.readAll().toStdString());
        said = decoded_;
    } else {
        said = socket_.peek(static_cast<qint64>(kServerWordsLimit)).toStdString();
    }
    std::string line = first_line(said);
    if (!line.empty()) {
        server_words_ = std::move(line);
    }
}

std::string TcpLink::turned_away_text() const {
    std::string text = endpoint_text(name_) + " closed the connection each time within " +
                       engine::whole_seconds_text(kConnectTimeout) + " (" +
                       std::to_string(turned_away_) + (turned_away_ == 1 ? " try)" : " tries)");
    if (!server_words_.empty()) {
        text += "; it said \"" + server_words_ + "\"";
    }
    return text;
}

void TcpLink::throw_if_unusable(ErrorText error_text) const {
    if (failure_) {
        throw error_text(*failure_);
    }
    if (stage_ != Stage::Open || socket_.state() != QAbstractSocket::ConnectedState) {
        throw error_text(QAbstractSocket::OperationError);
    }
}

std::size_t TcpLink::read(std::span<char> buffer) {
    throw_if_unusable(detail::net_read_error);
    const auto wanted = static_cast<qint64>(buffer.size());
    if (!telnet_) {
        const qint64 got = socket_.read(buffer.data(), wanted);
        if (got < 0) {
            throw detail::net_read_error(socket_.error());
        }
        return static_cast<std::size_t>(got);
    }
    while (static_cast<qint64>(decoded_.size()) < wanted && socket_.bytesAvailable() > 0) {
        decoded_ += telnet_->receive(socket_.read(kDecodeChunk).toStdString());
    }
    // The server may ask something of its own between replies.
    send_telnet_output();
    const std::size_t got = std::min(buffer.size(), decoded_.size());
    std::copy_n(decoded_.begin(), got, buffer.begin());
    decoded_.erase(0, got);
    return got;
}

void TcpLink::write(std::string_view frame) {
    if (frame.empty()) {
        return;
    }
    throw_if_unusable(detail::net_write_error);
    const std::string bytes = telnet_ ? telnet_->encode(frame) : std::string(frame);
    const auto size = static_cast<qint64>(bytes.size());
    if (socket_.write(bytes.data(), size) != size) {
        throw detail::net_write_error(failure_.value_or(socket_.error()));
    }
    socket_.flush();
    const auto deadline = steady_clock::now() + kNetWriteTimeout;
    while (socket_.bytesToWrite() > 0) {
        const auto left = std::chrono::ceil<milliseconds>(deadline - steady_clock::now());
        if (left <= milliseconds::zero()) {
            throw detail::net_write_error(QAbstractSocket::SocketTimeoutError);
        }
        if (!socket_.waitForBytesWritten(static_cast<int>(left.count())) &&
            (failure_ || socket_.state() != QAbstractSocket::ConnectedState)) {
            throw detail::net_write_error(failure_.value_or(socket_.error()));
        }
    }
}

void TcpLink::close() {
    timer_.stop();
    stage_ = Stage::Closed;
    socket_.abort();
    telnet_.reset();
    decoded_.clear();
    failure_.reset();
}

std::string TcpLink::notice() const {
    if (name_.kind == LineKind::RawTcp) {
        return "line settings are the server's";
    }
    std::string text;
    if (telnet_) {
        for (const auto& notice : telnet_->notices()) {
            text += (text.empty() ? "" : "; ") + notice;
        }
    }
    return text;
}

}  // namespace openframe::link
