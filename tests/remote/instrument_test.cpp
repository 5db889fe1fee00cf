// The SCPI instrument over the real poll cycle and an in-memory board: what
// clients are answered, what reaches the board and when, and what happens
// when the board is slow, silent or gone.
#include "remote/instrument.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/event_text.h"
#include "engine/frequency.h"
#include "engine/poll_cycle.h"
#include "tests/fakes/fake_link.h"

using namespace openframe;
using remote::Instrument;

namespace {

// Records the events as a recording names them.
struct EventNames final : engine::Observer {
    std::vector<std::string> names;
    void on_event(const engine::Event& event) override {
        if (auto text = engine::event_text(event)) {
            names.push_back(*text);
        }
    }
};

class InstrumentTest : public ::testing::Test {
  protected:
    void SetUp() override {
        link.board = [this](const std::string& frame) { return board(frame); };
        cycle.subscribe(events);
    }

    Instrument::ClientId connect(const std::string& peer = "127.0.0.1:5000") {
        const Instrument::ClientId id = instrument.add_client(
            peer, [this, peer](std::string_view text) { answers[peer] += std::string(text); });
        return id;
    }

    void tick(int count = 1) {
        for (int i = 0; i < count; ++i) {
            link.begin_tick(++ticks);
            now += std::chrono::milliseconds(50);
            cycle.tick();
            instrument.run();
        }
    }

    // The first pass and one monitoring loop: everything is known.
    void read_board() { tick(21); }

    void say(Instrument::ClientId id, std::string_view bytes) {
        instrument.receive(id, bytes);
        instrument.run();
    }

    // Sends a line and ticks until it is answered (or 5 s of ticks pass).
    std::string ask(Instrument::ClientId id, const std::string& line,
                    const std::string& peer = "127.0.0.1:5000") {
        answers[peer].clear();
        say(id, line + "\n");
        for (int i = 0; i < 100 && !answers[peer].ends_with('\n'); ++i) {
            tick();
        }
        return answers[peer];
    }

    std::vector<std::string> set_frames() const {
        std::vector<std::string> out;
        for (const auto& f : link.sent) {
            if (f.frame[0] == '#' || f.frame[0] == '@') {
                out.push_back(engine::escape(f.frame));
            }
        }
        return out;
    }

    fakes::FakeLink link;
    fakes::FakeBoard board;
    engine::PollCycle cycle{link, engine::OnRead::LearnOnly};
    EventNames events;
    std::chrono::steady_clock::time_point now{};
    int ticks = 0;
    std::map<std::string, std::string> answers;
    Instrument instrument{cycle, [] { return std::string("/dev/ttyUSB0"); },
                          [this] { return now; }};
};

struct Asked {
    const char* line;
    std::string answer;
};

TEST_F(InstrumentTest, AnswersQueriesFromWhatTheBoardSaid) {
    const std::string hz128 = std::to_string(engine::frequency_table[128]);
    // The board's measurement reply "#02?123456789012": phase 123, current
    // 456, tracking 789 (759 from the centre), AC current 12.
    const std::vector<Asked> table{
        {"*IDN?", "OpenFrame,Generator board,0,SR1.2\n"},
        {"*idn?", "OpenFrame,Generator board,0,SR1.2\n"},
        {"POW?", "60\n"},
        {"sour:pow:lev?", "60\n"},
        {"SOURce:POWer?", "60\n"},
        {"FREQ?;FREQ:IND?", hz128 + ";128\n"},
        {"PWM:PER?;DCYC?;:SWE:FAST?;:SWE?;TRAC:RANG?", "50;40;7;3;10\n"},
        {"POW? MAX;POW? MIN;FREQ? MIN",
         "100;0;" + std::to_string(engine::frequency_table[0]) + "\n"},
        {"FETC:CURR?;PHAS?;TRAC?;POT?;CURR:AC?", "456;123;759;42;12\n"},
        {"OUTP?;OUTP:STAT?;STAT:DEV?", "1;1;1,\"Status - ON\"\n"},
        {"SYST:ERR?", "0,\"No error\"\n"},
        {"SYST:VERS?", "1999.0\n"},
        {"FOO?;SYST:ERR?", "9.91E37;-113,\"Undefined header;FOO?: no such command\"\n"},
        {"MEAS:CURR?", "456\n"},
    };
    const auto id = connect();
    read_board();
    for (const Asked& row : table) {
        EXPECT_EQ(ask(id, row.line), row.answer) << row.line;
    }
    EXPECT_TRUE(set_frames().empty());
}

struct Refused {
    const char* line;
    int code;
};

TEST_F(InstrumentTest, RefusesWhatIsWrongAndWritesNothing) {
    const std::vector<Refused> table{
        {"POW 101", -222},    {"POW -1", -222},         {"POW 100.6", -222}, {"FREQ 50 kHz", -222},
        {"FREQ 19000", -222}, {"FREQ:IND 256", -222},   {"SWE 8", -222},     {"PWM:PER 0", -222},
        {"POW", -109},        {"POW 5,6", -108},        {"POW ABC", -148},   {"OUTP MAYBE", -224},
        {"POW 5 Hz", -131},   {"FREQ 28000 PCT", -131}, {"FOO 3", -113},     {"MEAS:CURR", -113},
        {"*IDN", -113},       {"SOUR:OUTP ON", -113},   {"POW: 5", -102},    {"\x01\xff\x7f", -102},
        {"*IDN? 3", -108},    {"*RST 1", -108},         {"POW 5x5", -104},   {"POW DEF", -224},
        {"*ESE 256", -222},   {"OUTP 1 PCT", -224},
    };
    const auto id = connect();
    read_board();
    for (const Refused& row : table) {
        const std::string answer = ask(id, std::string(row.line) + ";SYST:ERR?");
        EXPECT_TRUE(answer.find(std::to_string(row.code) + ",\"") != std::string::npos)
            << row.line << " -> " << answer;
    }
    tick(14);
    EXPECT_TRUE(set_frames().empty()) << set_frames().front();
}

TEST_F(InstrumentTest, SetGoesOutAtTheWriteSlotAndOpcAnswersOnceTheBoardAnsweredAfterIt) {
    const auto id = connect();
    read_board();
    say(id, "POW 70;FREQ 28.06 kHz;*OPC?\n");
    int written_at = 0;
    while (answers["127.0.0.1:5000"].empty() && ticks < 200) {
        tick();
        if (written_at == 0 && !set_frames().empty()) {
            written_at = ticks;
        }
    }
    EXPECT_EQ(answers["127.0.0.1:5000"], "1\n");
    EXPECT_EQ(set_frames(), (std::vector<std::string>{"#04f172\\r", "#04p070\\r"}));
    // The status asked after the write was answered before *OPC? was.
    EXPECT_GE(ticks - written_at, 5);
    EXPECT_LE(ticks - written_at, 7);
    EXPECT_EQ(ask(id, "POW?;FREQ?"), "70;28060\n");
    // The writes are the client's, by name, in the recording and trend.
    EXPECT_NE(
        std::find(events.names.begin(), events.names.end(), "remote set p=70 from 127.0.0.1:5000"),
        events.names.end());
}

TEST_F(InstrumentTest, NothingIsWrittenBeforeTheBoardWasRead) {
    const auto id = connect();
    say(id, "POW 70;*IDN?\n");
    tick(10);  // the first pass is still under way
    EXPECT_TRUE(set_frames().empty());
    EXPECT_TRUE(answers["127.0.0.1:5000"].empty());
    tick(12);
    EXPECT_EQ(answers["127.0.0.1:5000"], "OpenFrame,Generator board,0,SR1.2\n");
    EXPECT_EQ(set_frames(), (std::vector<std::string>{"#04p070\\r"}));
}

TEST_F(InstrumentTest, ActionsGoOutAtOnceAndRstOnlyStops) {
    const auto id = connect();
    read_board();
    EXPECT_EQ(ask(id, "OUTP ON;OUTP OFF;OUTP 1;MEM:STOR;*RST;*OPC?"), "1\n");
    EXPECT_EQ(set_frames(), (std::vector<std::string>{"@04start\\r", "@04stop\\r", "@04start\\r",
                                                      "@04wr\\r", "@04stop\\r"}));
}

// An action runs at the settings set before it: Start and Write go out
// behind the client's earlier sets, not ahead of them at once.
TEST_F(InstrumentTest, AnActionGoesOutAfterTheSetsBeforeIt) {
    const auto id = connect();
    read_board();
    tick(1);  // past the write slot, so that the sets would wait a loop
    EXPECT_EQ(ask(id, "POW 10;OUTP ON;*OPC?"), "1\n");
    EXPECT_EQ(ask(id, "PWM:PER 20;MEM:STOR;*OPC?"), "1\n");
    EXPECT_EQ(set_frames(),
              (std::vector<std::string>{"#04p010\\r", "@04start\\r", "#04w020\\r", "@04wr\\r"}));
}

// After an error nothing later on its line acts on the board; its queries
// still answer one field each, a failed number as SCPI's NaN.
TEST_F(InstrumentTest, AnErrorStopsTheRestOfItsLine) {
    const auto id = connect();
    read_board();
    EXPECT_EQ(ask(id, "POW 200;OUTP ON;POW 10;MEM:STOR;POW?;FOO?;*IDN?;SYST:ERR:COUN?"),
              "60;9.91E37;OpenFrame,Generator board,0,SR1.2;2\n");
    EXPECT_EQ(ask(id, "*ESR?"), "176\n");  // PON, then CME and EXE
    // A set with a '?' in its text is no query: no field, nothing shifted.
    EXPECT_EQ(ask(id, "POW 1,,0?;*OPC?"), "1\n");
    tick(14);
    EXPECT_TRUE(set_frames().empty()) << set_frames().front();
    // The next line runs again.
    EXPECT_EQ(ask(id, "POW 10;*OPC?;POW?"), "1;10\n");
}

// Who moved a setting last does not hide what the board was sent: a station's
// set and an operator's move that replaces it both go out, in order, and
// POW? answers the board's value, not a move still waiting.
TEST_F(InstrumentTest, EveryActorsMoveReachesTheBoardAndQueriesAnswerWhatItWasSent) {
    const auto id = connect();
    read_board();
    tick(1);
    say(id, "POW 20\n");
    cycle.move_setting(engine::Setting::Power, 21);  // the operator
    EXPECT_EQ(ask(id, "*OPC?;POW?"), "1;20\n");
    tick(7);
    EXPECT_EQ(ask(id, "POW?"), "21\n");
    EXPECT_EQ(set_frames(), (std::vector<std::string>{"#04p020\\r", "#04p021\\r"}));
    // The client's own set is written before its own query answers.
    EXPECT_EQ(ask(id, "POW 30;POW?"), "30\n");
}

// The registers a station polls, from the board's status and the client's
// errors.
TEST_F(InstrumentTest, StatusRegistersFollowTheBoardAndTheErrors) {
    const auto id = connect();
    read_board();
    EXPECT_EQ(ask(id, "*ESR?;*TST?;*OPT?"), "128;0;0\n");
    // MAV: the answers before it wait in the same line.
    EXPECT_EQ(ask(id, "*STB?;*OPT?;*STB?"), "0;0;16\n");
    EXPECT_EQ(ask(id, "STAT:OPER:COND?;STAT:QUES:COND?;OUTP:PROT:TRIP?"), "256;0;0\n");
    EXPECT_EQ(ask(id, "*ESE 60;*SRE 36;*ESE?;*SRE?"), "60;36\n");
    say(id, "POW 200\n");
    EXPECT_EQ(ask(id, "*STB?"), std::to_string(4 + 32 + 64) + "\n");
    EXPECT_EQ(ask(id, "*CLS;*STB?;*ESR?"), "0;0\n");
    board.status = '4';
    tick(7);
    EXPECT_EQ(ask(id, "STAT:QUES:COND?;OUTP?;OUTP:PROT:TRIP?"), "2;0;1\n");
    EXPECT_EQ(ask(id, "STAT:QUES:ENAB 2;*STB?;STAT:QUES?;STAT:QUES?"), "8;2;0\n");
    EXPECT_EQ(ask(id, "STAT:PRES;STAT:QUES:ENAB?;*ESE?"), "0;60\n");
    EXPECT_EQ(ask(id, "*ESE DEF;*ESE?"), "0\n");
    // *OPC sets its bit once the client's earlier commands are done.
    EXPECT_EQ(ask(id, "POW 35;*OPC;*ESR?"), "0\n");
    EXPECT_EQ(ask(id, "*WAI;*ESR?"), "1\n");
}

// Forms a station may write: numeric booleans, the suffix 1, and halves that
// must not round out of range.
TEST_F(InstrumentTest, TakesTheFormsStationsWrite) {
    const auto id = connect();
    read_board();
    EXPECT_EQ(ask(id, "OUTP 0.0;OUTP1 1.0;SOUR1:POW -0.5;*OPC?;SYST:ERR?"), "1;0,\"No error\"\n");
    tick(7);
    EXPECT_EQ(set_frames(), (std::vector<std::string>{"@04stop\\r", "@04start\\r", "#04p000\\r"}));
}

// The version is the board's bytes: whatever they hold, *IDN? stays one line
// of four fields. It answers at once, 0 before any board was read.
TEST_F(InstrumentTest, IdentityIsOneCleanLineAtOnce) {
    const auto id = connect();
    EXPECT_EQ(ask(id, "*IDN?"), "OpenFrame,Generator board,0,0\n");
    board.version = "\n;\xe9";
    read_board();
    EXPECT_EQ(ask(id, "*IDN?"), "OpenFrame,Generator board,0,SR???\n");
}

// An entry of the error queue is at most 255 characters, however long the
// command that caused it.
TEST_F(InstrumentTest, AnErrorEntryIsCutAt255Characters) {
    const auto id = connect();
    read_board();
    say(id, std::string(260, 'X') + "\n");
    const std::string entry = ask(id, "SYST:ERR?");
    EXPECT_EQ(entry.size(), remote::kMaxErrorEntry + 1);
    EXPECT_TRUE(entry.starts_with("-113,\"Undefined header;XXXX"));
    EXPECT_TRUE(entry.ends_with("\"\n"));
}

// One deadline for the whole line, from its arrival, under VISA's 2 s: three
// measurements to a silent board are answered together, in time.
TEST_F(InstrumentTest, ASilentBoardFailsTheLineInTimeWithNotANumber) {
    const auto id = connect();
    read_board();
    link.board = nullptr;
    say(id, "MEAS:CURR?;MEAS:PHAS?;MEAS:TRAC?\n");
    const auto asked = now;
    while (answers["127.0.0.1:5000"].empty() && now - asked < std::chrono::seconds(5)) {
        tick();
    }
    EXPECT_EQ(answers["127.0.0.1:5000"], "9.91E37;9.91E37;9.91E37\n");
    EXPECT_LE(now - asked, remote::kDefaultQueryTimeout + std::chrono::milliseconds(50));
    EXPECT_EQ(ask(id, "SYST:ERR?"),
              "-300,\"Device-specific error;the board on /dev/ttyUSB0 did not answer within "
              "1.5 s\"\n");
}

TEST_F(InstrumentTest, ALostLineFailsWhatWaitsAndWhatComesUntilItIsBack) {
    const auto id = connect();
    read_board();
    say(id, "MEAS:CURR?\n");
    tick();
    link.is_connected = false;
    tick();
    EXPECT_EQ(answers["127.0.0.1:5000"], "9.91E37\n");
    EXPECT_EQ(ask(id, "POW 50;SYST:ERR?;SYST:ERR?"),
              "-300,\"Device-specific error;the line to the board on /dev/ttyUSB0 was "
              "lost\";-300,\"Device-specific error;no line to the board: port /dev/ttyUSB0 is "
              "not open\"\n");
    link.is_connected = true;
    EXPECT_EQ(ask(id, "POW 50;*OPC?;POW?"), "1;50\n");
}

// Every client hears of a lost line once, idle or not, and a move that was
// taken but never written is named.
TEST_F(InstrumentTest, ALostLineIsInEveryQueueWithWhatWasNotWritten) {
    const auto idle = connect("10.0.0.1:1");
    const auto mover = connect("10.0.0.2:2");
    read_board();
    tick(1);  // past the write slot
    say(mover, "POW 30;FREQ:IND 171\n");
    link.is_connected = false;
    tick();
    EXPECT_EQ(ask(idle, "SYST:ERR:ALL?", "10.0.0.1:1"),
              "-300,\"Device-specific error;the line to the board on /dev/ttyUSB0 was lost\"\n");
    EXPECT_EQ(ask(mover, "SYST:ERR:ALL?", "10.0.0.2:2"),
              "-300,\"Device-specific error;the line to the board on /dev/ttyUSB0 was lost; not "
              "written: FREQ:IND 171, POW 30\"\n");
    EXPECT_EQ(ask(idle, "STAT:QUES:COND?;*ESR?", "10.0.0.1:1"), "1024;136\n");  // PON, DDE
}

// A board restarted behind a lost line comes back at its power-up settings:
// every station is told, with what changed, and the line's return sets PON.
TEST_F(InstrumentTest, ABoardThatCameBackWithOtherSettingsIsReported) {
    const auto id = connect();
    read_board();
    EXPECT_EQ(ask(id, "FREQ:IND 171;POW 20;*OPC?;*ESR?"), "1;128\n");
    link.is_connected = false;
    tick();
    link.is_connected = true;
    read_board();
    EXPECT_EQ(ask(id, "*ESR?;SYST:ERR:ALL?"),
              "136;-300,\"Device-specific error;the line to the board on /dev/ttyUSB0 was lost\","
              "-315,\"Configuration memory lost;the board on /dev/ttyUSB0 came back holding "
              "FREQ:IND 128 (was 171), POW 60 (was 20); set what the test needs again\"\n");
    // The same settings on the next return: nothing to tell but the line.
    link.is_connected = false;
    tick();
    link.is_connected = true;
    read_board();
    EXPECT_EQ(ask(id, "SYST:ERR:COUN?"), "1\n");
}

TEST_F(InstrumentTest, ClientsHaveTheirOwnQueuesAndOneLeavingMidQueryHarmsNoOther) {
    const auto a = connect("10.0.0.1:1");
    const auto b = connect("10.0.0.2:2");
    read_board();
    say(a, "POW 101\nMEAS:CURR?\n");
    say(b, "MEAS:PHAS?\n");
    instrument.remove_client(a);
    tick(7);
    EXPECT_EQ(answers["10.0.0.2:2"], "123\n");
    EXPECT_EQ(ask(b, "SYST:ERR?", "10.0.0.2:2"), "0,\"No error\"\n");
    EXPECT_EQ(instrument.client_count(), 1U);
}

// A line too long to take would lose its queries' answers and shift every
// later one: the client is let go instead, and nothing of the line runs.
TEST_F(InstrumentTest, ALineTooLongClosesTheClient) {
    const auto id = connect();
    read_board();
    const std::string long_line = "POW 70;" + std::string(remote::kMaxLineBytes, ' ');
    for (std::size_t i = 0; i < long_line.size(); i += 1000) {
        say(id, long_line.substr(i, 1000));
    }
    say(id, "\r\n*IDN?\r\n");
    ASSERT_TRUE(instrument.closing(id));
    EXPECT_EQ(*instrument.closing(id), "a line longer than 4096 bytes");
    tick(14);
    EXPECT_TRUE(answers["127.0.0.1:5000"].empty());
    EXPECT_TRUE(set_frames().empty());
}

// Lines beyond the queue wait with the caller instead of being dropped: every
// one of them is answered, in order.
TEST_F(InstrumentTest, AFullQueueTakesNoMoreBytesAndDropsNoLine) {
    const auto id = connect();
    read_board();
    std::string input;
    std::string expected;
    for (int i = 0; i < 100; ++i) {
        input += "FETC:CURR?;*OPT?;SYST:ERR:COUN?\n";
        expected += "456;0;0\n";
    }
    std::string_view rest = input;
    while (!rest.empty() && ticks < 2000) {
        const std::size_t taken = instrument.receive(id, rest);
        if (taken < rest.size()) {
            EXPECT_FALSE(instrument.has_room(id));
        }
        rest.remove_prefix(taken);
        tick();
    }
    tick(7);
    EXPECT_EQ(answers["127.0.0.1:5000"], expected);
}

// A web page can post to the port: the browser's request line and headers
// come first, and the client is let go before its body reaches the board.
TEST_F(InstrumentTest, AWebBrowsersRequestIsClosedBeforeAnythingRuns) {
    const std::vector<std::string> requests{
        "POST / HTTP/1.1\r\nHost: 127.0.0.1:5025\r\nContent-Type: text/plain\r\n\r\n"
        "POW 100\nOUTP ON\n",
        "Host: 127.0.0.1:5025\r\nPOW 100\nOUTP ON\n",
        "GET /?POW%20100 HTTP/1.0\r\n\r\n",
    };
    read_board();
    for (const std::string& request : requests) {
        const auto id = connect();
        EXPECT_EQ(instrument.receive(id, request), request.size());
        ASSERT_TRUE(instrument.closing(id)) << request;
        EXPECT_NE(instrument.closing(id)->find("looks like HTTP"), std::string::npos);
        instrument.run();
        instrument.remove_client(id);
    }
    tick(14);
    EXPECT_TRUE(set_frames().empty()) << set_frames().front();
}

// A line of exactly the limit is taken, even with its CR and LF in two reads.
TEST_F(InstrumentTest, ALineOfTheLimitIsTakenWithItsEndSplit) {
    const auto id = connect();
    read_board();
    const std::string line = "POW 70" + std::string(remote::kMaxLineBytes - 6, ' ');
    say(id, line + "\r");
    say(id, "\n");
    EXPECT_EQ(ask(id, "SYST:ERR?"), "0,\"No error\"\n");
    tick(14);
    EXPECT_EQ(set_frames(), std::vector<std::string>{"#04p070\\r"});
}

TEST_F(InstrumentTest, AFullErrorQueueEndsInOverflow) {
    const auto id = connect();
    read_board();
    for (int i = 0; i < 20; ++i) {
        say(id, "FOO\n");
    }
    EXPECT_EQ(ask(id, "SYST:ERR:COUN?"), std::to_string(remote::kErrorQueueSize) + "\n");
    std::string last;
    for (std::size_t i = 0; i < remote::kErrorQueueSize; ++i) {
        last = ask(id, "SYST:ERR?");
    }
    EXPECT_EQ(last.substr(0, 5), "-350,");
    EXPECT_EQ(ask(id, "*CLS;SYST:ERR?"), "0,\"No error\"\n");
}

}  // namespace
