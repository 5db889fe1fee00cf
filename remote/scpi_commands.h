// The SCPI commands the board answers to, one row per header. A new command
// is one row: its header as SCPI writes it, and for its set and query forms
// what it waits for and what it does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/board.h"
#include "remote/scpi_error.h"
#include "remote/scpi_parse.h"
#include "remote/scpi_status.h"

namespace openframe::remote {

// What a command waits for before it runs. It never waits longer than the
// query time-out, and a line that is lost meanwhile ends the wait with its
// error.
enum class Wait : std::uint8_t {
    Nothing,   // runs at once; the error queue and the registers need no board
    Line,      // a line that takes commands, now
    Known,     // the board read on this line: version and every setting
    Written,   // Known, and this client's earlier moves written to the board
    AnyLoop,   // at least one monitoring loop answered on this line
    NextLoop,  // a monitoring loop answered after the command came up
    Settled,   // this client's earlier commands written and answered
};

// What a command may reach: the board through its client's door, the
// client's error queue, and nothing else (no file, no shell, no other port).
class ScpiContext {
  public:
    virtual ~ScpiContext() = default;
    virtual const engine::BoardState& board() const = 0;
    // The loop waited for (NextLoop), or the latest answered one; none
    // before the first.
    virtual const engine::Reading* loop() const = 0;
    virtual engine::Outcome move(engine::Setting setting, std::int32_t value) = 0;
    virtual engine::Outcome act(engine::Action action) = 0;
    virtual std::string next_error() = 0;
    virtual std::size_t error_count() const = 0;
    virtual void clear_errors() = 0;
    // Why the board takes no command now, naming the port.
    virtual std::string no_line() const = 0;
    // The firmware version last read on any line, as one answer field.
    virtual std::optional<std::string> firmware() const = 0;
    // This client's registers, and the board's conditions.
    virtual ClientStatus& status() = 0;
    virtual std::uint16_t questionable() const = 0;
    virtual std::uint16_t operation() const = 0;
    // Answers of this line's earlier queries wait to be sent.
    virtual bool message_waiting() const = 0;
    // The board answers and was read: *TST? passes.
    virtual bool board_answers() const = 0;
    // *OPC: the operation-complete bit is set once this client settled.
    virtual void arm_operation_complete() = 0;
};

struct ScpiReply {
    std::optional<std::string> answer{};
    std::optional<ScpiError> error{};
    // The loop waited for did not carry what is asked: wait for another.
    bool wait_again = false;
};

using ScpiRun = ScpiReply (*)(ScpiContext& context, const ScpiCommand& command);

struct ScpiForm {
    Wait wait = Wait::Nothing;
    ScpiRun run = nullptr;  // none: the header has no such form
    // A query that fails answers SCPI's not-a-number, 9.91E37, in its field;
    // one whose answer is text answers an empty field.
    bool answers_text = false;
};

// What a query that failed answers in its field.
inline constexpr std::string_view kNotANumber = "9.91E37";

struct ScpiRow {
    std::string_view header;  // "[SOURce:]FREQuency[:CW]", "*IDN"
    ScpiForm set{};
    ScpiForm query{};
    // What it does, for --help, the manual page and the README's table.
    std::string_view says{};
};

std::span<const ScpiRow> scpi_table();

// "*IDN?", "*RST", "[SOURce:]POWer[:LEVel][?]": the header with its forms.
std::string written_forms(const ScpiRow& row);

// The table as text for --help and the manual page: each header with its
// forms, then what it does, wrapped to width columns.
std::string command_list(std::size_t width);

// The row a command names, resolved as SCPI resolves a command that follows
// another on its line: below the previous command's branch first, then from
// the root. prefix is that branch (the previous path without its last
// mnemonic) and is updated for the next command.
const ScpiRow* find_row(const ScpiCommand& command, std::vector<std::string>& prefix);

// The setting's header as a station writes it short: "POW", "FREQ:IND".
std::string_view setting_header(engine::Setting setting);

// What *IDN? answers for maker, model and serial.
inline constexpr std::string_view kMaker = "OpenFrame";
inline constexpr std::string_view kModel = "Generator board";
inline constexpr std::string_view kSerial = "0";

}  // namespace openframe::remote
