/*
 * Words the serial line's settings for display.
 */
#include "link/board_line.h"

namespace openframe::link {

namespace {

char parity_letter(Parity parity) {
    switch (parity) {
        case Parity::Odd:
            return 'O';
        case Parity::Even:
            return 'E';
        // None falls through to the N after the switch.
        case Parity::None:
            break;
    }
    return 'N';
}

}  // namespace

std::string line_text(const LineSettings& line) {
    // to_string() takes the one-byte counts as integers, so they print as digits, not characters.
    return std::to_string(line.baud) + " baud, " + std::to_string(line.data_bits) +
           parity_letter(line.parity) + std::to_string(line.stop_bits);
}

}  // namespace openframe::link
