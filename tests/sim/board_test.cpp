// The board model in-process: what it answers to each frame and how set
// and action frames change it.
#include <gtest/gtest.h>

#include <string>

#include "engine/protocol.h"
#include "sim/board.h"
#include "sim/request.h"

using namespace openframe;

namespace {

using sim::Board;
using sim::BoardConfig;
using namespace std::chrono_literals;

// Hands frames to a Board as strings and checks the reply text, with no serial line between. Set
// and action frames return nothing, so their effect is read back through a later query, or through
// setting(), stored() and status(). Tests build their own boards because those frames change
// state. Uptime is an argument rather than a clock reading, and one fixed value serves here.
constexpr auto kUptime = 1000ms;

struct ReplyLayout {
    std::string frame;
    std::string letters;  // what follows "#02"
    std::size_t length;   // CR included, as the last byte
    int value;            // the field at offset 4, or -1 when not a number
};

// A numeric reply such as "#02p060\r" has 8 bytes: "#02", the letter, three digits from offset 4,
// and CR. The version reply has two letters, so offset 4 holds "R" and the row says -1.
TEST(SimBoard, AnswersEachQueryInItsLayout) {
    const ReplyLayout table[] = {
        {"%04f\r", "f", 8, 128}, {"%04p\r", "p", 8, 60}, {"%04w\r", "w", 8, 50},
        {"%04m\r", "m", 8, 50},  {"%04s\r", "s", 8, 7},  {"%04d\r", "d", 8, 0},
        {"%04r\r", "r", 8, 10},  {"%04b\r", "b", 8, 0},  {"%@04SR\r", "SR", 9, -1},
        {"%04?\r", "?", 17, -1}, {"%04t\r", "t", 8, -1},
    };
    Board board;
    for (const auto& row : table) {
        SCOPED_TRACE(engine::escape(row.frame));
        const auto reply = board.answer(row.frame, kUptime);
        ASSERT_TRUE(reply.has_value());
        SCOPED_TRACE(engine::escape(*reply));
        EXPECT_TRUE(engine::reply_matches(*reply, row.letters));
        // ASSERT rather than EXPECT: the checks below index into the reply, so a wrong length ends
        // the test here.
        ASSERT_EQ(reply->size(), row.length);
        EXPECT_EQ(reply->back(), engine::kCr);
        if (row.value >= 0) {
            EXPECT_EQ(engine::read_field(*reply, 4), row.value);
        }
    }
}

TEST(SimBoard, StatusCodeSitsAtOffsetSix) {
    BoardConfig config;
    config.status = '3';
    Board board(config);
    const auto reply = board.answer(engine::query_frame('b'), kUptime);
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, "#02b003\r");
    EXPECT_EQ(engine::status_code(*reply), '3');
}

// Values beyond a setting's range end up at its nearest limit, not refused: 150 for p reads back
// as 100, -5 as 0, and 0 for w as 1. Values on a limit, such as 255 for f, come back unchanged.
TEST(SimBoard, SetFrameChangesWhatTheQueryReturnsWithinTheSettingsRange) {
    struct Case {
        char letter;
        std::int32_t sent;
        const char* reply;
    };
    const Case table[] = {
        {'p', 80, "#02p080\r"},  {'p', 150, "#02p100\r"}, {'p', -5, "#02p000\r"},
        {'w', 0, "#02w001\r"},   {'d', 9, "#02d007\r"},   {'f', 255, "#02f255\r"},
        {'f', 0, "#02f000\r"},   {'r', 31, "#02r030\r"},  {'s', 999, "#02s255\r"},
        {'m', 100, "#02m100\r"},
    };
    for (const auto& c : table) {
        // A new board for each row, so that a value left by an earlier row can't make a later one
        // pass.
        Board board;
        const auto set = engine::set_frame(engine::kUnitAddress, c.letter, c.sent);
        SCOPED_TRACE(engine::escape(set));
        EXPECT_FALSE(board.answer(set, kUptime).has_value()) << "set frames get no reply";
        const auto reply = board.answer(engine::query_frame(c.letter), kUptime);
        ASSERT_TRUE(reply);
        EXPECT_EQ(*reply, c.reply);
    }
}

TEST(SimBoard, IgnoresFramesItDoesNotKnow) {
    const std::string table[] = {
        "%04x\r",  "%04f",    "%05f\r", "#04p60\r", "#04p 60\r", "#05p060\r", "#04t050\r",
        "#04p060", "@04go\r", "@04wr",  "\r",       "%@04sr\r",  "\r%04f\r",  "#04p0600\r",
    };
    Board board;
    const Board untouched;
    for (const auto& frame : table) {
        SCOPED_TRACE(engine::escape(frame));
        EXPECT_FALSE(board.answer(frame, kUptime).has_value());
    }
    // Silence alone proves little, since a valid set frame gets no reply either. Comparing with a
    // board that was sent nothing shows that no setting moved.
    for (const auto& s : sim::kSettings) {
        EXPECT_EQ(board.setting(s.letter), untouched.setting(s.letter));
    }
    EXPECT_EQ(board.status(), '0');
}

TEST(SimBoard, StartAndStopSwitchTheStatus) {
    Board board;
    EXPECT_FALSE(board.answer(engine::action_frame(engine::Action::Start), kUptime));
    EXPECT_EQ(board.answer(engine::query_frame('b'), kUptime), "#02b001\r");
    EXPECT_FALSE(board.answer(engine::action_frame(engine::Action::Stop), kUptime));
    EXPECT_EQ(board.answer(engine::query_frame('b'), kUptime), "#02b000\r");
}

// A set frame changes the current value but not the stored one: p stays stored as 60 until Write
// copies the 90.
TEST(SimBoard, WriteStoresTheCurrentSettings) {
    Board board;
    board.answer(engine::set_frame(engine::kUnitAddress, 'p', 90), kUptime);
    EXPECT_EQ(board.stored('p'), 60);
    EXPECT_FALSE(board.answer(engine::action_frame(engine::Action::Write), kUptime));
    EXPECT_EQ(board.stored('p'), 90);
}

TEST(SimBoard, ShortFormLeavesOutTheAcCurrent) {
    BoardConfig config;
    config.short_measurements = true;
    Board board(config);
    const auto reply = board.answer(engine::query_frame('?'), kUptime);
    ASSERT_TRUE(reply);
    // Three bytes fewer than the full 17, the width of one three-digit field.
    EXPECT_EQ(reply->size(), 14u) << engine::escape(*reply);
    EXPECT_EQ(engine::read_measurements(*reply).form, engine::MeasureForm::Short);
}

TEST(SimBoard, VersionComesFromTheConfiguration) {
    BoardConfig config;
    config.firmware = "2.5";
    Board board(config);
    const auto reply = board.answer(engine::version_query_frame(), kUptime);
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, "#02SR2.5\r");
    EXPECT_EQ(engine::version_text(*reply), "SR2.5");
}

TEST(SimBoard, RejectsAFirmwareTextOfAnotherLength) {
    BoardConfig config;
    config.firmware = "1.20";
    // The braces matter: Board(config) as a statement would declare a default-built Board named
    // config, and the four-character text would never reach the constructor.
    EXPECT_THROW(Board{config}, std::invalid_argument);
}

}  // namespace
