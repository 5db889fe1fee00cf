// How a network failure becomes the operator's message: the same words as a
// serial port's failure, with the system's number for the socket's error, so
// the panel and scripts read one text for a line that failed wherever it runs.
#pragma once

#include <QAbstractSocket>

#include "engine/link.h"

namespace openframe::link::detail {

engine::LinkError net_read_error(QAbstractSocket::SocketError error);
engine::LinkError net_write_error(QAbstractSocket::SocketError error);

}  // namespace openframe::link::detail
