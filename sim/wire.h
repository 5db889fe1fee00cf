// The protocol as the board knows it, written down on the board's side of
// the wire. The simulator reads and writes frames through this table alone,
// never through the panel's encoders: a fault in those then shows as a frame
// the board ignores instead of passing unseen on both sides.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace openframe::sim::wire {

// Every frame ends with CR, in both directions; there is no LF.
inline constexpr char kCr = '\r';

// Frames from the panel are addressed to the board, unit 04; the board's
// replies to the panel, unit 02.
inline constexpr std::string_view kUnitAddress = "04";
inline constexpr std::string_view kPanelAddress = "02";

// "%04f\r": the lead, the address and one letter.
inline constexpr std::string_view kQueryLead = "%";
inline constexpr std::string_view kQueryLetters = "fpwmsdrt?b";

// "%@04SR\r": the board expects the '@' behind the query's percent sign.
inline constexpr std::string_view kVersionLead = "%@";
inline constexpr std::string_view kVersionWord = "SR";

// "#04p060\r": the lead, the address, a setting letter and the value.
inline constexpr std::string_view kSetLead = "#";

// "@04start\r": the lead, the address and a word.
inline constexpr std::string_view kActionLead = "@";

enum class Action { Write, Start, Stop };

struct ActionWord {
    Action action;
    std::string_view word;
};

inline constexpr std::array<ActionWord, 3> kActionWords{{
    {Action::Write, "wr"},
    {Action::Start, "start"},
    {Action::Stop, "stop"},
}};

// Replies open with this lead and the panel's address, "#02", then a letter
// or "SR" for the version.
inline constexpr std::string_view kReplyLead = "#";

// A value field is what C's "%03d" prints: three digits for 0..999, a minus
// sign and two digits for -1..-99. Nothing for any other three characters,
// so blanks, a plus sign or "-00" are not values.
std::optional<std::int32_t> read_value(std::string_view field);

// "#02p060\r": a value reply, the layout of a set frame to the panel.
std::string value_reply(char letter, std::int32_t value);

// "#02b003\r": the status code is the character at offset 6.
std::string status_reply(char code);

// "#02SR1.2\r" for the firmware text "1.2".
std::string version_reply(std::string_view firmware);

// "#02?" and three digits for each field, each held to 0..999: phase,
// current and tracking, and in the long form the AC current.
std::string measurement_reply(std::span<const std::int32_t> fields);

}  // namespace openframe::sim::wire
