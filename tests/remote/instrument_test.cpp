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
        {"FOO?;SYST:ERR?", ";-113,\"Undefined header;FOO?: no such command\"\n"},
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
        {"POW", -109},        {"POW 5,6", -108},        {"POW ABC", -224},   {"OUTP MAYBE", -224},
        {"POW 5 Hz", -131},   {"FREQ 28000 PCT", -131}, {"FOO 3", -113},     {"MEAS:CURR", -113},
        {"*IDN", -113},       {"SOUR:OUTP ON", -113},   {"POW: 5", -102},    {"\x01\xff\x7f", -102},
        {"*IDN? 3", -108},    {"*RST 1", -108},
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

TEST_F(InstrumentTest, ASilentBoardFailsTheQueryInTimeWithAnEmptyAnswer) {
    const auto id = connect();
    read_board();
    link.board = nullptr;
    say(id, "MEAS:CURR?\n");
    tick(static_cast<int>(remote::kQueryTimeout / std::chrono::milliseconds(50)) + 1);
    EXPECT_EQ(answers["127.0.0.1:5000"], "\n");
    EXPECT_EQ(ask(id, "SYST:ERR?"),
              "-300,\"Device-specific error;the board on /dev/ttyUSB0 did not answer within "
              "3 s\"\n");
}

TEST_F(InstrumentTest, ALostLineFailsWhatWaitsAndWhatComesUntilItIsBack) {
    const auto id = connect();
    read_board();
    say(id, "MEAS:CURR?\n");
    tick();
    link.is_connected = false;
    tick();
    EXPECT_EQ(answers["127.0.0.1:5000"], "\n");
    EXPECT_EQ(ask(id, "POW 50;SYST:ERR?;SYST:ERR?"),
              "-300,\"Device-specific error;the line to the board on /dev/ttyUSB0 was "
              "lost\";-300,\"Device-specific error;no line to the board: port /dev/ttyUSB0 is "
              "not open\"\n");
    link.is_connected = true;
    EXPECT_EQ(ask(id, "POW 50;*OPC?;POW?"), "1;50\n");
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

TEST_F(InstrumentTest, ALineTooLongIsDroppedWholeAndTheNextOneRuns) {
    const auto id = connect();
    read_board();
    const std::string long_line = "POW 70;" + std::string(remote::kMaxLineBytes, ' ');
    // In pieces, as a socket hands them over.
    for (std::size_t i = 0; i < long_line.size(); i += 1000) {
        say(id, long_line.substr(i, 1000));
    }
    say(id, "\r\n*IDN?\r\n");
    tick();
    EXPECT_EQ(answers["127.0.0.1:5000"], "OpenFrame,Generator board,0,SR1.2\n");
    EXPECT_EQ(ask(id, "SYST:ERR?").substr(0, 5), "-363,");
    tick(14);
    EXPECT_TRUE(set_frames().empty());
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
