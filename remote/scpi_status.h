// The status a station polls, as IEEE 488.2 and SCPI-99 lay it out: each
// client's standard event status register and its enables, and the board's
// conditions as the questionable and operation registers.
#pragma once

#include <cstdint>

namespace openframe::remote {

// The standard event status register (*ESR?): what happened since it was
// last read.
namespace esr {
inline constexpr std::uint8_t kOperationComplete = 0x01;  // *OPC's commands done
inline constexpr std::uint8_t kQueryError = 0x04;         // -4xx
inline constexpr std::uint8_t kDeviceError = 0x08;        // -3xx, the board or its line
inline constexpr std::uint8_t kExecutionError = 0x10;     // -2xx
inline constexpr std::uint8_t kCommandError = 0x20;       // -1xx
inline constexpr std::uint8_t kPowerOn = 0x80;            // the line to the board (re)opened
}  // namespace esr

// The status byte (*STB?).
namespace stb {
inline constexpr std::uint8_t kErrorAvailable = 0x04;
inline constexpr std::uint8_t kQuestionable = 0x08;
inline constexpr std::uint8_t kMessageAvailable = 0x10;
inline constexpr std::uint8_t kEventSummary = 0x20;
inline constexpr std::uint8_t kRequestService = 0x40;
inline constexpr std::uint8_t kOperation = 0x80;
}  // namespace stb

// STATus:QUEStionable: the board's faults and a lost line, in SCPI's places
// (voltage, current) and two of the instrument's own (bits 9 and 10).
namespace ques {
inline constexpr std::uint16_t kOvervoltage = 1U << 0;
inline constexpr std::uint16_t kOvercurrent = 1U << 1;
inline constexpr std::uint16_t kBlocking = 1U << 9;
inline constexpr std::uint16_t kLineLost = 1U << 10;
}  // namespace ques

// STATus:OPERation: the output driving, in the instrument's first own bit.
namespace oper {
inline constexpr std::uint16_t kOutputOn = 1U << 8;
}  // namespace oper

// One client's registers; the conditions are the board's, shared by all.
struct ClientStatus {
    std::uint8_t event_status = 0;
    std::uint8_t event_enable = 0;
    std::uint8_t request_enable = 0;
    std::uint16_t questionable_event = 0;
    std::uint16_t questionable_enable = 0;
    std::uint16_t operation_event = 0;
    std::uint16_t operation_enable = 0;
};

// The bit of the standard event status register an error of code sets.
constexpr std::uint8_t event_bit_of(int code) {
    if (code <= -100 && code > -200) {
        return esr::kCommandError;
    }
    if (code <= -200 && code > -300) {
        return esr::kExecutionError;
    }
    if (code <= -400 && code > -500) {
        return esr::kQueryError;
    }
    return code == 0 ? 0 : esr::kDeviceError;
}

// *STB?: the summaries of what the client has waiting and enabled.
constexpr std::uint8_t status_byte(const ClientStatus& s, bool errors_waiting,
                                   bool message_waiting) {
    std::uint8_t byte = 0;
    if (errors_waiting) {
        byte |= stb::kErrorAvailable;
    }
    if ((s.questionable_event & s.questionable_enable) != 0) {
        byte |= stb::kQuestionable;
    }
    if (message_waiting) {
        byte |= stb::kMessageAvailable;
    }
    if ((s.event_status & s.event_enable) != 0) {
        byte |= stb::kEventSummary;
    }
    if ((s.operation_event & s.operation_enable) != 0) {
        byte |= stb::kOperation;
    }
    if ((byte & s.request_enable & ~stb::kRequestService) != 0) {
        byte |= stb::kRequestService;
    }
    return byte;
}

}  // namespace openframe::remote
