#include "link/serial_link.h"

#include <QScopedValueRollback>

#include <algorithm>
#include <cstdint>

#include "link/link_errors.h"
#include "link/open_failure.h"

namespace openframe::link {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// How much input QSerialPort may fetch on its own between two reads; see read().
constexpr qint64 kHeldBetweenReads = 1;

int whole_milliseconds(steady_clock::duration duration) {
    const auto ms = std::chrono::ceil<milliseconds>(duration).count();
    return static_cast<int>(std::clamp<decltype(ms)>(ms, 0, 60'000));
}

QSerialPort::Parity qt_parity(Parity parity) {
    switch (parity) {
        case Parity::Odd:
            return QSerialPort::OddParity;
        case Parity::Even:
            return QSerialPort::EvenParity;
        case Parity::None:
            break;
    }
    return QSerialPort::NoParity;
}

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
    port_.setPortName(QString::fromStdString(device_));
    // Stored now, written to the line by QSerialPort::open.
    port_.setBaudRate(kBoardLine.baud);
    // QSerialPort numbers data and stop bits as they are counted (Data8 is 8, OneStop 1).
    port_.setDataBits(static_cast<QSerialPort::DataBits>(kBoardLine.data_bits));
    port_.setParity(qt_parity(kBoardLine.parity));
    port_.setStopBits(static_cast<QSerialPort::StopBits>(kBoardLine.stop_bits));
    port_.setFlowControl(kBoardLine.flow_control == FlowControl::Hardware
                             ? QSerialPort::HardwareControl
                             : QSerialPort::NoFlowControl);
    port_.setReadBufferSize(kHeldBetweenReads);
}

void SerialLink::open(Diagnose diagnose) {
    if (open_) {
        return;
    }
    device_ = own_device_path(port_name_);
    configure_port();
    if (!port_.open(QIODevice::ReadWrite)) {
        const QSerialPort::SerialPortError error = port_.error();
        if (diagnose == Diagnose::No) {
            throw detail::open_error(error);
        }
        throw OpenError(detail::open_error(error).what(),
                        explain_open_failure(port_name_, device_, error));
    }
    // A pty has no modem lines and refuses both calls; a real port drops DTR and RTS.
    port_.setDataTerminalReady(false);
    port_.setRequestToSend(false);
    port_.clearError();
    failure_.reset();
    open_ = true;
}

void SerialLink::close() {
    release_port();
    open_ = false;
    failure_.reset();
}

bool SerialLink::connected() const {
    return open_;
}

void SerialLink::release_port() {
    if (!port_.isOpen()) {
        return;
    }
    // Closing a dead line reports errors of its own; they must not start another failure.
    const QScopedValueRollback releasing(releasing_, true);
    port_.close();
}

void SerialLink::on_port_error(QSerialPort::SerialPortError error) {
    if (!open_ || releasing_ || failure_ || !detail::ends_port(error)) {
        return;
    }
    // Qt 6.4 keeps a hung-up port's read notifier armed and reports the error on every pass of
    // the event loop; closing the port here is what stops that. connected() stays true until
    // the owner calls close().
    failure_ = error;
    release_port();
}

void SerialLink::throw_if_unusable(ErrorText error_text) const {
    if (failure_) {
        throw error_text(*failure_);
    }
    if (!port_.isOpen()) {
        throw error_text(QSerialPort::NotOpenError);
    }
}

std::size_t SerialLink::read(std::span<char> buffer) {
    throw_if_unusable(detail::read_error);
    // Why this is cheap: the panel reads once a tick and never in between, so QSerialPort may
    // fetch only one byte on its own between reads. Having it, Qt stops watching the port until
    // the limit is raised again, instead of waking the thread for every byte as it comes off
    // the line. Here the limit goes up and one poll and one read take in all that has arrived
    // (a second try would only find the microseconds since). The limit is never set below what
    // Qt already holds: a buffer past its limit is not a state Qt promises to handle.
    const auto wanted = static_cast<qint64>(buffer.size());
    if (port_.bytesAvailable() < wanted) {
        port_.setReadBufferSize(kInputQueueSize);
        port_.waitForReadyRead(0);
        throw_if_unusable(detail::read_error);
    }
    const qint64 got = port_.read(buffer.data(), std::min(wanted, port_.bytesAvailable()));
    throw_if_unusable(detail::read_error);
    if (got < 0) {
        throw detail::read_error(QSerialPort::ReadError);
    }
    port_.setReadBufferSize(std::max(kHeldBetweenReads, port_.bytesAvailable()));
    return static_cast<std::size_t>(got);
}

void SerialLink::write(std::string_view frame) {
    if (frame.empty()) {
        return;
    }
    throw_if_unusable(detail::write_error);
    const auto size = static_cast<qint64>(frame.size());
    if (port_.write(frame.data(), size) != size) {
        throw detail::write_error(failure_.value_or(QSerialPort::WriteError));
    }
    wait_until_written(frame.size());
    // Ends Qt's write at once; left to the event loop it would cost a wake-up on the port
    // turning writable.
    port_.flush();
}

void SerialLink::wait_until_written(std::size_t size) {
    const auto deadline = steady_clock::now() + kWriteTimeoutBase +
                          kWriteTimeoutPerByte * static_cast<std::int64_t>(size);
    // Waiting for the write also takes in input; with the input limit reached Qt gives up the
    // wait at once. The limit is then lifted for the rest of the write, so the waiting input
    // moves into the buffer (none of it is lost) and the frame goes out.
    bool lifted = false;
    const auto restore_limit = [&] {
        if (lifted) {
            port_.setReadBufferSize(std::max(kHeldBetweenReads, port_.bytesAvailable()));
        }
    };
    // The frame goes out only once a poll finds the line writable (one poll, one write), not
    // straight away by flush(): Qt reports a line that takes nothing (EAGAIN) as the same
    // ResourceError as a line that is gone, and the link would let go of a port that is only
    // stalled.
    while (port_.bytesToWrite() > 0) {
        const auto left = deadline - steady_clock::now();
        if (left <= steady_clock::duration::zero()) {
            // What has not gone out is dropped, from Qt's queue and the driver's alike: left
            // there it would trail out later in front of the next frame.
            port_.clear(QSerialPort::Output);
            port_.flush();
            restore_limit();
            throw detail::write_error(QSerialPort::TimeoutError);
        }
        const bool progressed = port_.waitForBytesWritten(whole_milliseconds(left));
        if (failure_) {
            throw detail::write_error(*failure_);
        }
        if (!progressed && !lifted) {
            lifted = true;
            port_.setReadBufferSize(0);
        }
    }
    restore_limit();
}

}  // namespace openframe::link
