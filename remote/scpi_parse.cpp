/*
 * Turns a line of text into commands and answers questions about their headers, numbers and error
 * texts. A line is cut at ';' outside quotes, and each piece that is not blank becomes either a
 * command or a syntax error, so one bad command does not hide its neighbours. Mnemonics are put in
 * upper case while parsing, which the header matching relies on, since it compares them without
 * folding them again. Parameters stay text until a caller hands one to the number reader. The
 * functions share no state, so they can be called in any order.
 */
#include "remote/scpi_parse.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <utility>

namespace openframe::remote {

namespace {

// '\r' counts as a blank, so the CR left over from a CRLF line falls away in trim().
constexpr bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// Plain ASCII ranges do not depend on the locale and are defined for negative char values, which
// std::isalpha is not.
constexpr bool is_alpha(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

constexpr bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

constexpr char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The result views the caller's characters and must not outlive them; a text of blanks alone gives
// an empty view.
std::string_view trim(std::string_view s) {
    while (!s.empty() && is_space(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && is_space(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

// Splits at sep outside quoted strings.
std::vector<std::string_view> split_outside_quotes(std::string_view s, char sep) {
    // N separators give N + 1 parts, empty ones included: "1,,0" gives "1", "" and "0", and the
    // caller decides what an empty part means. A quote that is never closed runs to the end and
    // takes later separators with it.
    std::vector<std::string_view> parts;
    std::size_t begin = 0;
    char quote = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        // Only the quote character that opened a string closes it, so "it's; on" in double quotes
        // stays whole. A doubled quote closes and reopens at once, with no separator seen in
        // between.
        if (quote != 0) {
            if (c == quote) {
                quote = 0;
            }
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == sep) {
            parts.push_back(s.substr(begin, i - begin));
            begin = i + 1;
        }
    }
    parts.push_back(s.substr(begin));
    return parts;
}

ScpiError syntax(std::string_view text, std::string_view why) {
    return {scpi_code::kSyntax, std::string(text) + ": " + std::string(why)};
}

// The text must be trimmed and not empty, because its first character is read unchecked;
// parse_line() sees to both.
ParsedCommand parse_command(std::string_view text) {
    ScpiCommand command;
    command.text = std::string(text);
    std::size_t i = 0;
    if (text[i] == '*') {
        command.common = true;
        ++i;
    } else if (text[i] == ':') {
        command.absolute = true;
        ++i;
    }
    // Mnemonics: a letter, then letters, digits or '_', joined by ':'.
    while (true) {
        const std::size_t start = i;
        // Checked for each mnemonic, so a lone "*", a doubled colon and a trailing one ("SOUR:")
        // all end here.
        if (i >= text.size() || !is_alpha(text[i])) {
            return {.error = syntax(text, "a header is letters joined by ':'")};
        }
        while (i < text.size() && (is_alpha(text[i]) || is_digit(text[i]) || text[i] == '_')) {
            ++i;
        }
        command.path.push_back(upper_case(text.substr(start, i - start)));
        // A common command has one mnemonic only: in "*IDN:X" the ':' is left standing and is
        // refused below as a character after the header.
        if (i < text.size() && text[i] == ':' && !command.common) {
            ++i;
            continue;
        }
        break;
    }
    if (i < text.size() && text[i] == '?') {
        command.query = true;
        ++i;
    }
    // Parameters need a blank before them: "POW?5" is refused at '5'. "POW5" passes, since digits
    // belong to the mnemonic, and is left to the header matching.
    if (i < text.size() && !is_space(text[i])) {
        return {.error =
                    syntax(text, "the header must end before '" + std::string(1, text[i]) + "'")};
    }
    const std::string_view rest = trim(text.substr(i));
    if (!rest.empty()) {
        for (const std::string_view param : split_outside_quotes(rest, ',')) {
            const std::string_view p = trim(param);
            // Refuses "POW 1,,0" and "POW 1," alike; a command with no parameters never gets here,
            // as its rest is empty.
            if (p.empty()) {
                return {.error = syntax(text, "an empty parameter")};
            }
            command.params.emplace_back(p);
        }
    }
    return {.command = std::move(command)};
}

}  // namespace

std::vector<ParsedCommand> parse_line(std::string_view line) {
    std::vector<ParsedCommand> out;
    for (const std::string_view part : split_outside_quotes(line, ';')) {
        const std::string_view text = trim(part);
        if (!text.empty()) {
            out.push_back(parse_command(text));
            // Set for both outcomes, as an error from parse_command() carries the text only inside
            // its detail.
            out.back().text = std::string(text);
        }
    }
    return out;
}

std::string upper_case(std::string_view text) {
    std::string out(text);
    // Only a to z change; other bytes pass through, so the length stays the same.
    std::transform(out.begin(), out.end(), out.begin(), upper);
    return out;
}

bool mnemonic_matches(std::string_view table_form, std::string_view written) {
    // The board has one of everything: SOURce1 and OUTPut1 name it too.
    if (written.size() > 1 && written.back() == '1' && !is_digit(written[written.size() - 2])) {
        written.remove_suffix(1);
    }
    // The short form ends at the first lower-case letter: "FREQ" in "FREQuency". A name without
    // one is its own short form.
    const auto short_end = std::find_if(table_form.begin(), table_form.end(),
                                        [](char c) { return c >= 'a' && c <= 'z'; });
    const std::string_view short_form(table_form.begin(), short_end);
    if (written == short_form) {
        return true;
    }
    // The long form must be complete: "FREQU" is neither four nor nine letters long and is
    // refused.
    return written.size() == table_form.size() &&
           std::equal(written.begin(), written.end(), table_form.begin(),
                      [](char w, char t) { return w == upper(t); });
}

namespace {

struct Node {
    std::string_view name;
    bool optional;
};

// "[SOURce:]FREQuency[:CW]" -> SOURce (optional), FREQuency, CW (optional).
std::vector<Node> nodes_of(std::string_view header) {
    // A '[' makes the names after it optional until the ']', each on its own, and brackets do not
    // nest. The names are views into header, which must outlive the nodes.
    std::vector<Node> nodes;
    bool optional = false;
    std::size_t i = 0;
    while (i < header.size()) {
        const char c = header[i];
        if (c == '[' || c == ']') {
            optional = c == '[';
            ++i;
        } else if (c == ':') {
            ++i;
        } else {
            const std::size_t start = i;
            while (i < header.size() && (is_alpha(header[i]) || header[i] == '*')) {
                ++i;
            }
            if (i == start) {
                ++i;  // not a table's character: skipped, never looped on
                continue;
            }
            nodes.push_back({header.substr(start, i - start), optional});
        }
    }
    return nodes;
}

// Matches nodes from n on against path from p on. For {"FREQ"} and "[SOURce:]FREQuency[:CW]",
// SOURce does not match and is skipped, FREQuency takes the mnemonic, CW is skipped, and both
// lists end together.
bool match_from(const std::vector<Node>& nodes, std::size_t n, const std::vector<std::string>& path,
                std::size_t p) {
    if (n == nodes.size()) {
        return p == path.size();
    }
    // Taking the mnemonic comes first, but if the rest then fails, an optional node is still tried
    // as left out. Without that second try, an optional node could use up a mnemonic that a later
    // required node needs.
    if (p < path.size() && mnemonic_matches(nodes[n].name, path[p]) &&
        match_from(nodes, n + 1, path, p + 1)) {
        return true;
    }
    return nodes[n].optional && match_from(nodes, n + 1, path, p);
}

}  // namespace

bool header_matches(std::string_view table_header, const std::vector<std::string>& path) {
    return match_from(nodes_of(table_header), 0, path, 0);
}

std::optional<Number> parse_number(std::string_view text) {
    text = trim(text);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    // from_chars takes no '+', no leading '.', and would read "inf"/"nan".
    std::size_t end = 0;
    if (end < text.size() && text[end] == '-') {
        ++end;
    }
    const std::size_t digits_from = end;
    while (end < text.size() && (is_digit(text[end]) || text[end] == '.')) {
        ++end;
    }
    // At least one digit is required, which refuses "", "-" and "." as well as words such as "inf"
    // and "nan".
    if (end == digits_from ||
        std::none_of(text.begin() + static_cast<std::ptrdiff_t>(digits_from),
                     text.begin() + static_cast<std::ptrdiff_t>(end), is_digit)) {
        return std::nullopt;
    }
    // An 'e' belongs to the number only when digits follow, so "1.5e3" is 1500 while "5E" is 5
    // with the suffix "E".
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        std::size_t e = end + 1;
        if (e < text.size() && (text[e] == '+' || text[e] == '-')) {
            ++e;
        }
        if (e < text.size() && is_digit(text[e])) {
            while (e < text.size() && is_digit(text[e])) {
                ++e;
            }
            end = e;
        }
    }
    std::string number(text.substr(0, end));
    if (number.starts_with('.') || number.starts_with("-.")) {
        // The zero goes in at the point, behind any sign: "-.5" becomes "-0.5".
        number.insert(number.find('.'), "0");
    }
    Number out;
    const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), out.value);
    // The scan above accepts several points, so "1.2.3" is caught here, where from_chars stops
    // early. A value too large for a double, such as "1e999", fails through ec.
    if (ec != std::errc() || ptr != number.data() + number.size()) {
        return std::nullopt;
    }
    // "28 kHz" gives 28 and "KHZ": the value is not scaled, and whether the unit fits is for the
    // caller to judge. Digits or quotes in the suffix refuse the whole text.
    const std::string_view suffix = trim(text.substr(end));
    if (!std::all_of(suffix.begin(), suffix.end(),
                     [](char c) { return is_alpha(c) || c == '%'; })) {
        return std::nullopt;
    }
    out.suffix = upper_case(suffix);
    return out;
}

std::string error_entry(const ScpiError& error) {
    // The row count is part of the type, so a new row needs it raised or the table does not
    // compile.
    static constexpr std::array<std::pair<int, const char*>, 17> kTexts{{
        {scpi_code::kNoError, "No error"},
        {scpi_code::kSyntax, "Syntax error"},
        {scpi_code::kDataType, "Data type error"},
        {scpi_code::kParameterNotAllowed, "Parameter not allowed"},
        {scpi_code::kMissingParameter, "Missing parameter"},
        {scpi_code::kUndefinedHeader, "Undefined header"},
        {scpi_code::kInvalidSuffix, "Invalid suffix"},
        {scpi_code::kCharacterData, "Character data not allowed"},
        {scpi_code::kDataOutOfRange, "Data out of range"},
        {scpi_code::kIllegalValue, "Illegal parameter value"},
        {scpi_code::kDataStale, "Data corrupt or stale"},
        {scpi_code::kDeviceSpecific, "Device-specific error"},
        {scpi_code::kConfigurationLost, "Configuration memory lost"},
        {scpi_code::kQueueOverflow, "Queue overflow"},
        {scpi_code::kInputOverrun, "Input buffer overrun"},
        {-100, "Command error"},
        {-200, "Execution error"},
    }};
    const auto* row = std::find_if(kTexts.begin(), kTexts.end(),
                                   [&](const auto& r) { return r.first == error.code; });
    // A code without a row still gives an entry, under the plain text "Error".
    std::string text = row != kTexts.end() ? row->second : "Error";
    if (!error.detail.empty()) {
        text += ";" + error.detail;
    }
    const std::string code = std::to_string(error.code);
    // Room for the text between the code's ,"..." and the limit.
    const std::size_t room = kMaxErrorEntry - code.size() - 3;
    std::string quoted;
    for (const char c : text) {
        // Anything a client could not print goes as '?': the queue is text.
        const auto u = static_cast<unsigned char>(c);
        const std::string piece =
            c == '"' ? "\"\"" : std::string(1, (u < 0x20 || u >= 0x7f) ? '?' : c);
        // A piece goes in whole or not at all, so the cut never leaves half of a doubled quote,
        // which would end the string early.
        if (quoted.size() + piece.size() > room) {
            break;
        }
        quoted += piece;
    }
    return code + ",\"" + quoted + "\"";
}

bool header_is_query(std::string_view command) {
    command = trim(command);
    // The header ends at the first blank: "POW? MAX" is a query, "POW MAX?" is not.
    const auto header_end = std::find_if(command.begin(), command.end(), is_space);
    return std::string_view(command.begin(), header_end).ends_with('?');
}

bool looks_like_http(std::string_view line) {
    line = trim(line);
    // Header names are matched in any case; substr() shortens itself on a line under five
    // characters.
    if (upper_case(line.substr(0, 5)) == "HOST:") {
        return true;
    }
    // "POST / HTTP/1.1": a method in capitals, a target, the version.
    const std::size_t method_end = line.find(' ');
    if (method_end == std::string_view::npos || method_end == 0 ||
        !std::all_of(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(method_end),
                     [](char c) { return c >= 'A' && c <= 'Z'; })) {
        return false;
    }
    const std::size_t version = line.rfind(' ');
    const std::string_view tail = line.substr(version + 1);
    // In "POST / HTTP/1.1" the blanks stand at 4 and 6, and 6 > 5 leaves room for a target. "GET
    // HTTP/1.1" has a single blank, so it fails.
    return version > method_end + 1 && tail.size() == 8 && tail.starts_with("HTTP/1.") &&
           is_digit(tail.back());
}

std::string printable_field(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        out += (u < 0x20 || u > 0x7e || c == ',' || c == ';') ? '?' : c;
    }
    return out;
}

}  // namespace openframe::remote
