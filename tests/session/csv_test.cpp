/*
 * Checks that a CSV field is quoted only if it holds a comma, quote, CR or LF, and that lines join
 * such fields and end in CRLF.
 */
#include "session/csv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using openframe::session::csv_field;
using openframe::session::csv_line;

TEST(CsvField, QuotesOnlyWhatWouldBreakTheLine) {
    struct Case {
        std::string value;
        std::string field;
    };
    // Bytes of UTF-8 and a NUL pass unquoted; the NUL case states its length, as a plain literal
    // would end there.
    const Case cases[] = {
        {"", ""},
        {"plain text", "plain text"},
        {"-18", "-18"},
        {"Status - ON", "Status - ON"},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"\"", "\"\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\r", "\"cr\r\""},
        {"Gr\xC3\xBC\xC3\x9F"
         "e",
         "Gr\xC3\xBC\xC3\x9F"
         "e"},
        {std::string("nul\0byte", 8), std::string("nul\0byte", 8)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(csv_field(c.value), c.field) << "value: " << c.value;
    }
}

TEST(CsvLine, JoinsWithCommasAndEndsWithCrlf) {
    EXPECT_EQ(csv_line(std::vector<std::string>{"a", "", "b,c", ""}), "a,,\"b,c\",\r\n");
    // One empty field and no fields give the same line.
    EXPECT_EQ(csv_line(std::vector<std::string>{""}), "\r\n");
    EXPECT_EQ(csv_line(std::vector<std::string>{}), "\r\n");
}

}  // namespace
