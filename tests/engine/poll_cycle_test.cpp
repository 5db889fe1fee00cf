/*
 * Drives the polling cycle against a fake link, board and panel, and checks which frames go out on
 * which tick and what the panel then shows. A tick runs one step. Steps 0 to 13 form the first
 * pass, which asks for the version and settings and hands the answers over at step 10; steps 14 to
 * 20 then repeat as a loop of one write slot and three readouts. With the link open throughout,
 * write slots fall on ticks 14, 21 and 28, and loop readings on 20, 27 and 34. Tests pick their
 * run_until() targets from that timetable.
 */
#include "engine/poll_cycle.h"

#include "engine/answer_watch.h"

#include <gtest/gtest.h>

#include "tests/fakes/fake_link.h"
#include "tests/fakes/fake_panel.h"

using namespace openframe;

namespace {

using engine::Event;
using engine::Field;
using engine::Meter;
using engine::Reading;
using engine::Setting;
using fakes::SentFrame;

// Holds one complete rig per test, so ticks, sent frames and board values start afresh each time.
// Test bodies read `tick_no` as the number of the next tick to run, not the last one that ran.
class PollCycleTest : public ::testing::Test {
  protected:
    // The panel subscribes before the first tick, so it hears the first Connected event. The link
    // answers through a replaceable callback that forwards to `board`: a test can edit `board` to
    // change an answer, or swap the callback to silence or garble the line.
    void SetUp() override {
        cycle.subscribe(panel);
        link.board = [this](const std::string& frame) { return board(frame); };
    }

    // Runs one tick; while connected from the start, tick n performs step n
    // of the first pass.
    void tick() {
        // The link gets the tick number before the cycle runs, so that frames sent during this
        // tick are stamped with it. The expected {tick, frame} pairs depend on that order.
        link.begin_tick(tick_no);
        ++tick_no;
        cycle.tick();
    }
    // Inclusive: afterwards `tick_no` is last_tick + 1. From there run_until(tick_no + 6) runs
    // exactly seven ticks, one whole monitoring loop. A target that has already passed runs
    // nothing.
    void run_until(int last_tick) {
        while (tick_no <= last_tick) {
            tick();
        }
    }
    // Picks out the frames that write a setting, which start with '#', and leaves out queries
    // ('%') and actions ('@'). Escaping turns the closing CR into a visible \r, which is why
    // expected strings built from this list carry a doubled backslash.
    std::vector<std::string> set_frames() const {
        std::vector<std::string> out;
        for (const auto& f : link.sent) {
            if (f.frame[0] == '#') {
                out.push_back(engine::escape(f.frame));
            }
        }
        return out;
    }

    // Declaration order matters: `cycle` is built from `link`, so `link` has to come first.
    // Destruction runs backwards, so `cycle` goes while the link and the subscribed panel still
    // exist.
    fakes::FakeLink link;
    fakes::FakePanel panel;
    fakes::FakeBoard board;
    engine::PollCycle cycle{link};
    int tick_no = 0;
};

// No tick runs here. What is checked is the state left by subscribing alone: sliders at their
// start values, placeholder texts, and the port shown as busy.
TEST_F(PollCycleTest, OpensWaitingWithTheBarsColoured) {
    for (const Setting s : engine::kAllSettings) {
        EXPECT_EQ(panel.box(s), "waiting.......");
        EXPECT_EQ(panel.slider(s), engine::info(s).start_value);
    }
    EXPECT_EQ(engine::info(Meter::Potentiometer).colour, engine::kRed);
    EXPECT_EQ(engine::info(Meter::Phase).colour, (engine::Rgb{255, 128, 128}));
    EXPECT_EQ(engine::info(Meter::AcCurrent).colour, (engine::Rgb{0, 128, 0}));
    EXPECT_EQ(engine::info(Meter::Tracking).colour, (engine::Rgb{0, 0, 0}));
    EXPECT_FALSE(engine::info(Meter::Current).colour.has_value());  // the system's colour
    EXPECT_EQ(panel.meter(Meter::Phase).text, "Ephase");
    EXPECT_EQ(panel.view.version, "Esr");
    EXPECT_EQ(panel.view.status, "Status - unknown");
    EXPECT_TRUE(panel.view.port_busy_shown);
    EXPECT_EQ(cycle.poll_step(), 0);
}

// Follows one unbroken connection through ticks 0 to 20. A setting is asked for at one step and
// its reply read at the next, so the last query, r at tick 9, is read at tick 10, just in time for
// the hand-over.
TEST_F(PollCycleTest, FirstPassTickByTick) {
    run_until(2);
    EXPECT_EQ(link.sent, (std::vector<SentFrame>{{0, "%@04SR\r"}}));
    EXPECT_FALSE(panel.view.port_busy_shown);
    EXPECT_TRUE(panel.view.actions_enabled);
    ASSERT_EQ(panel.events_of(Event::Kind::Connected).size(), 1u);

    run_until(9);
    // Nothing is learnt or handed over before step 10.
    EXPECT_EQ(cycle.board().value(Setting::Freq), 255);
    // 255 is the slider's start value, not an answer. known() is what tells the two apart until
    // the board has been heard.
    EXPECT_FALSE(cycle.board().known(Setting::Freq));
    EXPECT_TRUE(panel.readings.empty());
    EXPECT_EQ(panel.slider(Setting::Freq), 255);
    EXPECT_EQ(panel.box(Setting::Freq), "waiting.......");

    tick();  // 10: every answered setting goes onto its slider and box
    ASSERT_EQ(panel.readings.size(), 1u);
    const Reading& first = panel.readings[0];
    EXPECT_EQ(first.pass, Reading::Pass::First);
    EXPECT_TRUE(first.has(Field::Version));
    EXPECT_EQ(first.version, "SR1.2");
    EXPECT_EQ(panel.view.version, "SR1.2");
    EXPECT_EQ(cycle.board().version(), "SR1.2");
    EXPECT_TRUE(cycle.board().all_known());
    // A slider that has to move to the board's value is marked pending, so the value is written
    // back at the next write slot. Power starts at 100 and the board says 60: the slider moves,
    // the mark is set, and "#04p060" goes out at tick 14. FastSweep starts at 7 and reads 7, so it
    // gets no mark and no frame.
    const struct {
        Setting s;
        int position;
        const char* text;
        bool pending;
    } expected[] = {
        {Setting::Freq, 128, "24.297 kHz", true}, {Setting::Power, 60, "60 %", true},
        {Setting::PwmPeriod, 50, "500 ms", true}, {Setting::PwmRatio, 40, "40 %", true},
        {Setting::FastSweep, 7, "7 ", false},  // already at 7: not moved, not marked
        {Setting::Sweep, 3, "3 ", true},          {Setting::TrackRange, 10, "10 ", true},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(engine::info(e.s).letter);
        EXPECT_TRUE(first.has(e.s));
        EXPECT_TRUE(panel.view.sliders_enabled[engine::index_of(e.s)]);
        EXPECT_EQ(first.settings[engine::index_of(e.s)], e.position);
        EXPECT_EQ(panel.slider(e.s), e.position);
        EXPECT_TRUE(cycle.board().known(e.s));
        EXPECT_EQ(panel.box(e.s), e.text);
        EXPECT_EQ(cycle.board().pending(e.s), e.pending);
    }

    // Comparing the whole stretch also proves the silent ticks: 10 to 13, 16, 17 and 20 send
    // nothing. Queries go out in the order f, s, w, m, p, d, r, but the write slot follows store
    // order: f, p, w, m, d, r.
    run_until(20);
    EXPECT_EQ(link.sent_between(3, 20), (std::vector<SentFrame>{
                                            {3, "%04f\r"},
                                            {4, "%04s\r"},
                                            {5, "%04w\r"},
                                            {6, "%04m\r"},
                                            {7, "%04p\r"},
                                            {8, "%04d\r"},
                                            {9, "%04r\r"},
                                            {14, "#04f128\r"},
                                            {14, "#04p060\r"},
                                            {14, "#04w050\r"},
                                            {14, "#04m040\r"},
                                            {14, "#04d003\r"},
                                            {14, "#04r010\r"},
                                            {15, "%04t\r"},
                                            {18, "%04?\r"},
                                            {19, "%04b\r"},
                                        }));
    // Six events for seven settings, as FastSweep had nothing to write. Power is at index 1
    // because it follows Freq in store order, although its query came fifth.
    const auto written = panel.events_of(Event::Kind::SettingWritten);
    ASSERT_EQ(written.size(), 6u);
    EXPECT_EQ(written[1].setting, Setting::Power);
    EXPECT_EQ(written[1].value, 60);
    EXPECT_EQ(written[1].frame, "#04p060\r");

    ASSERT_EQ(panel.readings.size(), 2u);
    const Reading& loop = panel.readings[1];
    EXPECT_EQ(loop.pass, Reading::Pass::Loop);
    EXPECT_EQ(loop.potentiometer, 42);
    EXPECT_EQ(loop.measurements.phase, 123);
    EXPECT_EQ(loop.measurements.form, engine::MeasureForm::Long);
    EXPECT_EQ(loop.status, '1');
    EXPECT_EQ(panel.meter(Meter::Potentiometer).text, "42");
    EXPECT_EQ(panel.meter(Meter::Phase).text, "123");
    EXPECT_EQ(panel.view.status, "Status - ON");
    EXPECT_EQ(panel.view.status_fill, (engine::Rgb{0, 128, 0}));
    // After step 20 the cycle goes back to the write slot at 14, not to 0; the settings are not
    // read again within a connection unless read_again() asks for it.
    EXPECT_EQ(cycle.poll_step(), 14);
}

// Covers the three loops at ticks 21 to 27, 28 to 34 and 35 to 41. Nothing is pending by then, so
// the write slot that opens each loop sends nothing.
TEST_F(PollCycleTest, MonitoringLoopRepeatsEverySevenTicksWithOneReadingEach) {
    run_until(20);
    const std::size_t before = link.sent.size();
    run_until(41);
    std::vector<SentFrame> expected;
    for (int base : {21, 28, 35}) {
        expected.push_back({base + 1, "%04t\r"});
        expected.push_back({base + 4, "%04?\r"});
        expected.push_back({base + 5, "%04b\r"});
    }
    EXPECT_EQ(
        std::vector<SentFrame>(link.sent.begin() + static_cast<long>(before), link.sent.end()),
        expected);
    // Readings arrive at ticks 10, 20, 27, 34 and 41. A loop reading recognises three fields:
    // potentiometer, measurements and status.
    ASSERT_EQ(panel.readings.size(), 5u);  // the first pass, then one per loop
    for (std::size_t i = 1; i < panel.readings.size(); ++i) {
        EXPECT_EQ(panel.readings[i].pass, Reading::Pass::Loop);
        EXPECT_EQ(panel.readings[i].recognised.count(), 3u);
    }
}

// Ticks on a closed link neither read, send nor advance the step. A connection that opens later
// starts at step 0, whatever step the old one had reached.
TEST_F(PollCycleTest, IdleWhileNotConnectedAndEveryConnectionBeginsAFirstPass) {
    link.is_connected = false;
    run_until(4);
    EXPECT_TRUE(link.sent.empty());
    EXPECT_EQ(link.reads, 0);
    EXPECT_TRUE(panel.view.port_busy_shown);
    EXPECT_EQ(cycle.poll_step(), 0);

    link.is_connected = true;
    // Ticks 5 to 9 run steps 0 to 4, which leaves step 5 next. It stays at 5 through the closed
    // ticks 10 to 20 and is dropped in favour of step 0 when the link opens at 21.
    run_until(9);  // steps 0..4
    link.is_connected = false;
    run_until(20);
    EXPECT_EQ(cycle.poll_step(), 5);
    EXPECT_TRUE(panel.view.port_busy_shown);
    link.is_connected = true;
    tick();
    EXPECT_EQ(link.sent.back(), (SentFrame{21, "%@04SR\r"}));
    EXPECT_EQ(panel.events_of(Event::Kind::Connected).size(), 2u);
    // One event for two closed spells: the link that was closed from the start had no connection
    // to lose.
    EXPECT_EQ(panel.events_of(Event::Kind::Disconnected).size(), 1u);
}

// The board may have been power-cycled while the line was down: a move made
// against the old line is not written, and the new first pass reads first.
TEST_F(PollCycleTest, NewConnectionDropsUnwrittenMovesAndReadsBeforeWriting) {
    run_until(16);
    cycle.move_setting(Setting::Power, 90);
    ASSERT_TRUE(cycle.board().pending(Setting::Power));
    cycle.drop_link();
    board.values['p'] = 20;
    // The slider still stands at 40 from the old line. With no answer on the new one there is
    // nothing to write back, so no m frame may show up at the write slot.
    board.values.erase('m');  // not answered on the new line
    link.is_connected = true;
    const int pass = tick_no;
    run_until(pass + 14);
    EXPECT_EQ(link.sent_between(pass, pass).front().frame, "%@04SR\r");
    // Just one frame: the other answers equal what the sliders already show, so they set no mark.
    // Power goes from 90 to the board's 20 and is written as 20.
    EXPECT_EQ(link.sent_between(pass + 14, pass + 14),
              (std::vector<SentFrame>{{pass + 14, "#04p020\r"}}))
        << "the board's own value, never the move made on the old line";
    EXPECT_EQ(panel.slider(Setting::Power), 20);
}
// Several moves of one setting by the same actor collapse into its latest value, and the order in
// which different settings were moved is not kept.
TEST_F(PollCycleTest, WriteSlotSendsOneFramePerSettingInStoreOrder) {
    run_until(21);  // the write slot at 21 finds nothing pending
    cycle.move_setting(Setting::TrackRange, 5);
    cycle.move_setting(Setting::Power, 70);
    cycle.move_setting(Setting::Power, 75);
    cycle.move_setting(Setting::Freq, 10);
    cycle.move_setting(Setting::PwmPeriod, 50);  // where it stands: nothing
    EXPECT_EQ(panel.box(Setting::Power), "75 %");
    EXPECT_EQ(panel.box(Setting::Freq), "19.281 kHz");
    // Four, because both Power moves count even though they end in one frame, while the PwmPeriod
    // move to its current 50 changes nothing and is not told.
    EXPECT_EQ(panel.events_of(Event::Kind::SettingChanged).size(), 4u);
    EXPECT_TRUE(cycle.board().pending(Setting::Power));
    // The next write slot after 21 is tick 28. Frames come out as f, p, r although TrackRange was
    // moved first, and Power carries 75, not 70.
    run_until(35);
    EXPECT_EQ(link.sent_between(22, 35), (std::vector<SentFrame>{{22, "%04t\r"},
                                                                 {25, "%04?\r"},
                                                                 {26, "%04b\r"},
                                                                 {28, "#04f010\r"},
                                                                 {28, "#04p075\r"},
                                                                 {28, "#04r005\r"},
                                                                 {29, "%04t\r"},
                                                                 {32, "%04?\r"},
                                                                 {33, "%04b\r"}}));
    EXPECT_FALSE(cycle.board().pending(Setting::Power));
}

// Both ends of a range: PwmPeriod 0 is raised to 1, shown as "10 ms", and Sweep 9 is lowered to 7.
// The clamped number is what gets stored, so the store and the slider agree.
TEST_F(PollCycleTest, MovesAreClampedIntoTheSlidersRange) {
    cycle.move_setting(Setting::PwmPeriod, 0);
    cycle.move_setting(Setting::Sweep, 9);
    EXPECT_EQ(cycle.board().value(Setting::PwmPeriod), 1);
    EXPECT_EQ(panel.box(Setting::PwmPeriod), "10 ms");
    EXPECT_EQ(cycle.board().value(Setting::Sweep), 7);
    EXPECT_EQ(panel.slider(Setting::Sweep), 7);
}

TEST_F(PollCycleTest, ReadRestartsTheFirstPassAndKeepsPendingMarks) {
    // The write-back at tick 14 has cleared the marks by now, so whatever is pending later comes
    // from the moves below.
    run_until(16);
    cycle.move_setting(Setting::Power, 61);
    cycle.move_setting(Setting::Power, 60);     // what the board holds: not moved at step 10
    cycle.move_setting(Setting::PwmRatio, 90);  // the board's 40 replaces it
    cycle.read_again();
    EXPECT_EQ(cycle.poll_step(), 0);
    EXPECT_EQ(panel.box(Setting::Power), "waiting.......");
    EXPECT_EQ(panel.events.back().kind, Event::Kind::ReadStarted);
    // Power is back at 60, the board's own value, yet stays marked: the mark records that a move
    // was made, not that the values differ.
    EXPECT_TRUE(cycle.board().pending(Setting::Power));

    const int pass = tick_no;
    tick();
    EXPECT_EQ(link.sent.back(), (SentFrame{pass, "%@04SR\r"}));
    run_until(pass + 14);
    // Both marks lead to a frame. Power reads 60 and its slider does not move, but the earlier
    // mark survives the restart. PwmRatio is pulled from 90 to the board's 40, so 40 is what goes
    // out.
    EXPECT_EQ(link.sent_between(pass + 14, pass + 14),
              (std::vector<SentFrame>{{pass + 14, "#04p060\r"}, {pass + 14, "#04m040\r"}}));
}

// A step reads before it sends. When the read fails the step ends there, so its query is not sent
// and the same step is tried again on the next tick.
TEST_F(PollCycleTest, FailedReadHoldsTheStepAndIsToldEachTime) {
    run_until(3);
    link.read_error = "ReadFile function failed (win error code: 5)";
    // Three ticks, three failure events, and step 4 all along: unlike a failed write, a failed
    // read is reported on each attempt.
    for (int i = 0; i < 3; ++i) {
        tick();
        EXPECT_EQ(cycle.poll_step(), 4);
    }
    const auto failures = panel.events_of(Event::Kind::ReadFailed);
    ASSERT_EQ(failures.size(), 3u);
    EXPECT_EQ(failures[0].error, "ReadFile function failed (win error code: 5)");
    EXPECT_EQ(link.sent.back(), (SentFrame{3, "%04f\r"}));  // nothing sent while it fails

    link.read_error.reset();
    // The held step now completes: it reads the waiting f reply, sends the s query and moves on to
    // 5.
    tick();
    EXPECT_EQ(cycle.poll_step(), 5);
    EXPECT_EQ(link.sent.back().frame, "%04s\r");
}

// drop_link() tells the panel straight away, without waiting for a tick to notice the closed link.
TEST_F(PollCycleTest, DroppedLinkIsToldAtOnceAndConnectResumes) {
    run_until(10);  // the settings are on their sliders
    cycle.drop_link();
    EXPECT_FALSE(link.is_connected);
    EXPECT_TRUE(panel.view.port_busy_shown);
    EXPECT_FALSE(panel.view.actions_enabled);
    for (const bool enabled : panel.view.sliders_enabled) {
        EXPECT_FALSE(enabled);  // until the board's values are read again
    }
    EXPECT_EQ(panel.events_of(Event::Kind::Disconnected).size(), 1u);
    EXPECT_TRUE(panel.view.readouts_stale) << "the last readouts greyed out with the port";
    // Ticks on the closed link neither move the step on from 11 nor report the same loss a second
    // time.
    run_until(13);
    EXPECT_EQ(cycle.poll_step(), 11);
    EXPECT_EQ(panel.events_of(Event::Kind::Disconnected).size(), 1u);

    // Open again: grey until the board's first answer in a loop.
    link.is_connected = true;
    // The new pass starts at tick 14, so tick 33 is its step 19 and tick 34 its step 20, where the
    // first loop reading is delivered. The settings reading at tick 24 does not bring the readouts
    // back.
    run_until(13 + 20);
    EXPECT_TRUE(panel.view.readouts_stale);
    run_until(13 + 21);
    EXPECT_FALSE(panel.view.readouts_stale);
}

// The first failed write is told once; nothing more goes out on that line,
// whoever sends, and a new connection writes again.
TEST_F(PollCycleTest, FailedWriteIsToldOnceAndEndsWritingOnThatLine) {
    // The next tick is the write slot, with the values just read and these two moves all waiting.
    // Freq comes first in store order, so its frame is the one that meets the error.
    run_until(13);
    cycle.move_setting(Setting::Power, 10);
    cycle.move_setting(Setting::PwmRatio, 20);
    link.write_error = "WriteFile function failed (win error code: 5)";
    // Carries on past tick 14 through the loop's three queries, and then sends an action. None of
    // these may add a second WriteFailed or claim to have been sent.
    run_until(20);
    cycle.send_action(engine::Action::Stop);
    const auto failures = panel.events_of(Event::Kind::WriteFailed);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].frame, "#04f128\r");
    EXPECT_EQ(failures[0].error, "WriteFile function failed (win error code: 5)");
    EXPECT_TRUE(cycle.write_failed());
    EXPECT_TRUE(panel.events_of(Event::Kind::SettingWritten).empty());
    EXPECT_TRUE(panel.events_of(Event::Kind::ActionSent).empty());

    // Clearing the error is not enough by itself; the failed state ends with the new connection,
    // whose first tick sends the version query.
    link.write_error.reset();
    cycle.drop_link();
    link.is_connected = true;
    tick();
    EXPECT_FALSE(cycle.write_failed());
    EXPECT_EQ(link.sent.back().frame, "%@04SR\r");
}

// Actions do not wait for a slot: all three are sent here before any tick has run. The origin text
// passes into the event for the panel, while the frame stays "@04wr".
TEST_F(PollCycleTest, ActionsGoOutAtOnceAndAreTold) {
    cycle.send_action(engine::Action::Start);
    cycle.send_action(engine::Action::Stop);
    cycle.send_action(engine::Action::Write, "alarm Current above 650");
    EXPECT_EQ(link.sent,
              (std::vector<SentFrame>{{0, "@04start\r"}, {0, "@04stop\r"}, {0, "@04wr\r"}}));
    const auto sent = panel.events_of(Event::Kind::ActionSent);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[2].action, engine::Action::Write);
    EXPECT_EQ(sent[2].frame, "@04wr\r");
    EXPECT_EQ(sent[2].origin, "alarm Current above 650");
}

// An action runs at the settings moved before it: Start and Write take the
// moves waiting for the write slot out ahead of them. Stop goes first, as
// nothing after it drives; and nothing is written before the board is read.
TEST_F(PollCycleTest, StartAndWriteGoOutBehindTheMovesBeforeThem) {
    run_until(12);  // the first pass is still under way
    cycle.move_setting(Setting::Power, 75);
    cycle.send_action(engine::Action::Start);
    // The board's values are already on the sliders by tick 12, but moves are held until the pass
    // reaches its write slot, so Start finds nothing it may flush.
    EXPECT_TRUE(set_frames().empty());
    run_until(21);  // the write slot at 14 wrote the pass's write-back
    // From here on the first pass is over and its write-back done, so the list below contains just
    // what the moves and actions cause.
    link.sent.clear();
    cycle.move_setting(Setting::Power, 70);
    cycle.move_setting(Setting::Freq, 10);
    cycle.send_action(engine::Action::Stop);
    cycle.send_action(engine::Action::Start);
    cycle.move_setting(Setting::PwmRatio, 20);
    cycle.send_action(engine::Action::Write);
    std::vector<std::string> frames;
    for (const auto& f : link.sent) {
        frames.push_back(engine::escape(f.frame));
    }
    // Stop leaves both moves waiting. Start flushes them in store order, f before p although Power
    // was moved first, and then goes out itself. The later PwmRatio move goes out ahead of Write,
    // without repeating the two already written.
    EXPECT_EQ(frames, (std::vector<std::string>{"@04stop\\r", "#04f010\\r", "#04p070\\r",
                                                "@04start\\r", "#04m020\\r", "@04wr\\r"}));
    EXPECT_EQ(cycle.board().on_board(Setting::Power), 70);
}

// Another actor's move replaces no move still waiting: that one goes out
// first. One actor's moves between two slots still make one frame.
TEST_F(PollCycleTest, EveryActorsMoveReachesTheBoard) {
    // Tick 21 is a write slot, so the moves below have seven ticks until the next one. Anything
    // written before tick 28 was forced out by a move.
    run_until(21);
    link.sent.clear();
    panel.events.clear();
    cycle.move_setting(Setting::Power, 30, "remote set from 127.0.0.1:5000");
    cycle.move_setting(Setting::Power, 31);
    cycle.move_setting(Setting::Power, 32);
    // The move to 31 has a different origin from the waiting 30, so 30 is written at once. The
    // move to 32 shares its origin with 31 and simply replaces it.
    EXPECT_EQ(set_frames(), std::vector<std::string>{"#04p030\\r"});
    EXPECT_EQ(cycle.board().on_board(Setting::Power), 30);
    // value() is what the slider shows and on_board() what was last written. They differ, 32
    // against 30, while a move waits.
    EXPECT_EQ(cycle.board().value(Setting::Power), 32);
    run_until(28);
    EXPECT_EQ(set_frames(), (std::vector<std::string>{"#04p030\\r", "#04p032\\r"}));
    const auto written = panel.events_of(Event::Kind::SettingWritten);
    // Each written frame keeps the origin of the move behind it; an empty origin stands for a move
    // made without naming one.
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0].origin, "remote set from 127.0.0.1:5000");
    EXPECT_EQ(written[1].origin, "");
}

// A closed link takes no command: nothing is written, thrown or told.
TEST_F(PollCycleTest, CommandsOnAClosedLinkAreRefused) {
    link.is_connected = false;
    EXPECT_EQ(cycle.send_action(engine::Action::Stop), engine::Outcome::Refused);
    EXPECT_EQ(cycle.move_setting(Setting::Power, 10), engine::Outcome::Refused);
    EXPECT_EQ(cycle.read_again(), engine::Outcome::Refused);
    EXPECT_TRUE(link.sent.empty());
    EXPECT_TRUE(panel.events.empty());
    EXPECT_FALSE(cycle.board().pending(Setting::Power));
}

// A read takes at most 20 bytes and leaves the rest in front of the next reply, which then no
// longer starts where it is expected.
TEST_F(PollCycleTest, MoreThanTwentyBytesSpillIntoTheNextRead) {
    board.values['f'] = 100;
    run_until(3);
    // Step 4 finds "#02f100\r" followed by these 17 bytes, 25 in all. It takes 20, enough to
    // recognise f, and leaves "12345" for step 5.
    link.arrive_later("ABCDEFGHIJKL12345");  // 8 + 17 bytes wait at step 4
    run_until(10);
    EXPECT_EQ(cycle.board().value(Setting::Freq), 100);
    // Step 5 read "12345#02s007\r...": the s reply is not recognised.
    EXPECT_FALSE(panel.readings[0].has(Setting::FastSweep));
    EXPECT_FALSE(cycle.board().known(Setting::FastSweep));
    // This 7 is the slider's start value, which happens to equal the board's. The missing known
    // flag and the waiting box show that it was not read.
    EXPECT_EQ(cycle.board().value(Setting::FastSweep), 7);
    EXPECT_EQ(panel.box(Setting::FastSweep), "waiting.......");
    EXPECT_EQ(panel.box(Setting::Freq), "22.646 kHz");
}

// Replies are matched at the first byte with no search for a later start, so a single stray CR
// costs this readout one loop.
TEST_F(PollCycleTest, UnaskedBytesSpoilTheNextExpectedReply) {
    run_until(20);
    EXPECT_EQ(panel.meter(Meter::Potentiometer).text, "42");
    board.values['t'] = 77;
    run_until(23);                 // t asked at 22 (step 15); its reply waits for step 17
    link.waiting.insert(0, "\r");  // e.g. the board's answer to a button's frame got there first
    run_until(27);
    EXPECT_FALSE(panel.readings.back().has(Field::Potentiometer));
    EXPECT_EQ(panel.meter(Meter::Potentiometer).text, "42");  // not recognised: nothing changes
    // The spoiled read took all nine waiting bytes, CR included. The line is empty again, and the
    // loop at ticks 28 to 34 reads 77.
    run_until(34);
    EXPECT_EQ(panel.meter(Meter::Potentiometer).text, "77");
}

// The steps build on each other: a reply of neither form keeps the row as the step before left it,
// once shown and once hidden. Reordering them would lose that check.
TEST_F(PollCycleTest, MeasurementReplyFormsDriveTheAcCurrentRow) {
    struct Step {
        const char* reply;
        bool shown;
        const char* ac_text;
    };
    const Step steps[] = {
        {"#02?100200045999\r", true, "999"},  // long form
        {"#02?1002000459", true, "999"},      // neither: row left as it was
        {"#02?100200045\r", false, "999"},    // short form hides it
        {"#02?1002000459", false, "999"},    {"#02?100200045012\r", true, "12"},
    };
    run_until(13);
    for (const auto& s : steps) {
        SCOPED_TRACE(engine::escape(s.reply));
        board.measurement = s.reply;
        // Starting at tick 14, a write slot, each round of seven ticks ends on the step that
        // delivers the reading, so the new reply is on the panel when it is checked.
        run_until(tick_no + 6);
        EXPECT_EQ(panel.view.ac_current_shown, s.shown);
        EXPECT_EQ(panel.meter(Meter::AcCurrent).text, s.ac_text);
        // All the replies carry phase 100, current 200 and tracking 045, so these rows must come
        // out the same whichever form the reply has. The tracking bar takes the raw 45 while its
        // text shows 15.
        EXPECT_EQ(panel.meter(Meter::Tracking).text, "15");
        EXPECT_EQ(panel.meter(Meter::Tracking).bar, 45);
        EXPECT_EQ(panel.meter(Meter::Current).bar, 200);
    }
}

// Unanswered settings keep their start values without being marked, so those defaults are not
// pushed onto the board at ticks 14 and 21.
TEST_F(PollCycleTest, SilentBoardGetsNoSettingsWritten) {
    link.board = nullptr;
    run_until(27);
    EXPECT_EQ(panel.view.version, "Unknown");
    EXPECT_TRUE(set_frames().empty());
    for (const Setting s : engine::kAllSettings) {
        EXPECT_EQ(panel.slider(s), engine::info(s).start_value);
        EXPECT_EQ(panel.box(s), "waiting.......");
    }
    EXPECT_EQ(panel.view.status, "Status - unknown");
    // Readings are still delivered when nothing answers, just with no field recognised.
    EXPECT_TRUE(panel.readings.back().recognised.none());
    for (const bool enabled : panel.view.sliders_enabled) {
        EXPECT_FALSE(enabled);
    }
}

// Spoils the first byte of the p reply alone. That reply is not recognised, so Power keeps its
// start value of 100, stays disabled and gets no write-back, while its neighbours are handled as
// usual.
TEST_F(PollCycleTest, GarbledReplyLeavesOnlyThatSettingAlone) {
    link.board = [this](const std::string& frame) {
        std::string reply = board(frame);
        if (frame == "%04p\r") {
            reply[0] = '*';
        }
        return reply;
    };
    run_until(14);
    EXPECT_EQ(set_frames(), (std::vector<std::string>{"#04f128\\r", "#04w050\\r", "#04m040\\r",
                                                      "#04d003\\r", "#04r010\\r"}));
    EXPECT_EQ(panel.slider(Setting::Power), 100);
    EXPECT_EQ(panel.box(Setting::Power), "waiting.......");
    EXPECT_FALSE(panel.view.sliders_enabled[engine::index_of(Setting::Power)]);
    EXPECT_TRUE(panel.view.sliders_enabled[engine::index_of(Setting::PwmRatio)]);
}

TEST_F(PollCycleTest, ValuesOutsideTheSliderRangesGoBackAsTheSliderShowsThem) {
    // Three of these already match the start positions (m 50, s 7, d 0) and must stay out of the
    // frames. The other four lie outside their ranges, such as f at 300 against a top of 255.
    board.values = {{'f', 300}, {'p', 150}, {'w', 0}, {'m', 50}, {'s', 7}, {'d', 0}, {'r', -5}};
    run_until(14);
    // Each clamps to the slider's end, whether the slider had to move (w) or
    // already stood there (f, p, r): the board gets what the panel shows.
    EXPECT_EQ(set_frames(),
              (std::vector<std::string>{"#04f255\\r", "#04p100\\r", "#04w001\\r", "#04r000\\r"}));
    EXPECT_EQ(panel.box(Setting::Power), "100 %");
    EXPECT_EQ(panel.box(Setting::PwmPeriod), "10 ms");
    EXPECT_EQ(panel.slider(Setting::TrackRange), 0);
    EXPECT_EQ(cycle.board().value(Setting::TrackRange), 0);
    // Clamped where it was read: nobody sees the board's 0.
    EXPECT_EQ(panel.readings[0].settings[engine::index_of(Setting::PwmPeriod)], 1);
}

// The operator moved PWM period to 1 during the first pass; the board's 0
// clamps to where the slider already stands.
TEST_F(PollCycleTest, ClampedValueIsWrittenWhenTheSliderAlreadyStandsThere) {
    board.values['w'] = 0;
    // w is not asked until tick 5, so this move comes before the board's answer and the slider
    // already stands at 1 when the 0 is read.
    run_until(3);
    cycle.move_setting(Setting::PwmPeriod, 1);
    run_until(14);
    EXPECT_EQ(panel.box(Setting::PwmPeriod), "10 ms");
    const auto frames = set_frames();
    EXPECT_NE(std::find(frames.begin(), frames.end(), "#04w001\\r"), frames.end());
    EXPECT_EQ(std::find(frames.begin(), frames.end(), "#04w000\\r"), frames.end());
}

// Runs an AnswerWatch of its own on the loop readings, so its changes can be counted one by one,
// next to the panel, whose texts must survive the silence.
TEST_F(PollCycleTest, ReadoutsTurnStaleAfterThreeUnansweredLoopsAndComeBack) {
    engine::AnswerWatch watch;
    std::vector<engine::AnswerWatch::Change> changes;
    struct Watcher final : engine::Observer {
        engine::AnswerWatch& watch;
        std::vector<engine::AnswerWatch::Change>& changes;
        Watcher(engine::AnswerWatch& w, std::vector<engine::AnswerWatch::Change>& c)
            : watch(w), changes(c) {}
        void on_reading(const Reading& r) override {
            // The first pass's reading is skipped: it carries settings, not readouts, and would
            // add an entry to `changes`.
            if (r.pass == Reading::Pass::Loop) {
                changes.push_back(watch.on_loop(r));
            }
        }
    } watcher(watch, changes);
    cycle.subscribe(watcher);
    using Change = engine::AnswerWatch::Change;
    run_until(13 + 7);  // one answered loop
    const auto answering = link.board;
    link.board = [](const std::string&) { return std::string(); };
    // Loops end at ticks 27, 34 and 41. This stops at 34, after the second silent one; the third,
    // at 41, tips the watch over.
    run_until(13 + 7 * 3);
    EXPECT_FALSE(watch.stale()) << "two loops without an answer";
    run_until(13 + 7 * 4);
    EXPECT_TRUE(watch.stale());
    EXPECT_EQ(panel.meter(Meter::Phase).text, "123") << "the last answer stays in view";
    link.board = answering;
    run_until(13 + 7 * 5);
    EXPECT_FALSE(watch.stale());
    // One entry per loop: answered, silent, silent, third silent, answered again. The turning
    // points are reported once, not for as long as the state lasts.
    EXPECT_EQ(changes, (std::vector<Change>{Change::None, Change::None, Change::None,
                                            Change::WentStale, Change::CameBack}));
    // `cycle` belongs to the fixture and outlives this local observer, so the observer has to be
    // taken off before it goes out of scope.
    cycle.unsubscribe(watcher);
}
// These are the sliders' start positions, so no slider moves and no mark is set. Running to tick
// 30 covers the write slots at 14, 21 and 28.
TEST_F(PollCycleTest, BoardAtTheSliderPositionsGetsNoSetFrame) {
    board.values = {{'f', 255}, {'p', 100}, {'w', 100}, {'m', 50},
                    {'s', 7},   {'d', 0},   {'r', 0},   {'t', 0}};
    run_until(30);
    EXPECT_TRUE(set_frames().empty());
}

TEST_F(PollCycleTest, PotentiometerAndStatusReadouts) {
    struct Case {
        int poti;
        char status;
        int bar;
        engine::Rgb colour;
        const char* status_text;
    };
    // 79 and 80 sit on either side of the change to red. The bar is held within 0 to 100, while
    // the text shows the number as read: 250 gives a full bar and "250", -3 an empty bar and "-3".
    const Case cases[] = {
        {79, '0', 79, {0, 128, 64}, "Status - OFF"},
        {80, '2', 80, {255, 0, 0}, "Status - Blocking"},
        {250, '5', 100, {255, 0, 0}, "Status - Blocking"},  // 5: status left as it was
        {-3, '4', 0, {0, 128, 64}, "Status - Overcurrent"},
    };
    run_until(13);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.poti);
        board.values['t'] = c.poti;
        board.status = c.status;
        run_until(tick_no + 6);
        EXPECT_EQ(panel.meter(Meter::Potentiometer).bar, c.bar);
        EXPECT_EQ(panel.view.potentiometer_colour, c.colour);
        EXPECT_EQ(panel.meter(Meter::Potentiometer).text, std::to_string(c.poti));
        EXPECT_EQ(panel.view.status, c.status_text);
    }
}

// Over a network line a reply can arrive in two pieces, the second after its
// read: a status reply cut before its code is no status at all.
TEST_F(PollCycleTest, StatusReplyCutBeforeItsCodeIsNoStatus) {
    run_until(20);
    ASSERT_EQ(panel.view.status, "Status - ON");
    // "#02b0" has the right first four bytes but ends before the position of the code. The other
    // queries still get full answers, which shows that the damage stays with this one field.
    link.board = [this](const std::string& frame) {
        return frame == "%04b\r" ? std::string("#02b0") : board(frame);
    };
    const std::size_t before = panel.readings.size();
    // The loop's reading arrives at tick 27; this runs one tick past it. The size check makes sure
    // that back() is a new reading and not the one from tick 20.
    run_until(tick_no + 7);
    ASSERT_GT(panel.readings.size(), before);
    EXPECT_FALSE(panel.readings.back().has(Field::Status));
    EXPECT_TRUE(panel.readings.back().has(Field::Measurements));
    EXPECT_EQ(panel.view.status, "Status - ON");
}

}  // namespace
