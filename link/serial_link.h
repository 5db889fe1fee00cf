// The serial link to the board over QSerialPort.
#pragma once

#include <QObject>
#include <QSerialPort>

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/link.h"

namespace openframe::link {

using namespace std::chrono_literals;

constexpr auto kWriteTimeoutBase = 1000ms;
constexpr auto kWriteTimeoutPerByte = 100ms;
constexpr qint32 kBaudRate = 19200;
constexpr qint64 kInputQueueSize = 1024;

// The device path a port name opens on this platform: "COM3" -> "/dev/ttyS2",
// "/dev/pts/4" as it stands, "ttyUSB0" -> "/dev/ttyUSB0". Windows names pass
// unchanged.
std::string device_path(const std::string& port_name);

class SerialLink final : public QObject, public engine::Link {
    Q_OBJECT
  public:
    explicit SerialLink(QObject* parent = nullptr);
    ~SerialLink() override;

    // The same name does nothing; another name while open closes and reopens.
    // Throws engine::LinkError as open() does.
    void set_port_name(const std::string& name);
    const std::string& port_name() const { return port_name_; }

    // Exclusive open with the board's line settings. Already open: nothing.
    // Throws engine::LinkError("Unable to open com port (win error code: N)").
    void open();
    void close() override;

    bool connected() const override;
    // Throws engine::LinkError("ReadFile function failed (win error code: N)").
    std::size_t read(std::span<char> buffer) override;
    // Waits until written or timed out. Throws
    // engine::LinkError("WriteFile function failed (win error code: N)").
    void write(std::string_view text) override;

#ifndef Q_OS_WIN
    // For tests: the descriptor of the open port; -1 while it is closed, also after a failure
    // made the link let go of it (QSerialPort keeps the stale number after a failed open).
    int native_handle() const {
        return port_.isOpen() ? port_.handle() : -1;
    }
#endif

  private:
    void configure_port();
    void on_port_error(QSerialPort::SerialPortError error);
    void release_port();
    void hold_read_notifier();
    void wait_until_written(std::size_t size);

    QSerialPort port_{this};
    std::string port_name_ = "COM7";
    bool open_ = false;
    bool releasing_ = false;
    // The operating system's error number of the read, write or resource error that ended the
    // port; set until close().
    std::optional<int> failure_errno_;
    // What the port last reported, with errno as it stood at that moment.
    QSerialPort::SerialPortError last_error_ = QSerialPort::NoError;
    int last_errno_ = 0;
};

}  // namespace openframe::link
