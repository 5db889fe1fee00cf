// The link to a board behind a network serial server: raw TCP (socket://) or
// telnet with COM port control (rfc2217://), over QTcpSocket. Opening runs in
// the event loop, so a host that does not answer, or one that turns the
// connection away for a moment, never holds up the window.
#pragma once

#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <QTimer>

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/link.h"
#include "link/port_name.h"
#include "link/rfc2217.h"

namespace openframe::link {

// How long the host may take to accept the connection, and then to answer the
// telnet negotiation. ser2net accepts and at once closes a connection while
// another of its ports still holds the board's device, which it does for a
// moment after that port's client has left: until this time-out has passed
// such a connection is made again.
inline constexpr std::chrono::milliseconds kConnectTimeout{3000};
inline constexpr std::chrono::milliseconds kNegotiationTimeout{2000};
// A frame waits at most this long to be taken by the system's send buffer.
inline constexpr std::chrono::milliseconds kNetWriteTimeout{1000};

class TcpLink final : public QObject, public engine::Link {
    Q_OBJECT
  public:
    // name.kind is RawTcp or Rfc2217.
    explicit TcpLink(PortName name, QObject* parent = nullptr);
    ~TcpLink() override;

    // Starts connecting and returns at once; opened() or open_failed() follows
    // from the event loop. Open or opening already: nothing. Throws
    // engine::LinkError when the connection fails before it returns.
    void open();
    bool opening() const { return stage_ != Stage::Closed && stage_ != Stage::Open; }

    bool connected() const override { return stage_ == Stage::Open; }
    // Throws engine::LinkError("ReadFile function failed (win error code: N)")
    // once the connection has dropped.
    std::size_t read(std::span<char> buffer) override;
    // Throws engine::LinkError("WriteFile function failed (win error code: N)").
    void write(std::string_view frame) override;
    void close() override;

    // What the operator should know about the open line: whose line settings
    // apply, options the server refused. Empty when nothing.
    std::string notice() const;

  signals:
    void opened();
    void open_failed(const QString& reason);

  private:
    // Settling: a raw line waits a moment for the server to turn it away.
    // Pausing: between a connection the server closed and the next.
    enum class Stage { Closed, Connecting, Negotiating, Settling, Pausing, Open };
    using ErrorText = engine::LinkError (*)(QAbstractSocket::SocketError);

    void connect_once();
    void on_connected();
    void on_ready_read();
    void on_error(QAbstractSocket::SocketError error);
    void on_disconnected();
    void on_timeout();
    void on_closed_while_opening();
    void note_server_words();
    std::string turned_away_text() const;
    void finish_opening();
    void fail_opening(const std::string& reason);
    void throw_if_unusable(ErrorText error_text) const;
    void send_telnet_output();

    PortName name_;
    QTcpSocket socket_{this};
    QTimer timer_{this};
    Stage stage_ = Stage::Closed;
    // A failure while open() runs is thrown from it rather than signalled.
    bool in_open_ = false;
    std::optional<std::string> early_failure_;
    // Connections closed by the server while opening give way to new ones
    // until then.
    std::chrono::steady_clock::time_point deadline_;
    int turned_away_ = 0;
    // The first line the server sent on a connection it closed, escaped.
    std::string server_words_;
    std::optional<rfc2217::Client> telnet_;
    // The board's data taken out of the telnet stream and not yet read.
    std::string decoded_;
    // The error that ended the open connection; kept until close().
    std::optional<QAbstractSocket::SocketError> failure_;
};

}  // namespace openframe::link
