// The scan over the real poll cycle and an in-memory board: what goes out, at
// which ticks, and that every way of ending puts the board back.
#include "engine/resonance_scan.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>

#include "tests/fakes/fake_link.h"

using namespace openframe;

namespace {

using engine::Action;
using engine::ResonanceScan;
using engine::ScanPlan;
using engine::Setting;
using End = ResonanceScan::End;

// A board that keeps what it is sent: set frames change its settings, Start
// and Stop its status, and its measurements peak at one frequency index.
struct ScanBoard {
    std::map<char, int> values{{'f', 150}, {'p', 60}, {'w', 50}, {'m', 40},
                               {'s', 7},   {'d', 3},  {'r', 10}, {'t', 42}};
    char status = '0';
    int resonance = 150;
    bool measures = true;

    std::string operator()(const std::string& frame) {
        if (frame[0] == '#') {
            values[frame[3]] = std::atoi(frame.substr(4, 3).c_str());
            return {};
        }
        if (frame == engine::action_frame(Action::Start)) {
            status = '1';
        } else if (frame == engine::action_frame(Action::Stop)) {
            status = '0';
        } else if (frame == engine::version_query_frame()) {
            return "#02SR1.2\r";
        } else if (frame[0] == '%') {
            return query(frame[3]);
        }
        return {};
    }

    std::string query(char letter) const {
        char text[32];
        if (letter == 'b') {
            return std::string("#02b00") + status + "\r";
        }
        if (letter == '?') {
            if (!measures) {
                return {};
            }
            const int off = values.at('f') - resonance;
            const int phase = std::clamp(500 + 15 * off, 0, 999);
            const int current = status == '1' ? std::max(5, 200 - 20 * std::abs(off)) : 0;
            std::snprintf(text, sizeof text, "#02?%03d%03d%03d%03d\r", phase, current, 30,
                          current / 2);
            return text;
        }
        std::snprintf(text, sizeof text, "#02%c%03d\r", letter, values.at(letter));
        return text;
    }
};

class ResonanceScanTest : public ::testing::Test {
  protected:
    void SetUp() override {
        link.board = [this](const std::string& frame) { return board(frame); };
    }

    // The first pass and one monitoring loop, as when the operator opens the
    // scan on a running panel.
    void open_panel() {
        while (tick_no <= engine::PollCycle::kLastStep) {
            tick();
        }
    }
    void start(ScanPlan plan) {
        scan = std::make_unique<ResonanceScan>(cycle, plan);
        mark = link.sent.size();
    }
    void tick() {
        link.begin_tick(tick_no);
        ++tick_no;
        cycle.tick();
        if (scan) {
            scan->step();
        }
    }
    // Until the scan is done or a number of ticks passed.
    void run(int ticks = 10000) {
        for (int i = 0; i < ticks && !scan->done(); ++i) {
            tick();
        }
    }
    // A new connection's first pass, the write slot and the loop after it.
    void reconnect() {
        link.is_connected = true;
        for (int i = 0; i < 14 + 2 * engine::kLoopTicks; ++i) {
            tick();
        }
    }
    void run_until_sent(const std::string& frame) {
        for (int i = 0; i < 1000 && !sent(frame); ++i) {
            tick();
        }
        ASSERT_TRUE(sent(frame)) << engine::escape(frame);
    }
    bool sent(const std::string& frame) const {
        return std::any_of(link.sent.begin() + static_cast<long>(mark), link.sent.end(),
                           [&](const auto& f) { return f.frame == frame; });
    }
    // Set and action frames since the scan started, escaped, with their ticks.
    std::vector<fakes::SentFrame> commands() const {
        std::vector<fakes::SentFrame> out;
        for (std::size_t i = mark; i < link.sent.size(); ++i) {
            if (link.sent[i].frame[0] != '%') {
                out.push_back({link.sent[i].tick, engine::escape(link.sent[i].frame)});
            }
        }
        return out;
    }
    void expect_board_as_before() const {
        EXPECT_EQ(board.values.at('f'), 150);
        EXPECT_EQ(board.values.at('p'), 60);
        EXPECT_EQ(board.values.at('r'), 10);
        EXPECT_FALSE(sent(engine::action_frame(Action::Write)));
    }

    fakes::FakeLink link;
    ScanBoard board;
    engine::PollCycle cycle{link};
    std::unique_ptr<ResonanceScan> scan;
    std::size_t mark = 0;
    int tick_no = 0;
};

TEST_F(ResonanceScanTest, StepsThroughThePlanAndPutsEverythingBack) {
    open_panel();
    start({.from = 146, .to = 154, .step = 2, .power = 20});
    run();
    ASSERT_TRUE(scan->done());
    EXPECT_EQ(scan->end(), End::Finished);
    EXPECT_TRUE(scan->restored());

    const auto c = commands();
    ASSERT_EQ(c.size(), 12u);
    // Power to the cap and tracking off at one write slot, Start right after
    // it, then one frequency per two loops, then Stop and the old settings.
    EXPECT_EQ(c[0].frame, "#04p020\\r");
    EXPECT_EQ(c[1].frame, "#04r000\\r");
    EXPECT_EQ(c[2].frame, "@04start\\r");
    EXPECT_EQ(c[0].tick, c[2].tick);
    const char* frequencies[] = {"#04f146\\r", "#04f148\\r", "#04f150\\r", "#04f152\\r",
                                 "#04f154\\r"};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(c[3 + i].frame, frequencies[i]);
        EXPECT_EQ(c[3 + i].tick - c[2 + i].tick,
                  i == 0 ? engine::kLoopTicks : engine::kScanTicksPerIndex);
    }
    EXPECT_EQ(c[8].frame, "@04stop\\r");
    EXPECT_EQ(c[9].frame, "#04f150\\r");
    EXPECT_EQ(c[10].frame, "#04p060\\r");
    EXPECT_EQ(c[11].frame, "#04r010\\r");
    EXPECT_EQ(board.status, '0');
    expect_board_as_before();

    // Each index measured at its own frequency, in order.
    ASSERT_EQ(scan->points().size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(scan->points()[i].index, 146 + 2 * static_cast<int>(i));
        EXPECT_EQ(scan->points()[i].measurements.phase, 500 + 15 * (2 * static_cast<int>(i) - 4));
    }
    EXPECT_EQ(scan->summary().suggested_index, 150);
    EXPECT_EQ(scan->ticks_left(), 0);
    EXPECT_EQ(engine::restore_text(*scan),
              "Restored frequency 25.955 kHz, power 60 %, tracking range 10, output off.");
}

TEST_F(ResonanceScanTest, ABoardAlreadyOnIsNeitherStartedNorStopped) {
    board.status = '1';
    board.values['p'] = 20;  // already at the cap: no power frame either
    open_panel();
    start({.from = 150, .to = 152, .power = 20});
    run();
    EXPECT_EQ(scan->end(), End::Finished);
    EXPECT_TRUE(scan->restored());
    EXPECT_FALSE(sent(engine::action_frame(Action::Start)));
    EXPECT_FALSE(sent(engine::action_frame(Action::Stop)));
    EXPECT_FALSE(sent("#04p020\r"));
    EXPECT_EQ(board.status, '1');
    ASSERT_EQ(scan->points().size(), 3u);
    // The frequency the board stands on is measured without a frame for it.
    const auto c = commands();
    ASSERT_GE(c.size(), 2u);
    EXPECT_EQ(c[0].frame, "#04r000\\r");
    EXPECT_EQ(c[1].frame, "#04f151\\r");
    EXPECT_EQ(scan->points()[0].measurements.phase, 500);
}

TEST_F(ResonanceScanTest, RefusesABoardInAnErrorStatusWithoutSendingAnything) {
    board.status = '3';
    open_panel();
    start({.from = 140, .to = 160});
    run();
    EXPECT_EQ(scan->end(), End::Status);
    EXPECT_TRUE(scan->restored());
    EXPECT_TRUE(commands().empty());
    EXPECT_EQ(engine::end_text(*scan),
              "Resonance scan aborted: the board reported Status - Overvoltage");
}

// Each way a running scan can be stopped, three indices in: the output the
// scan started is stopped and the settings go back.
struct Trouble {
    const char* name;
    std::function<void(ResonanceScan&, ScanBoard&)> cause;
    End end;
};

class EveryAbort : public ResonanceScanTest, public ::testing::WithParamInterface<Trouble> {};

TEST_P(EveryAbort, Restores) {
    open_panel();
    start({.from = 140, .to = 160});
    run_until_sent("#04f143\r");
    GetParam().cause(*scan, board);
    run(4 * engine::kLoopTicks);
    ASSERT_TRUE(scan->done());
    EXPECT_EQ(scan->end(), GetParam().end);
    EXPECT_TRUE(scan->restored());
    EXPECT_TRUE(sent(engine::action_frame(Action::Stop)));
    EXPECT_EQ(board.status, '0');
    expect_board_as_before();
    EXPECT_LE(scan->points().size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(
    ResonanceScan, EveryAbort,
    ::testing::Values(
        Trouble{"OperatorCancels", [](auto& scan, auto&) { scan.cancel(); }, End::Cancelled},
        Trouble{"Abandoned", [](auto& scan, auto&) { scan.abandon(); }, End::Abandoned},
        Trouble{"Overcurrent", [](auto&, auto& board) { board.status = '4'; }, End::Status},
        Trouble{"SwitchedOff", [](auto&, auto& board) { board.status = '0'; }, End::Status},
        Trouble{"MeasurementsMissing", [](auto&, auto& board) { board.measures = false; },
                End::NoReply}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(ResonanceScanTest, CancelStopsTheOutputAtOnce) {
    open_panel();
    start({.from = 140, .to = 160});
    run_until_sent("#04f142\r");
    const std::size_t before = link.sent.size();
    scan->cancel();
    ASSERT_EQ(link.sent.size(), before + 1);
    EXPECT_EQ(link.sent.back().frame, engine::action_frame(Action::Stop));
    EXPECT_EQ(scan->phase(), ResonanceScan::Phase::Restoring);
    EXPECT_EQ(engine::end_text(*scan), "Resonance scan cancelled");
}

TEST_F(ResonanceScanTest, OneMissingMeasurementIsWaitedOut) {
    open_panel();
    start({.from = 149, .to = 151});
    run_until_sent("#04f150\r");
    board.measures = false;
    for (int i = 0; i < engine::kLoopTicks; ++i) {
        tick();
    }
    board.measures = true;
    run();
    EXPECT_EQ(scan->end(), End::Finished);
    EXPECT_EQ(scan->points().size(), 3u);
}

TEST_F(ResonanceScanTest, AReadFailureStopsTheOutputAndRestoresOnceConnectedAgain) {
    open_panel();
    start({.from = 140, .to = 160});
    run_until_sent("#04f142\r");
    link.read_error = "ReadFile failed";
    for (int i = 0; i < 3 && scan->end() == End::None; ++i) {
        tick();  // the failing read: the scan stops the output at once
    }
    EXPECT_EQ(scan->end(), End::ReadFailed);
    EXPECT_TRUE(sent(engine::action_frame(Action::Stop)));
    // The panel gives the port up after a read failure.
    cycle.drop_link();
    tick();
    ASSERT_TRUE(scan->done());
    EXPECT_FALSE(scan->restored());
    // The Stop went out on a failing line: nobody knows that it arrived.
    EXPECT_TRUE(scan->output_left_on());
    EXPECT_EQ(engine::end_text(*scan), "Resonance scan aborted: read failed: ReadFile failed");
    EXPECT_TRUE(scan->restore_owed());
    EXPECT_NE(engine::restore_text(*scan).find("once the port is open again"), std::string::npos);

    // Connected again: the new first pass reads the board as the scan left
    // it, and only then do the old settings go out, at the next write slot.
    link.read_error.reset();
    const std::size_t reconnected = link.sent.size();
    reconnect();
    EXPECT_EQ(link.sent[reconnected].frame, engine::version_query_frame());
    expect_board_as_before();
    EXPECT_TRUE(scan->done());
    EXPECT_FALSE(scan->restore_owed());
    EXPECT_TRUE(scan->restored());
}

TEST_F(ResonanceScanTest, APortClosedUnderTheScanLeavesTheStopOwed) {
    open_panel();
    start({.from = 140, .to = 160});
    run_until_sent("#04f142\r");
    cycle.drop_link();
    tick();
    ASSERT_TRUE(scan->done());
    EXPECT_EQ(scan->end(), End::Disconnected);
    EXPECT_TRUE(scan->output_left_on());
    EXPECT_EQ(engine::restore_text(*scan),
              "Not restored yet: frequency 25.955 kHz, power 60 %, tracking range 10 go back once "
              "the port is open again and the board's settings have been read, and the output is "
              "stopped. The output may still be ON at up to 20 % power, tracking range 0, "
              "frequency 25.306 kHz; press Stop on the board if it is within reach.");
    EXPECT_EQ(engine::restore_text(*scan, engine::Reconnects::No),
              "Not restored: frequency 25.955 kHz, power 60 %, tracking range 10 did not reach "
              "the board. The output may still be ON at up to 20 % power, tracking range 0, "
              "frequency 25.306 kHz: press Stop, or stop it on the board.");

    // The board is back: its output is stopped and the settings go back after
    // the first pass has read it.
    reconnect();
    EXPECT_EQ(board.status, '0');
    expect_board_as_before();
    EXPECT_FALSE(scan->output_left_on());
}

TEST_F(ResonanceScanTest, AWriteFailureOwesTheRestoreToTheNextConnection) {
    open_panel();
    start({.from = 140, .to = 160});
    run_until_sent("#04f142\r");
    link.write_error = "WriteFile failed";
    run(4 * engine::kLoopTicks);
    ASSERT_TRUE(scan->done());
    EXPECT_EQ(scan->end(), End::WriteFailed);
    EXPECT_FALSE(scan->restored());
    EXPECT_TRUE(scan->restore_owed());
    EXPECT_TRUE(scan->may_be_driving());
    EXPECT_NE(engine::restore_text(*scan).find("The output may still be ON at up to 20 % power"),
              std::string::npos);

    link.write_error.reset();
    cycle.drop_link();
    reconnect();
    EXPECT_TRUE(scan->restored());
    EXPECT_EQ(board.status, '0');
    expect_board_as_before();
}

// Frames written into a line that is already gone are not a restore: the
// scan says "Restored" only once the board has answered after them.
TEST_F(ResonanceScanTest, RestoredOnlyOnceTheBoardAnsweredAfterTheFrames) {
    open_panel();
    start({.from = 140, .to = 142});
    run_until_sent("#04f141\r");
    scan->cancel();
    const auto silent = link.board;
    link.board = [](const std::string&) { return std::string(); };
    run(engine::kLoopTicks);
    EXPECT_TRUE(sent("#04f150\r")) << "the settings went out";
    EXPECT_FALSE(scan->restored());
    EXPECT_EQ(scan->phase(), ResonanceScan::Phase::Restoring);
    cycle.drop_link();
    tick();
    EXPECT_FALSE(scan->restored());
    EXPECT_TRUE(scan->restore_owed());
    EXPECT_EQ(engine::restore_text(*scan).rfind("Not restored yet", 0), 0u);
    link.board = silent;
}

// A scan over and done with is not touched by a later loss of the line.
TEST_F(ResonanceScanTest, ALineLostAfterTheRestoreLeavesItRestored) {
    open_panel();
    start({.from = 150, .to = 150});
    run();
    ASSERT_TRUE(scan->restored());
    cycle.drop_link();
    tick();
    EXPECT_TRUE(scan->restored());
    EXPECT_FALSE(scan->restore_owed());
}

TEST_F(ResonanceScanTest, TimeLeftCountsDownByTwoLoopsPerIndex) {
    open_panel();
    start({.from = 140, .to = 149});
    EXPECT_EQ(scan->ticks_left(), engine::scan_ticks(scan->plan()));
    EXPECT_EQ(scan->ticks_left(), 11 * engine::kScanTicksPerIndex + 2 * engine::kLoopTicks);
    run_until_sent("#04f142\r");
    EXPECT_EQ(scan->ticks_left(), 8 * engine::kScanTicksPerIndex + 2 * engine::kLoopTicks);
}

TEST_F(ResonanceScanTest, ABadPlanIsRefusedBeforeAnythingIsSent) {
    open_panel();
    EXPECT_THROW(ResonanceScan(cycle, ScanPlan{.from = 10, .to = 5}), engine::ScanPlanError);
    EXPECT_THROW(ResonanceScan(cycle, ScanPlan{.from = 0, .to = 5, .power = 80}),
                 engine::ScanPlanError);
}

}  // namespace
