// SCPI program messages taken apart: a line of commands separated by ';',
// each a header of mnemonics, an optional '?', and parameters. Plain C++
// with no board in it, so any byte sequence can be thrown at it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "remote/scpi_error.h"

namespace openframe::remote {

// One command of a line, as written.
struct ScpiCommand {
    std::string text{};               // the command as it stood, for error messages
    bool common = false;              // "*IDN?": one mnemonic, no tree
    bool absolute = false;            // written with a leading ':'
    std::vector<std::string> path{};  // mnemonics in upper case: {"SOUR", "POW"}
    bool query = false;
    std::vector<std::string> params{};  // each trimmed, quotes kept
};

// A command, or why its text is no command.
struct ParsedCommand {
    std::string text{};  // as written
    std::optional<ScpiCommand> command{};
    std::optional<ScpiError> error{};
};

// The commands of one line (without its LF or CRLF), in order. Empty
// commands (";;", a trailing ';') are skipped. A command that cannot be
// parsed comes as its error; what follows it is still taken apart, and the
// caller decides whether to run it.
std::vector<ParsedCommand> parse_line(std::string_view line);

// One header mnemonic as a table writes it, "FREQuency": the upper-case part
// is the short form. Whether a written mnemonic (upper case) is its short
// or long form. A numeric suffix 1 is taken as the mnemonic itself.
bool mnemonic_matches(std::string_view table_form, std::string_view written);

// A header as a table writes it, "[SOURce:]FREQuency[:CW]", against a
// command's path; optional nodes may be left out.
bool header_matches(std::string_view table_header, const std::vector<std::string>& path);

// Only a command whose header ends in '?' is a query, whatever else its
// text holds ("POW 1,,0?" is a set that cannot be parsed).
bool header_is_query(std::string_view command);

// A line a web browser sends ("POST / HTTP/1.1", "Host: ..."): the client
// is a page, not a station.
bool looks_like_http(std::string_view line);

// Text as one field of an answer: 0x20..0x7E without ',' and ';', anything
// else as '?', so that it can neither add a field nor end the answer.
std::string printable_field(std::string_view text);

// Headers, suffixes and words are matched in upper case; SCPI ignores case.
std::string upper_case(std::string_view text);

// Numeric parameters in SCPI's forms: "28000", "-1.5e3", "28 kHz", "70PCT".
struct Number {
    double value = 0;
    std::string suffix;  // upper case, empty when none
};
std::optional<Number> parse_number(std::string_view text);

}  // namespace openframe::remote
