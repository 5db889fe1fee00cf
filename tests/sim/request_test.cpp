// The board's own reading of the frames the panel sends: exactly the frames
// of the protocol and nothing near them, and the panel's encoders print
// frames it reads the same way.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/protocol.h"
#include "engine/settings.h"
#include "sim/request.h"

using namespace openframe;

namespace {

using sim::parse_request;
using sim::Request;
using sim::wire::Action;
using Kind = Request::Kind;

// The letters that can be queried, among them 't', '?' and 'b', which have no set frame.
constexpr std::string_view kQueryLetters = "fpwmsdrt?b";

}  // namespace

namespace openframe::sim {

// Failures name the request instead of dumping its bytes.
void PrintTo(const Request& r, std::ostream* os) {
    *os << "kind " << static_cast<int>(r.kind) << " letter '" << r.letter << "' value " << r.value
        << " action " << static_cast<int>(r.action);
}

}  // namespace openframe::sim

namespace {

// These three helpers build the expected requests. Members not named keep their defaults, so
// comparing whole requests also catches a parser that fills in a field the frame does not have.
Request query(char letter) {
    return {Kind::Query, letter};
}
Request set(char letter, std::int32_t value) {
    return {Kind::Set, letter, value};
}
Request action(Action a) {
    // An action carries no letter or value; both are spelled out only to reach the fourth member.
    return {Kind::Action, '\0', 0, a};
}

TEST(SimRequest, ReadsEveryFrameOfTheProtocol) {
    // A set value is exactly three characters, a minus sign included: "-01" reads as -1 and "-99"
    // is the lowest. Reading does not check the setting's range, so p=999 is a valid request here,
    // although the command line refuses p=101.
    const std::pair<std::string, Request> table[] = {
        {"%04f\r", query('f')},
        {"%04p\r", query('p')},
        {"%04w\r", query('w')},
        {"%04m\r", query('m')},
        {"%04s\r", query('s')},
        {"%04d\r", query('d')},
        {"%04r\r", query('r')},
        {"%04t\r", query('t')},
        {"%04?\r", query('?')},
        {"%04b\r", query('b')},
        {"%@04SR\r", {Kind::VersionQuery}},
        {"@04wr\r", action(Action::Write)},
        {"@04start\r", action(Action::Start)},
        {"@04stop\r", action(Action::Stop)},
        {"#04f000\r", set('f', 0)},
        {"#04p060\r", set('p', 60)},
        {"#04w001\r", set('w', 1)},
        {"#04m100\r", set('m', 100)},
        {"#04s255\r", set('s', 255)},
        {"#04d007\r", set('d', 7)},
        {"#04r030\r", set('r', 30)},
        {"#04p999\r", set('p', 999)},
        {"#04p-01\r", set('p', -1)},
        {"#04d-99\r", set('d', -99)},
    };
    for (const auto& [frame, request] : table) {
        SCOPED_TRACE(engine::escape(frame));
        EXPECT_EQ(parse_request(frame), request);
    }
}

TEST(SimRequest, IgnoresNearMisses) {
    // Each group varies one part of a valid frame: address, letter case, spacing, length or the
    // ending CR. Among the values, "-00" and "+01" have three characters but are forms that "%03d"
    // never prints, so they are refused as well.
    const std::pair<const char*, std::vector<std::string>> table[] = {
        {"query",
         {"%05f\r", "%4f\r", "%004f\r", "%04f", "%04f\n", "%04f\r\n", " %04f\r", "%04 f\r",
          "%04ff\r", "%04x\r", "%04F\r", "%04\r", "#04f\r", "@04f\r"}},
        {"version query",
         {"@04SR\r", "%04SR\r", "%@05SR\r", "%@04sr\r", "%@04SR", "%@04SRx\r", "@%04SR\r",
          "#02SR1.2\r"}},
        {"action",
         {"@04wr", "@04WR\r", "@04write\r", "@04go\r", "@04 start\r", "@04start \r", "@05stop\r",
          "@04\r", "%04stop\r", "#04stop\r"}},
        {"set value",
         {"#04p60\r", "#04p0600\r", "#04p1000\r", "#04p 60\r", "#04p060 \r", "#04p+01\r",
          "#04p-00\r", "#04p-100\r", "#04p-1\r", "#04p06a\r", "#04p\r", "#04p060"}},
        {"set letter or address",
         {"#05p060\r", "#02p060\r", "#4p060\r", "#04 p060\r", "#04t050\r", "#04b001\r", "#04?060\r",
          "#04P060\r", "%04p060\r", "@04p060\r"}},
        {"no frame", {"\r", "", "junk\t\r"}},
    };
    for (const auto& [kind, frames] : table) {
        for (const auto& frame : frames) {
            SCOPED_TRACE(std::string(kind) + ": " + engine::escape(frame));
            // A near miss yields no request at all, rather than one with doubtful fields.
            EXPECT_EQ(parse_request(frame), std::nullopt);
        }
    }
}

TEST(SimRequest, ReadsWhatThePanelsEncodersPrint) {
    for (const char letter : kQueryLetters) {
        EXPECT_EQ(parse_request(engine::query_frame(letter)), query(letter)) << letter;
    }
    EXPECT_EQ(parse_request(engine::version_query_frame()), Request{Kind::VersionQuery});
    // Panel and board each have their own Action type, so the pairs spell out which belongs to
    // which instead of relying on equal numbers.
    const std::pair<engine::Action, Action> actions[] = {
        {engine::Action::Write, Action::Write},
        {engine::Action::Start, Action::Start},
        {engine::Action::Stop, Action::Stop},
    };
    for (const auto& [panel, board] : actions) {
        EXPECT_EQ(parse_request(engine::action_frame(panel)), action(board))
            << engine::action_name(panel);
    }
    // Every value that "%03d" prints in three characters, and one past
    // either end, which it prints in four.
    for (const auto& s : engine::kSettings) {
        // The ends of the loop are the two values that do not fit: -100 and 1000 both print in
        // four characters.
        for (std::int32_t value = -100; value <= 1000; ++value) {
            const auto frame = engine::set_frame(engine::kUnitAddress, s.letter, value);
            const bool fits = value >= -99 && value <= 999;
            // ASSERT stops at the first mismatch; with 1101 values for each setting, one mistake
            // in the encoder would otherwise fill the output.
            ASSERT_EQ(parse_request(frame),
                      fits ? std::optional(set(s.letter, value)) : std::nullopt)
                << engine::escape(frame);
        }
    }
}

}  // namespace
