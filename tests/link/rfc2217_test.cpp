// The telnet/COM port client against byte sequences recorded from ser2net 4.3
// and against servers that refuse, change or never answer.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "link/rfc2217.h"
#include "tests/link/ser2net_bytes.h"

namespace openframe::link::rfc2217 {
namespace {

using ser2net_bytes::bytes;
using ser2net_bytes::kRfc2217Answers;
using ser2net_bytes::kRfc2217Greeting;
using ser2net_bytes::kTelnetGreeting;

// What the client asks at once: WILL and DO BINARY, WILL and DO
// SUPPRESS-GO-AHEAD, WILL COM-PORT-OPTION.
const std::string kStart =
    bytes({255, 251, 0, 255, 253, 0, 255, 251, 3, 255, 253, 3, 255, 251, 44});
// 19200 baud, 8 data bits, no parity, one stop bit, no flow control.
const std::string kSettings = bytes(
    {255, 250, 44, 1,   0,   0,   0x4b, 0,  255, 240, 255, 250, 44,  2,   8,  255, 240, 255, 250,
     44,  3,   1,  255, 240, 255, 250,  44, 4,   1,   255, 240, 255, 250, 44, 5,   1,   255, 240});

// The two directions of one exchange: `data` is what is left for the panel once telnet is taken
// out, `output` is what the client wants sent back to the server.
struct Heard {
    std::string data;
    std::string output;
};

// Output is collected after each piece and joined, so runs that cut the same bytes differently can
// be compared directly.
Heard feed(Client& client, const std::vector<std::string>& pieces) {
    Heard run;
    for (const auto& piece : pieces) {
        run.data += client.receive(piece);
        run.output += client.take_output();
    }
    return run;
}

// The requests come back from start() itself. Having asked is not enough to be settled; that takes
// answers or an end to the waiting.
TEST(Rfc2217Client, StartsByAskingForItsOptions) {
    Client client;
    EXPECT_EQ(client.start(), kStart);
    EXPECT_FALSE(client.settled());
    EXPECT_FALSE(client.heard_telnet());
}

TEST(Rfc2217Client, Ser2netSessionSettlesWithTheBoardsLine) {
    Client client;
    client.start();
    // Five settings follow the refusal of ECHO because the greeting ends in DO COM-PORT-OPTION.
    // The greeting's WILL and DO for BINARY and SUPPRESS-GO-AHEAD only agree to what start()
    // asked, so they draw no reply.
    const Heard greeting = feed(client, {kRfc2217Greeting});
    // ECHO is refused: an echoing server would hand the panel its own frames.
    EXPECT_EQ(greeting.output, bytes({255, 254, 1}) + kSettings);
    EXPECT_TRUE(greeting.data.empty());
    EXPECT_TRUE(client.controls_line());
    EXPECT_FALSE(client.settled());

    const std::string answers = kRfc2217Answers;
    // The byte held back is the closing SE (240) of the flow control confirmation. Its value has
    // already arrived, but a subnegotiation counts only once IAC SE is complete.
    const Heard most = feed(client, {answers.substr(0, answers.size() - 1)});
    EXPECT_FALSE(client.settled()) << "the last confirmation is one byte short";
    const Heard last = feed(client, {answers.substr(answers.size() - 1)});
    EXPECT_TRUE(client.settled());
    // The recorded answers open with a second DO SUPPRESS-GO-AHEAD, which must stay without a
    // reply.
    EXPECT_TRUE(most.output.empty() && last.output.empty()) << "nothing is answered twice";
    EXPECT_TRUE(client.notices().empty());
    // With BINARY agreed, a carriage return goes out as it is, with no NUL behind it.
    EXPECT_EQ(client.encode("#04p060\r"), "#04p060\r");
}

TEST(Rfc2217Client, EverySplitOfTheRecordedSessionGivesTheSameResult) {
    // Panel data is placed between and after the commands, including a doubled 255, so a parser
    // that loses its place shows up as missing or extra data and not only as wrong replies.
    const std::string session = kRfc2217Greeting + bytes({'o', 'k', 255, 255, '\r'}) +
                                kRfc2217Answers + bytes({'#', '0', '4'});
    Client whole;
    whole.start();
    const Heard expected = feed(whole, {session});
    ASSERT_EQ(expected.data, bytes({'o', 'k', 255, '\r', '#', '0', '4'}));
    // Starting at 1 and stopping before the size keeps both pieces non-empty, while the cut still
    // falls once inside every command, doubled IAC and subnegotiation.
    for (std::size_t at = 1; at < session.size(); ++at) {
        Client split;
        split.start();
        const Heard run = feed(split, {session.substr(0, at), session.substr(at)});
        EXPECT_EQ(run.data, expected.data) << "split at " << at;
        EXPECT_EQ(run.output, expected.output) << "split at " << at;
        EXPECT_TRUE(split.settled()) << "split at " << at;
    }
    // Single bytes are the harshest split: the parser has to carry its state over every call, not
    // just over one boundary.
    Client bytewise;
    bytewise.start();
    std::vector<std::string> singles;
    for (const char c : session) {
        singles.emplace_back(1, c);
    }
    const Heard run = feed(bytewise, singles);
    EXPECT_EQ(run.data, expected.data);
    EXPECT_EQ(run.output, expected.output);
}

// The same line as the status bar names it and as COM-PORT-OPTION numbers it:
// parity 1 none, 2 odd, 3 even; stop size in bits; control 1 none, 3 hardware.
TEST(Rfc2217Client, AsksForTheLineItIsGivenInTheRfcsNumbers) {
    struct Case {
        LineSettings line;
        const char* text;
        std::string asked;
    };
    // The baud rate travels as four bytes, highest first: 9600 is 0x2580 and goes as 0, 0, 0x25,
    // 0x80, and 1200 is 0x04b0. The other settings take one byte each.
    const Case cases[] = {
        {kBoardLine, "19200 baud, 8N1", kSettings},
        {{9600, 7, Parity::Odd, 2, FlowControl::Hardware},
         "9600 baud, 7O2",
         bytes({255, 250, 44,  1,   0,   0,   0x25, 0x80, 255, 240, 255, 250, 44,
                2,   7,   255, 240, 255, 250, 44,   3,    2,   255, 240, 255, 250,
                44,  4,   2,   255, 240, 255, 250,  44,   5,   3,   255, 240})},
        {{1200, 5, Parity::Even, 1, FlowControl::None},
         "1200 baud, 5E1",
         bytes({255, 250, 44,  1,   0,   0,   0x04, 0xb0, 255, 240, 255, 250, 44,
                2,   5,   255, 240, 255, 250, 44,   3,    3,   255, 240, 255, 250,
                44,  4,   1,   255, 240, 255, 250,  44,   5,   1,   255, 240})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(line_text(c.line), c.text);
        Client client(c.line);
        client.start();
        // The settings are sent only once the server agrees to COM-PORT-OPTION, so the greeting
        // has to be fed before they can be compared.
        EXPECT_EQ(feed(client, {kRfc2217Greeting}).output, bytes({255, 254, 1}) + c.asked);
    }
}

// This greeting ends in DONT COM-PORT-OPTION (255, 254, 44). A refusal is an answer too, so the
// client settles without waiting for confirmations that cannot come, and leaves one notice.
TEST(Rfc2217Client, PlainTelnetPortRefusesComPortControl) {
    Client client;
    client.start();
    const Heard run = feed(client, {kTelnetGreeting});
    EXPECT_EQ(run.output, bytes({255, 254, 1})) << "no settings go to a server that refused them";
    EXPECT_TRUE(client.settled());
    EXPECT_FALSE(client.controls_line());
    ASSERT_EQ(client.notices().size(), 1U);
    EXPECT_NE(client.notices()[0].find("refused COM-PORT-OPTION"), std::string::npos);
    EXPECT_NE(client.notices()[0].find("server's settings"), std::string::npos);
}

TEST(Rfc2217Client, DataBetweenCommandsComesThroughWithIacUndoubled) {
    struct Case {
        const char* what;
        std::vector<std::string> pieces;
        std::string data;
    };
    // The split rows cut between the two 255 bytes and between the IAC and SE that close a
    // subnegotiation. In the row with 107 the payload is itself a doubled 255, which must not be
    // taken for the start of the closing IAC SE.
    const std::vector<Case> cases{
        {"doubled IAC", {bytes({'a', 255, 255, 'b'})}, bytes({'a', 255, 'b'})},
        {"doubled IAC split", {bytes({'a', 255}), bytes({255, 'b'})}, bytes({'a', 255, 'b'})},
        {"NOP and GA", {bytes({'x', 255, 241, 'y', 255, 249, 'z'})}, "xyz"},
        {"line state split",
         {bytes({'1', 255, 250, 44, 106}), bytes({0, 255}), bytes({240, '2'})},
         "12"},
        {"IAC IAC inside a subnegotiation",
         {bytes({'1', 255, 250, 44, 107, 255, 255, 255, 240, '2'})},
         "12"},
        {"stray SE", {bytes({'1', 255, 240, '2'})}, "12"},
    };
    for (const Case& c : cases) {
        // A new client for each row, taken through the whole recorded session first, keeps one
        // row's parser state out of the next.
        Client client;
        client.start();
        feed(client, {kRfc2217Greeting, kRfc2217Answers});
        EXPECT_EQ(feed(client, c.pieces).data, c.data) << c.what;
    }
    Client client;
    client.start();
    feed(client, {kRfc2217Greeting});
    // The way out mirrors the way in: a 255 in panel data is doubled, or the server would read it
    // as the start of a command.
    EXPECT_EQ(client.encode(bytes({'a', 255, 'b'})), bytes({'a', 255, 255, 'b'}));
}

TEST(Rfc2217Client, RefusedBinaryMeansTelnetTextBothWays) {
    Client client;
    client.start();
    // The first piece refuses BINARY both ways (DONT 0, WONT 0) and accepts the rest. The second
    // ends in a carriage return whose NUL only arrives with the third, so the client has to
    // remember the CR across calls to drop that NUL.
    const Heard run =
        feed(client, {bytes({255, 254, 0, 255, 252, 0, 255, 253, 3, 255, 251, 3, 255, 253, 44}),
                      bytes({'a', '\r', 0, 'b', '\r'}), bytes({0, 'c'})});
    EXPECT_EQ(run.data, "a\rb\rc") << "CR NUL from the server is a carriage return";
    // Without BINARY, telnet wants a bare carriage return followed by NUL, so encode() adds one.
    EXPECT_EQ(client.encode("#04t\r"), bytes({'#', '0', '4', 't', '\r', 0}));
    ASSERT_FALSE(client.notices().empty());
    EXPECT_NE(client.notices()[0].find("refused BINARY"), std::string::npos);
}

TEST(Rfc2217Client, OptionsItDoesNotKnowAreRefusedAndNothingLoops) {
    Client client;
    client.start();
    feed(client, {kRfc2217Greeting});
    // WILL TERMINAL-TYPE, DO NAWS, and the agreed options asked again.
    const Heard run =
        feed(client, {bytes({255, 251, 24, 255, 253, 31, 255, 253, 0, 255, 251, 0, 255, 253, 44})});
    // WILL 24 is answered by DONT 24 and DO 31 by WONT 31. The three repeated options get nothing,
    // since acknowledging a state already agreed could keep two sides answering each other
    // forever.
    EXPECT_EQ(run.output, bytes({255, 254, 24, 255, 252, 31}));
    // A server that takes BINARY back is answered once.
    EXPECT_EQ(feed(client, {bytes({255, 254, 0, 255, 254, 0})}).output, bytes({255, 252, 0}));
}

// A confirmation carries the request's number plus 100, so 101 answers the baud rate and 102 the
// data bits. A differing value becomes a notice at once; a missing one does so only when the
// waiting stops.
TEST(Rfc2217Client, ServerSettingsAnswersAndSilenceBecomeNotices) {
    Client client;
    client.start();
    feed(client, {kRfc2217Greeting});
    // 9600 baud (0x2580); 65280 would carry an IAC and come doubled.
    feed(client, {bytes({255, 250, 44, 101, 0, 0, 0x25, 0x80, 255, 240}),
                  bytes({255, 250, 44, 102, 7, 255, 240})});
    // Two of the five settings have been answered, and an answer with another value counts, but
    // the remaining three still hold the client back.
    EXPECT_FALSE(client.settled());
    client.stop_waiting();
    EXPECT_TRUE(client.settled());
    // Notices are compared in order: the changed values as they arrived, then the unanswered
    // settings in the order they were asked.
    const std::vector<std::string> expected{
        "the server kept its baud rate (9600, asked for 19200)",
        "the server kept its data bits (7, asked for 8)",
        "the server did not confirm the parity",
        "the server did not confirm the stop bits",
        "the server did not confirm the flow control",
    };
    EXPECT_EQ(client.notices(), expected);

    // The doubled 255 has to be reduced before the four rate bytes are read: 0, 0, 255, 0 gives
    // 255 * 256 = 65280. Left doubled, the rate would come out wrong.
    Client escaped;
    escaped.start();
    feed(escaped, {kRfc2217Greeting, bytes({255, 250, 44, 101, 0, 0, 255, 255, 0, 255, 240})});
    ASSERT_FALSE(escaped.notices().empty());
    EXPECT_EQ(escaped.notices()[0], "the server kept its baud rate (65280, asked for 19200)");
}

TEST(Rfc2217Client, SilentServerLeavesEveryRequestUnanswered) {
    Client client;
    client.start();
    // Bytes without any IAC are plain data: they draw no reply and do not count as hearing telnet.
    EXPECT_TRUE(feed(client, {"board bytes"}).output.empty());
    EXPECT_FALSE(client.heard_telnet());
    client.stop_waiting();
    EXPECT_TRUE(client.settled());
    // BINARY and SUPPRESS-GO-AHEAD were each asked in both directions but give one notice apiece.
    // The five settings are not listed, as they were never sent.
    EXPECT_EQ(client.notices().size(), 3U);  // BINARY, SUPPRESS-GO-AHEAD, COM-PORT-OPTION
}

}  // namespace
}  // namespace openframe::link::rfc2217
