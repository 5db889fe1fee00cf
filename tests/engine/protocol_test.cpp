/*
 * Checks the byte formats shared with the board, without any link: building query, setting and
 * action frames, recognising replies, and taking numbers, version, status and measurements out of
 * them. Replies are fixed-position text, recognised by "#02" and their letters and then read at
 * set offsets, so the cases concentrate on short, cut or overlong input.
 */
#include "engine/protocol.h"

#include <gtest/gtest.h>

#include <string>

using namespace openframe;

using namespace std::string_literals;

namespace {

// A setting frame is '#', a two-digit address, the letter and three characters for the value: 4,
// 'w' and 1 give "#04w001" plus CR. Both sides are escaped before comparing, so that a failure
// prints its control bytes.
TEST(Protocol, FramesAreExactBytes) {
    struct Case {
        std::string built;
        std::string expected;
    };
    const Case cases[] = {
        {engine::query_frame('f'), "%04f\r"},
        {engine::query_frame('s'), "%04s\r"},
        {engine::query_frame('w'), "%04w\r"},
        {engine::query_frame('m'), "%04m\r"},
        {engine::query_frame('p'), "%04p\r"},
        {engine::query_frame('d'), "%04d\r"},
        {engine::query_frame('r'), "%04r\r"},
        {engine::query_frame('t'), "%04t\r"},
        {engine::query_frame('?'), "%04?\r"},
        {engine::query_frame('b'), "%04b\r"},
        {engine::version_query_frame(), "%@04SR\r"},
        {engine::set_frame(4, 'w', 1), "#04w001\r"},
        {engine::set_frame(4, 'f', 255), "#04f255\r"},
        {engine::set_frame(4, 'p', 60), "#04p060\r"},
        {engine::set_frame(4, 'm', 5), "#04m005\r"},
        {engine::set_frame(4, 'r', 999), "#04r999\r"},
        {engine::set_frame(4, 'p', -5), "#04p-05\r"},  // a negative read-back keeps 8 bytes
        {engine::action_frame(engine::Action::Write), "@04wr\r"},
        {engine::action_frame(engine::Action::Start), "@04start\r"},
        {engine::action_frame(engine::Action::Stop), "@04stop\r"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(engine::escape(c.built), engine::escape(c.expected));
    }
}

TEST(Protocol, FieldsReadLikeAtolOfThreeCharacters) {
    struct Case {
        std::string bytes;
        std::size_t offset;
        std::int32_t expected;
    };
    // The s suffix keeps embedded zero bytes; a plain literal would end at the first one. Leading
    // white space, CR included, is skipped, and reading stops at the first character that is no
    // digit: "\r 9" gives 9 and "--5" gives 0.
    const Case cases[] = {
        {"060", 0, 60},
        {"7\r\0"s, 0, 7},
        {"-5x", 0, -5},
        {"ab1", 0, 0},
        {" 12", 0, 12},
        {"+7", 0, 7},
        {"\r 9", 0, 9},
        {"--5", 0, 0},
        {"\0\0\0"s, 0, 0},
        {"#02f12\r", 4, 12},
        {"#02p1234\r", 4, 123},  // only three characters
                                 // count
        {"#02f", 4, 0},
        {"12", 1, 2},  // past the end reads as zero bytes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(engine::escape(c.bytes));
        EXPECT_EQ(engine::read_field(c.bytes, c.offset), c.expected);
    }
}

// Recognition does not promise a complete reply: "#02p" matches with no value behind it. Callers
// have to cope with missing bytes.
TEST(Protocol, RepliesAreRecognisedByTheirFirstBytesOnly) {
    struct Case {
        std::string bytes;
        std::string letters;
        bool expected;
    };
    const Case cases[] = {
        {"#02p100\r", "p", true},    {"#02p", "p", true},  // CR not examined
        {"\r#02p100\r", "p", false},                       // stray byte in front: no resync
        {"#02f100\r", "p", false},   {"#03p100\r", "p", false},
        {"#02", "p", false},         {"", "p", false},
        {"#02SR1.2\r", "SR", true},  {"#02S", "SR", false},
        {"#02SX1.2\r", "SR", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(engine::escape(c.bytes) + " vs " + c.letters);
        EXPECT_EQ(engine::reply_matches(c.bytes, c.letters), c.expected);
    }
}

// A CR after nine digits means three values, after twelve digits four. With no CR in either place
// the first three are still read, so "1234567" gives 123, 456 and a cut-off 7.
TEST(Protocol, MeasurementFormIsChosenByTheCarriageReturn) {
    const auto shortm = engine::read_measurements("#02?123456789\r");
    EXPECT_EQ(shortm.form, engine::MeasureForm::Short);
    EXPECT_EQ(shortm.phase, 123);
    EXPECT_EQ(shortm.current, 456);
    EXPECT_EQ(shortm.tracking, 789);

    const auto longm = engine::read_measurements("#02?123456789012\r");
    EXPECT_EQ(longm.form, engine::MeasureForm::Long);
    EXPECT_EQ(longm.tracking, 789);
    EXPECT_EQ(longm.ac_current, 12);

    const auto neither = engine::read_measurements("#02?1234567");
    EXPECT_EQ(neither.form, engine::MeasureForm::Neither);
    EXPECT_EQ(neither.phase, 123);
    EXPECT_EQ(neither.current, 456);
    EXPECT_EQ(neither.tracking, 7);
}

// The version is at most five characters after "#02", so "SR12345" is cut to "SR123". The status
// code is the third character after the 'b'; a reply too short to hold it gives a zero character.
TEST(Protocol, VersionAndStatus) {
    EXPECT_EQ(engine::version_text("#02SR1.2\r"), "SR1.2");
    EXPECT_EQ(engine::version_text("#02SR1\0\0\r"s), "SR1");  // a zero byte shortens it
    EXPECT_EQ(engine::version_text("#02SR12345\r"), "SR123");
    EXPECT_EQ(engine::status_code("#02b003\r"), '3');
    EXPECT_EQ(engine::status_code("#02b"), '\0');
}

// The backslash is doubled as well, so a real backslash in the data cannot be mistaken for the
// start of an escape.
TEST(Protocol, EscapeShowsControlBytes) {
    EXPECT_EQ(engine::escape("#04p060\r"), "#04p060\\r");
    EXPECT_EQ(engine::escape("a\0\n\x7f\\"s), "a\\0\\n\\x7F\\\\");
}

}  // namespace
