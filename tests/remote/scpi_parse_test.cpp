// SCPI's written forms: headers short and long, optional nodes, numbers with
// units, and lines split into commands.
#include "remote/scpi_parse.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "remote/scpi_commands.h"

using namespace openframe::remote;

namespace {

// The table text is written as in the command table: capitals mark the short form and brackets the
// optional nodes. The path holds nodes already split and in capitals.
struct HeaderCase {
    const char* table;
    std::vector<std::string> path;
    bool matches;
};

// A node matches in its short or its long form and nothing between, so FREQ and FREQUENCY pass but
// FREQU does not. Leaving out the optional nodes is fine, but the required one must be there: CW
// alone and an empty path both fail.
TEST(ScpiHeader, ShortLongAndOptionalForms) {
    const std::vector<HeaderCase> cases{
        {"[SOURce:]FREQuency[:CW]", {"FREQ"}, true},
        {"[SOURce:]FREQuency[:CW]", {"SOURCE", "FREQUENCY", "CW"}, true},
        {"[SOURce:]FREQuency[:CW]", {"SOUR", "FREQ"}, true},
        {"[SOURce:]FREQuency[:CW]", {"FREQU"}, false},  // neither short nor long
        {"[SOURce:]FREQuency[:CW]", {"FRE"}, false},
        {"[SOURce:]FREQuency[:CW]", {"FREQ", "IND"}, false},
        {"[SOURce:]FREQuency[:CW]", {"CW"}, false},
        {"SYSTem:ERRor[:NEXT]", {"SYST", "ERR", "NEXT"}, true},
        {"SYSTem:ERRor[:NEXT]", {"ERR"}, false},
        {"OUTPut[:STATe]", {"OUTP", "STAT"}, true},
        {"OUTPut[:STATe]", {}, false},
    };
    for (const HeaderCase& c : cases) {
        EXPECT_EQ(header_matches(c.table, c.path), c.matches)
            << c.table << " against " << ::testing::PrintToString(c.path);
    }
}

// Comparing addresses, not just success, also catches a row hidden by another one that answers to
// the same short form.
TEST(ScpiHeader, EveryRowOfTheTableHasAFormAndAHeaderItsOwnShortFormFinds) {
    for (const ScpiRow& row : scpi_table()) {
        EXPECT_TRUE(row.set.run != nullptr || row.query.run != nullptr) << row.header;
        // Common commands have no nodes to shorten, so only the check for a set or query form
        // applies to them.
        if (row.header.starts_with('*')) {
            continue;
        }
        // The short form of every node, optional ones left out.
        std::vector<std::string> path;
        // For "[SOURce:]FREQuency[:CW]", SOUR is dropped at the colon inside the brackets, FREQ is
        // kept when the next '[' arrives, and CW is dropped at its ']'. The path is then just
        // FREQ.
        bool optional = false;
        std::string node;
        // The added colon ends the last node, which would otherwise never reach the path.
        for (const char c : std::string(row.header) + ":") {
            if (c == '[' || c == ']' || c == ':') {
                // The node just finished is judged by the old state, so this must come before the
                // bracket changes it.
                if (!node.empty() && !optional) {
                    path.push_back(node);
                }
                node.clear();
                optional = c == '[' ? true : c == ']' ? false : optional;
            } else if (c >= 'A' && c <= 'Z') {
                node += c;
            }
        }
        // An empty prefix makes the search start at the root, with no earlier command to lean on.
        std::vector<std::string> prefix;
        ScpiCommand command{.path = path};
        EXPECT_EQ(find_row(command, prefix), &row) << row.header;
    }
}

TEST(ScpiNumber, FormsAndSuffixes) {
    struct Case {
        const char* text;
        std::optional<double> value;
        const char* suffix;
    };
    // The suffix is put in capitals but does not scale the value: "28 kHz" gives 28 and KHZ. An
    // exponent without digits becomes a suffix, as in "3e". Words such as inf, hexadecimal, a
    // blank within the suffix and a value too large for a double give no number.
    const std::vector<Case> cases{
        {"70", 70, ""},
        {"+70", 70, ""},
        {"-1.5e3", -1500, ""},
        {".5", 0.5, ""},
        {"28 kHz", 28, "KHZ"},
        {"70PCT", 70, "PCT"},
        {"1E2 hz", 100, "HZ"},
        {"3e", 3, "E"},
        {"", std::nullopt, ""},
        {"-", std::nullopt, ""},
        {".", std::nullopt, ""},
        {"inf", std::nullopt, ""},
        {"nan", std::nullopt, ""},
        {"0x10", std::nullopt, ""},
        {"5 k Hz", std::nullopt, ""},
        {"1e999", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        const auto number = parse_number(c.text);
        // Stops here on a mismatch, so both optionals are known to hold a value when they are read
        // below.
        ASSERT_EQ(number.has_value(), c.value.has_value()) << c.text;
        if (number) {
            EXPECT_DOUBLE_EQ(number->value, *c.value) << c.text;
            EXPECT_EQ(number->suffix, c.suffix) << c.text;
        }
    }
}

// Empty commands, between two semicolons or after the last, are left out, which makes four. A
// semicolon inside quotes does not split, and the quotes stay in the parameter.
TEST(ScpiLine, SplitsCommandsAndParameters) {
    const auto parsed = parse_line(" :sour:pow 70 ; *OPC? ;; MEAS:CURR?;X \"a;b\", 2 ;");
    ASSERT_EQ(parsed.size(), 4U);
    ASSERT_TRUE(parsed[0].command);
    EXPECT_TRUE(parsed[0].command->absolute);
    EXPECT_EQ(parsed[0].command->path, (std::vector<std::string>{"SOUR", "POW"}));
    EXPECT_EQ(parsed[0].command->params, (std::vector<std::string>{"70"}));
    EXPECT_TRUE(parsed[1].command->common);
    EXPECT_TRUE(parsed[1].command->query);
    EXPECT_EQ(parsed[3].command->params, (std::vector<std::string>{"\"a;b\"", "2"}));
}

TEST(ScpiLine, BranchOfThePreviousCommandIsTriedFirst) {
    // Shared by the calls below, so their order matters: the first leaves the MEASure branch
    // behind, under which PHAS? is then found.
    std::vector<std::string> prefix;
    const auto find = [&prefix](const std::string& text) {
        const auto parsed = parse_line(text);
        return std::string(find_row(*parsed.front().command, prefix)->header);
    };
    EXPECT_EQ(find("MEAS:CURR?"), "MEASure:CURRent[:DC]");
    EXPECT_EQ(find("PHAS?"), "MEASure:PHASe");
    EXPECT_EQ(find("POW?"), "[SOURce:]POWer[:LEVel]");  // not below MEASure: from the root
    EXPECT_EQ(find(":FETC:POT?"), "FETCh:POTentiometer");
}

TEST(ScpiError, EntriesAreQuotedAndPrintable) {
    EXPECT_EQ(error_entry({}), "0,\"No error\"");
    // A quote inside the text is doubled and the control byte becomes a question mark.
    EXPECT_EQ(error_entry({scpi_code::kUndefinedHeader, "X\"\x01: no"}),
              "-113,\"Undefined header;X\"\"?: no\"");
}

// The README's table is written from the same rows: a command added to the
// table and not to the README is found here.
TEST(ScpiHeader, EveryCommandIsInTheReadme) {
    std::stringstream readme;
    // If the file cannot be read the text stays empty, and each row is reported as not found.
    readme << std::ifstream(OPENFRAME_README).rdbuf();
    for (const ScpiRow& row : scpi_table()) {
        // The backticks and bars make the whole table cell match, so a command that is only part
        // of a longer one does not count.
        EXPECT_NE(readme.str().find("| `" + written_forms(row) + "` |"), std::string::npos)
            << written_forms(row);
    }
}

}  // namespace
