// How a port failure becomes the operator's message and its error number.
#pragma once

#include <QSerialPort>

#include "engine/link.h"

namespace openframe::link::detail {

// "ReadFile function failed (win error code: N)" and its write twin: the one
// wording for a failed line, serial port or network, with the system's number.
engine::LinkError read_failure(int number);
engine::LinkError write_failure(int number);

// The number shown in "(win error code: N)" for what QSerialPort reported.
int error_number(QSerialPort::SerialPortError error);

engine::LinkError open_error(QSerialPort::SerialPortError error);
engine::LinkError read_error(QSerialPort::SerialPortError error);
engine::LinkError write_error(QSerialPort::SerialPortError error);

// A read, write or resource error: the line is gone and the port is no use any more.
bool ends_port(QSerialPort::SerialPortError error);

}  // namespace openframe::link::detail
