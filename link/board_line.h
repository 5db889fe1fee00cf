// The board's serial line, the same whether its port is local or behind a
// network serial server. Plain C++, so the network codec asks the server for
// the same line the serial link sets, and the status bar names that line.
#pragma once

#include <cstdint>
#include <string>

namespace openframe::link {

enum class Parity : std::uint8_t { None, Odd, Even };
enum class FlowControl : std::uint8_t { None, Hardware };

struct LineSettings {
    std::int32_t baud;
    std::uint8_t data_bits;
    Parity parity;
    std::uint8_t stop_bits;
    FlowControl flow_control;
};

inline constexpr LineSettings kBoardLine{19200, 8, Parity::None, 1, FlowControl::None};

// "19200 baud, 8N1": the line as the operator is told it was opened.
std::string line_text(const LineSettings& line = kBoardLine);

}  // namespace openframe::link
