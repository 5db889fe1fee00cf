#include "link/serial_link.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include <QSocketNotifier>

#include "link/link_errors.h"

namespace openframe::link {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

int whole_milliseconds(steady_clock::duration duration) {
    const auto ms = std::chrono::ceil<milliseconds>(duration).count();
    return static_cast<int>(std::clamp<decltype(ms)>(ms, 0, 60'000));
}

// Sets a flag for the length of a scope.
class FlagScope {
  public:
    explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

  private:
    bool& flag_;
};

// QSerialPort writes nothing while its input buffer is full and more input is waiting: each
// wait for the write returns at once on the unread input. For the rest of a write the input
// limit is lifted, so the waiting input moves into the buffer (none of it is lost) and the
// frame goes out; the limit is back before the next read.
class InputLimitLift {
  public:
    explicit InputLimitLift(QSerialPort& port) : port_(port) {}
    ~InputLimitLift() {
        if (engaged_) {
            port_.setReadBufferSize(kInputQueueSize);
        }
    }
    InputLimitLift(const InputLimitLift&) = delete;
    InputLimitLift& operator=(const InputLimitLift&) = delete;

    void engage() {
        engaged_ = true;
        port_.setReadBufferSize(0);
    }

  private:
    QSerialPort& port_;
    bool engaged_ = false;
};

}  // namespace

SerialLink::SerialLink(QObject* parent) : QObject(parent) {
    connect(&port_, &QSerialPort::errorOccurred, this, &SerialLink::on_port_error);
}

SerialLink::~SerialLink() {
    // The port is a member: its own destructor would report into a half-destroyed link.
    disconnect(&port_, nullptr, this, nullptr);
    if (port_.isOpen()) {
        port_.close();
    }
}

void SerialLink::set_port_name(const std::string& name) {
    if (name == port_name_) {
        return;
    }
    port_name_ = name;
    if (open_) {
        close();
        open();
    }
}

void SerialLink::configure_port() {
    port_.setPortName(QString::fromStdString(device_path(port_name_)));
    // Stored now, written to the line by QSerialPort::open.
    port_.setBaudRate(kBaudRate);
    port_.setDataBits(QSerialPort::Data8);
    port_.setParity(QSerialPort::NoParity);
    port_.setStopBits(QSerialPort::OneStop);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    port_.setReadBufferSize(kInputQueueSize);
}

void SerialLink::open() {
    if (open_) {
        return;
    }
    configure_port();
    last_error_ = QSerialPort::NoError;
    last_errno_ = 0;
    errno = 0;
    if (!port_.open(QIODevice::ReadWrite)) {
        const auto error = last_error_ != QSerialPort::NoError ? last_error_ : port_.error();
        throw detail::open_error(detail::open_errno(error, last_errno_));
    }
    // A pty has no modem lines and refuses both calls; a real port drops DTR and RTS.
    port_.setDataTerminalReady(false);
    port_.setRequestToSend(false);
    failure_errno_.reset();
    open_ = true;
    hold_read_notifier();
}

void SerialLink::close() {
    release_port();
    open_ = false;
    failure_errno_.reset();
}

bool SerialLink::connected() const {
    return open_;
}

void SerialLink::release_port() {
    if (!port_.isOpen()) {
        return;
    }
    // Closing a dead line reports errors of its own; they must not start another failure.
    FlagScope releasing(releasing_);
    port_.close();
}

void SerialLink::on_port_error(QSerialPort::SerialPortError error) {
    const int captured = errno;
    if (error == QSerialPort::NoError) {
        return;
    }
    last_error_ = error;
    last_errno_ = captured;
    if (!open_ || releasing_ || failure_errno_ || !detail::ends_port(error)) {
        return;
    }
    // Qt 6.4 keeps a hung-up port open with its read notifier armed, which fires without end;
    // closing it here is what stops that. connected() stays true until the owner calls close().
    failure_errno_ = detail::io_errno(captured);
    release_port();
}

std::size_t SerialLink::read(std::span<char> into) {
    char* buffer = into.data();
    const std::size_t count = into.size();
    if (failure_errno_) {
        throw detail::read_error(*failure_errno_);
    }
    if (!port_.isOpen()) {
        throw detail::read_error(EBADF);
    }
    const auto wanted = static_cast<qint64>(count);
    // QSerialPort only holds what its notifier has fetched; bytes that reached the line since
    // the last event-loop pass are pulled in here so that a read sees all that has arrived.
    errno = 0;
    while (port_.bytesAvailable() < wanted && port_.waitForReadyRead(0)) {
    }
    if (failure_errno_) {
        throw detail::read_error(*failure_errno_);
    }
    const qint64 got = port_.read(buffer, wanted);
    if (failure_errno_) {
        throw detail::read_error(*failure_errno_);
    }
    if (got < 0) {
        throw detail::read_error(detail::io_errno(errno));
    }
    hold_read_notifier();
    return static_cast<std::size_t>(got);
}

void SerialLink::write(std::string_view text) {
    if (text.empty()) {
        return;
    }
    if (failure_errno_) {
        throw detail::write_error(*failure_errno_);
    }
    if (!port_.isOpen()) {
        throw detail::write_error(EBADF);
    }
    const auto size = static_cast<qint64>(text.size());
    errno = 0;
    if (port_.write(text.data(), size) != size) {
        throw detail::write_error(failure_errno_.value_or(detail::io_errno(errno)));
    }
    wait_until_written(text.size());
    // A failure that closed the port leaves nothing to write: not a sign of success.
    if (failure_errno_) {
        throw detail::write_error(*failure_errno_);
    }
    hold_read_notifier();
}

void SerialLink::hold_read_notifier() {
    // Nothing reads the port between ticks, and read() pulls in what is pending itself. Left
    // on, Qt's read notifier wakes the GUI thread for every byte as it comes off the line, a
    // hundred times a second at 19200 baud. Qt switches it on again whenever its buffer is
    // read, so this follows every operation that may do so.
    for (QSocketNotifier* notifier : port_.findChildren<QSocketNotifier*>()) {
        if (notifier->type() == QSocketNotifier::Read) {
            notifier->setEnabled(false);
        }
    }
}

void SerialLink::wait_until_written(std::size_t size) {
    const auto deadline = steady_clock::now() + kWriteTimeoutBase +
                          kWriteTimeoutPerByte * static_cast<std::int64_t>(size);
    InputLimitLift lift(port_);
    while (port_.bytesToWrite() > 0) {
        const auto left = deadline - steady_clock::now();
        if (left <= steady_clock::duration::zero()) {
            // What has not gone out is dropped, from Qt's queue and the driver's alike: left
            // there it would trail out later in front of the next frame.
            port_.clear(QSerialPort::Output);
            throw detail::write_error(ETIMEDOUT);
        }
        errno = 0;
        const bool progressed = port_.waitForBytesWritten(whole_milliseconds(left));
        if (failure_errno_) {
            throw detail::write_error(*failure_errno_);
        }
        if (!progressed && port_.bytesAvailable() >= kInputQueueSize) {
            lift.engage();
        }
    }
}

}  // namespace openframe::link
