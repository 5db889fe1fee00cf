// The serial link to the board over QSerialPort.
#pragma once

#include <QObject>
#include <QSerialPort>

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/link.h"
#include "link/board_line.h"
#include "link/device_path.h"
#include "link/open_failure.h"

namespace openframe::link {

// A write waits at most this long, and this much longer for each of its bytes.
constexpr std::chrono::milliseconds kWriteTimeoutBase{1000};
constexpr std::chrono::milliseconds kWriteTimeoutPerByte{100};
// The most unread input the link takes from the line at once.
constexpr qint64 kInputQueueSize = 1024;

class SerialLink final : public QObject, public engine::Link {
    Q_OBJECT
  public:
    explicit SerialLink(QObject* parent = nullptr);
    ~SerialLink() override;

    // The same name does nothing; another name while open closes and reopens.
    // Throws engine::LinkError as open() does, leaving the link closed.
    void set_port_name(const std::string& name);
    const std::string& port_name() const { return port_name_; }

    // Exclusive open with the board's line settings. Already open: nothing.
    // Throws OpenError("Unable to open com port (win error code: N): reason").
    // Diagnose::No throws the failure text alone, cheaply.
    void open(Diagnose diagnose = Diagnose::Yes);

    bool connected() const override;
    // Throws engine::LinkError("ReadFile function failed (win error code: N)").
    std::size_t read(std::span<char> buffer) override;
    // Throws engine::LinkError("WriteFile function failed (win error code: N)").
    void write(std::string_view frame) override;
    void close() override;

  private:
    using ErrorText = engine::LinkError (*)(QSerialPort::SerialPortError);

    void configure_port();
    void throw_if_unusable(ErrorText error_text) const;
    void on_port_error(QSerialPort::SerialPortError error);
    void release_port();
    void wait_until_written(std::size_t size);

    QSerialPort port_{this};
    std::string port_name_ = "COM7";
    // The path opened: the name's device with symlinks resolved.
    std::string device_;
    bool open_ = false;
    bool releasing_ = false;
    // The read, write or resource error that ended the port; kept until close().
    std::optional<QSerialPort::SerialPortError> failure_;
};

}  // namespace openframe::link
