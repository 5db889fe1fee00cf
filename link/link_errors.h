// How a port failure becomes the operator's message and its error number.
#pragma once

#include <QSerialPort>

#include "engine/link.h"

namespace openframe::link::detail {

// The number shown in "(win error code: N)" for what QSerialPort reported.
int error_number(QSerialPort::SerialPortError error);

engine::LinkError open_error(QSerialPort::SerialPortError error);
engine::LinkError read_error(QSerialPort::SerialPortError error);
engine::LinkError write_error(QSerialPort::SerialPortError error);

// A read, write or resource error: the line is gone and the port is no use any more.
bool ends_port(QSerialPort::SerialPortError error);

}  // namespace openframe::link::detail
