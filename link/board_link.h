// The link to the board by the name the operator gives it. Which kind of line
// the name opens is decided here, so the panel and the command-line tool hold
// one link and never know which line they drive.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "link/line.h"

namespace openframe::link {

class SerialLink;
class TcpLink;

class BoardLink final : public Line {
    Q_OBJECT
  public:
    explicit BoardLink(QObject* parent = nullptr);
    ~BoardLink() override;

    // The same name does nothing; another name while open or opening closes
    // and opens again. Throws engine::LinkError as open() does, leaving the
    // link closed.
    void set_port_name(const std::string& name) override;
    const std::string& port_name() const override { return port_name_; }

    // Opens the line the name stands for: a serial port at once, a network
    // name (socket://HOST:PORT, rfc2217://HOST:PORT) in the event loop. Returns
    // with connected() true, or with opening() true and exactly one of
    // opened() and open_failed() to follow. Already open or opening: nothing.
    // Throws engine::LinkError with the reason when it fails at once (a serial
    // port that cannot be opened, a malformed network name).
    void open(Diagnose diagnose) override;
    bool opening() const override;

    bool connected() const override;
    std::size_t read(std::span<char> buffer) override;
    void write(std::string_view frame) override;
    void close() override;

    // What the operator should know about the open line beyond its name:
    // empty for a serial port, whose settings are the panel's.
    std::string notice() const override;

  private:
    engine::Link& line();
    const engine::Link& line() const;

    std::string port_name_ = "COM7";
    std::unique_ptr<SerialLink> serial_;
    // The network line, made for each network name opened.
    std::unique_ptr<TcpLink> network_;
};

}  // namespace openframe::link
