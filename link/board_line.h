// The board's serial line, the same whether its port is local or behind a
// network serial server: 19200 baud, 8 data bits, no parity, one stop bit, no
// flow control. Plain C++, so the network codec asks the server for it too.
#pragma once

#include <cstdint>

namespace openframe::link {

inline constexpr std::int32_t kBaudRate = 19200;

}  // namespace openframe::link
