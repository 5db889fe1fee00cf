// The link to a board behind a network serial server: raw TCP (socket://) or
// telnet with COM port control (rfc2217://), over QTcpSocket. Opening runs in
// the event loop, so a host that does not answer never holds up the window.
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
// telnet negotiation.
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
    bool opening() const { return stage_ == Stage::Connecting || stage_ == Stage::Negotiating; }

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
    enum class Stage { Closed, Connecting, Negotiating, Open };
    using ErrorText = engine::LinkError (*)(QAbstractSocket::SocketError);

    void on_connected();
    void on_ready_read();
    void on_error(QAbstractSocket::SocketError error);
    void on_disconnected();
    void on_timeout();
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
    std::optional<rfc2217::Client> telnet_;
    // The board's data taken out of the telnet stream and not yet read.
    std::string decoded_;
    // The error that ended the open connection; kept until close().
    std::optional<QAbstractSocket::SocketError> failure_;
};

}  // namespace openframe::link
