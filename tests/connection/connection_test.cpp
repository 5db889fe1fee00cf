// The connection over an in-memory line with a clock the test sets: what it
// tells, when it closes the line, when it reopens it, and that a lost line is
// one message whichever side noticed it.
#include "connection/connection.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "connection/alarm_monitor.h"
#include "engine/resonance_scan.h"
#include "tests/fakes/fake_link.h"

using namespace openframe;

namespace {

using connection::Connection;

// The in-memory link as a line opened by name; open_error makes open fail.
class FakeLine final : public link::Line {
  public:
    fakes::FakeLink link;
    std::optional<std::string> open_error;
    int opens = 0;

    void set_port_name(const std::string& name) override { name_ = name; }
    const std::string& port_name() const override { return name_; }
    void open(link::Diagnose) override {
        ++opens;
        if (open_error) {
            throw engine::LinkError(*open_error);
        }
        link.is_connected = true;
    }
    bool opening() const override { return false; }
    bool connected() const override { return link.connected(); }
    std::size_t read(std::span<char> buffer) override { return link.read(buffer); }
    void write(std::string_view frame) override { link.write(frame); }
    void close() override { link.close(); }

  private:
    std::string name_;
};

class ConnectionTest : public ::testing::Test {
  protected:
    ConnectionTest() {
        auto owned = std::make_unique<FakeLine>();
        line = owned.get();
        line->link.is_connected = false;
        // The board's output follows Start and Stop.
        line->link.board = [this](const std::string& frame) {
            if (frame == engine::action_frame(engine::Action::Start)) {
                board.status = '1';
            } else if (frame == engine::action_frame(engine::Action::Stop)) {
                board.status = '0';
            }
            return board(frame);
        };
        connection = std::make_unique<Connection>(std::move(owned), engine::OnRead::MoveSliders,
                                                  [this] { return now; });
        const auto note = [this](std::string what) { told.push_back(std::move(what)); };
        QObject::connect(connection.get(), &Connection::connected,
                         [note](const QString& p) { note("connected " + p.toStdString()); });
        QObject::connect(connection.get(), &Connection::reconnected,
                         [note](const QString& p) { note("reconnected " + p.toStdString()); });
        QObject::connect(connection.get(), &Connection::open_failed,
                         [note](const QString& r) { note("open failed: " + r.toStdString()); });
        QObject::connect(connection.get(), &Connection::line_lost,
                         [note](Connection::LostBy by, const QString& text, const QString&) {
                             note(std::string(by == Connection::LostBy::Read ? "lost by read: "
                                                                             : "lost by write: ") +
                                  text.toStdString());
                         });
        QObject::connect(connection.get(), &Connection::waiting_for,
                         [note](const QString& p) { note("waiting for " + p.toStdString()); });
        QObject::connect(connection.get(), &Connection::closed_after_failure,
                         [note] { note("closed after failure"); });
        QObject::connect(connection.get(), &Connection::closed, [note] { note("closed"); });
        QObject::connect(connection.get(), &Connection::stale, [this, note](const QDateTime& t) {
            note("stale since " + t.toString(QStringLiteral("HH:mm:ss")).toStdString());
        });
        QObject::connect(connection.get(), &Connection::answering, [note] { note("answering"); });
    }

    void tick(int ticks = 1) {
        for (int i = 0; i < ticks; ++i) {
            line->link.begin_tick(tick_no++);
            connection->tick();
            now = now.addMSecs(50);
        }
    }
    // Connect, then the first pass and one loop.
    void open_and_read() {
        connection->open("COM3");
        tick(21);
    }
    std::vector<std::string> told_since(std::size_t mark) const {
        return {told.begin() + static_cast<long>(mark), told.end()};
    }
    std::size_t lost_count() const {
        return static_cast<std::size_t>(std::count_if(
            told.begin(), told.end(), [](const auto& t) { return t.rfind("lost by", 0) == 0; }));
    }
    // Frames the board got from the given index on.
    std::vector<std::string> frames_since(std::size_t first) const {
        std::vector<std::string> out;
        for (std::size_t i = first; i < line->link.sent.size(); ++i) {
            out.push_back(engine::escape(line->link.sent[i].frame));
        }
        return out;
    }

    fakes::FakeBoard board;
    FakeLine* line = nullptr;
    std::unique_ptr<Connection> connection;
    QDateTime now = QDateTime(QDate(2026, 12, 16), QTime(14, 2, 31));
    std::vector<std::string> told;
    int tick_no = 0;
};

TEST_F(ConnectionTest, ConnectReadsTheBoardAndTellsWhatIsKnown) {
    EXPECT_FALSE(connection->board().all_known());
    open_and_read();
    EXPECT_EQ(told, (std::vector<std::string>{"connected COM3"}));
    EXPECT_TRUE(connection->board().all_known());
    EXPECT_EQ(connection->board().version(), "SR1.2");
    EXPECT_EQ(connection->board().value(engine::Setting::Power), 60);
}

TEST_F(ConnectionTest, APortThatWillNotOpenIsToldAndNothingTicks) {
    line->open_error = "Unable to open com port (win error code: 2)";
    connection->open("COM9");
    tick(5);
    EXPECT_EQ(
        told,
        (std::vector<std::string>{"open failed: Unable to open com port (win error code: 2)"}));
    EXPECT_TRUE(line->link.sent.empty());
    EXPECT_FALSE(connection->waiting_to_reconnect());
}

// A read or a write: whichever notices the loss, the line is closed once,
// told once, and watched for.
TEST_F(ConnectionTest, ALostLineIsOneMessageWhicheverSideNoticed) {
    struct Case {
        const char* name;
        void (*lose)(fakes::FakeLink&);
        int ticks;  // from the loop's write slot
        std::string message;
    };
    const Case cases[] = {
        {"read", [](fakes::FakeLink& l) { l.read_error = "ReadFile function failed (5)"; }, 1,
         "lost by read: ReadFile function failed (5)"},
        {"write", [](fakes::FakeLink& l) { l.write_error = "WriteFile function failed (5)"; }, 2,
         "lost by write: WriteFile function failed (5)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        told.clear();
        line->link.read_error.reset();
        line->link.write_error.reset();
        open_and_read();
        ASSERT_EQ(connection->poll_step(), 14);
        c.lose(line->link);
        tick(c.ticks);
        tick(10);
        EXPECT_EQ(told_since(1), (std::vector<std::string>{c.message, "waiting for COM3"}));
        EXPECT_FALSE(connection->is_open());
        EXPECT_TRUE(connection->waiting_to_reconnect());
        EXPECT_FALSE(connection->board().all_known());
        // The watch reopens it; a fresh first pass follows.
        line->link.read_error.reset();
        line->link.write_error.reset();
        const std::size_t sent = line->link.sent.size();
        connection->retry();
        tick();
        EXPECT_EQ(told.back(), "reconnected COM3");
        EXPECT_EQ(line->link.sent.at(sent).frame, "%@04SR\r");
        tick(20);
        EXPECT_TRUE(connection->board().all_known());
        connection->close();
    }
}

TEST_F(ConnectionTest, ActionsThatCannotBeWrittenLoseTheLineToo) {
    open_and_read();
    line->link.write_error = "WriteFile function failed (win error code: 31)";
    connection->send_action(engine::Action::Start);
    EXPECT_EQ(told_since(1),
              (std::vector<std::string>{"lost by write: WriteFile function failed (win error "
                                        "code: 31)",
                                        "waiting for COM3"}));
    EXPECT_FALSE(connection->is_open());
}

TEST_F(ConnectionTest, WithReconnectingOffALostLineStaysClosed) {
    connection->set_auto_reconnect(false);
    open_and_read();
    line->link.read_error = "gone";
    tick(3);
    EXPECT_EQ(told_since(1),
              (std::vector<std::string>{"lost by read: gone", "closed after failure"}));
    EXPECT_FALSE(connection->waiting_to_reconnect());

    // Switching it off while waiting gives the port up as well.
    connection->set_auto_reconnect(true);
    line->link.read_error.reset();
    open_and_read();
    line->link.read_error = "gone again";
    tick();
    ASSERT_TRUE(connection->waiting_to_reconnect());
    connection->set_auto_reconnect(false);
    EXPECT_FALSE(connection->waiting_to_reconnect());
    EXPECT_EQ(told.back(), "closed after failure");
}

// A line that comes back and fails again before the board said anything goes
// back to waiting without another message: a flapping cable cannot stack up
// boxes.
TEST_F(ConnectionTest, ALineFailingAgainBeforeTheFirstAnswerIsQuiet) {
    open_and_read();
    line->link.read_error = "gone";
    tick();
    const std::size_t mark = told.size();
    connection->retry();
    tick();  // the first read fails again
    EXPECT_EQ(told_since(mark), (std::vector<std::string>{"reconnected COM3", "waiting for COM3"}));

    // Back once more, and this time the board answers: the next loss is told.
    line->link.read_error.reset();
    connection->retry();
    tick(11);
    line->link.read_error = "gone for good";
    tick();
    EXPECT_EQ(told.back(), "waiting for COM3");
    EXPECT_EQ(told.at(told.size() - 2), "lost by read: gone for good");
}

TEST_F(ConnectionTest, StaleAfterThreeSilentLoopsAndLiveAgain) {
    open_and_read();
    const QDateTime last_answer = now.addMSecs(-50);
    const auto answering = line->link.board;
    line->link.board = [](const std::string&) { return std::string(); };
    tick(14);
    EXPECT_FALSE(connection->not_answering());
    tick(7);
    EXPECT_TRUE(connection->not_answering());
    EXPECT_EQ(told.back(),
              "stale since " + last_answer.toString(QStringLiteral("HH:mm:ss")).toStdString());
    line->link.board = answering;
    tick(7);
    EXPECT_FALSE(connection->not_answering());
    EXPECT_EQ(told.back(), "answering");
}

TEST_F(ConnectionTest, ClosingOnPurposeIsNoFailure) {
    open_and_read();
    connection->close();
    tick(30);
    EXPECT_EQ(told_since(1), (std::vector<std::string>{"closed"}));
    EXPECT_FALSE(connection->waiting_to_reconnect());
    EXPECT_FALSE(connection->board().all_known());
}

// Everyone who observes the connection hears what a reconnect is from it:
// only a line the watch brought back is one, never a Connect after a
// Disconnect the operator chose.
TEST_F(ConnectionTest, OnlyALineThatCameBackIsAReconnect) {
    struct Heard final : engine::Observer {
        std::vector<std::string> events;
        void on_event(const engine::Event& e) override {
            using K = engine::Event::Kind;
            if (e.kind == K::Connected) {
                events.push_back(e.reconnect ? "reconnected" : "connected");
            } else if (e.kind == K::Disconnected) {
                events.push_back(e.deliberate ? "closed" : "lost");
            }
        }
    } heard;
    connection->subscribe(heard);
    open_and_read();
    connection->close();
    open_and_read();
    line->link.read_error = "gone";
    tick();
    line->link.read_error.reset();
    connection->retry();
    tick();
    connection->unsubscribe(heard);
    EXPECT_EQ(heard.events, (std::vector<std::string>{"connected", "closed", "connected", "lost",
                                                      "reconnected"}));
}

// One who joins a live line starts from what the board is known to hold.
TEST_F(ConnectionTest, ALateObserverHearsWhatIsKnownAtOnce) {
    struct Joined final : engine::Observer {
        std::optional<engine::Reading> known;
        void on_joined(const engine::Reading& reading) override { known = reading; }
    } early, late;
    connection->subscribe(early);
    EXPECT_FALSE(early.known);  // nothing open, nothing known
    open_and_read();
    connection->move_setting(engine::Setting::Power, 70);  // on its way to the board
    connection->subscribe(late);
    ASSERT_TRUE(late.known);
    EXPECT_EQ(late.known->version, "SR1.2");
    EXPECT_TRUE(late.known->has(engine::Setting::Freq));
    EXPECT_EQ(late.known->settings[engine::index_of(engine::Setting::Freq)], 128);
    EXPECT_EQ(late.known->settings[engine::index_of(engine::Setting::Power)], 70);
    connection->unsubscribe(early);
    connection->unsubscribe(late);
}

TEST_F(ConnectionTest, CommandsOnAClosedOrLostLineAreRefused) {
    using engine::Outcome;
    EXPECT_EQ(connection->send_action(engine::Action::Start), Outcome::Refused);
    open_and_read();
    line->link.read_error = "gone";
    tick();
    const std::size_t sent = line->link.sent.size();
    EXPECT_EQ(connection->send_action(engine::Action::Stop), Outcome::Refused);
    EXPECT_EQ(connection->move_setting(engine::Setting::Power, 10), Outcome::Refused);
    EXPECT_EQ(connection->read_again(), Outcome::Refused);
    EXPECT_EQ(frames_since(sent), std::vector<std::string>{});
    EXPECT_EQ(lost_count(), 1u);
}

// The scan and an alarm's Stop act through the connection. When the line
// fails under them, whichever side notices first, the loss is one message
// and nothing is written into the closed line.
class ActorsOnALostLine : public ConnectionTest {
  protected:
    ActorsOnALostLine() {
        board.status = '0';
        QObject::connect(connection.get(), &Connection::ticked, [this] {
            if (scan) {
                scan->step();
            }
        });
        QObject::connect(&alarms, &connection::AlarmMonitor::stopped_output,
                         [this](std::size_t) { told.push_back("alarm stopped the output"); });
        QObject::connect(&alarms, &connection::AlarmMonitor::could_not_stop,
                         [this](std::size_t) { told.push_back("alarm could not stop"); });
    }
    ~ActorsOnALostLine() override { scan.reset(); }

    void start_scan() {
        scan = std::make_unique<engine::ResonanceScan>(
            *connection, engine::ScanPlan{.from = 120, .to = 140, .step = 1, .power = 20});
        for (int i = 0; i < 200 && scan->phase() != engine::ResonanceScan::Phase::Stepping; ++i) {
            tick();
        }
        ASSERT_EQ(scan->phase(), engine::ResonanceScan::Phase::Stepping);
        ASSERT_TRUE(scan->started_output());
    }
    void watch_current_above(std::int32_t value) {
        engine::Limit limit = engine::parse_limit("current>" + std::to_string(value));
        limit.loops = 1;
        limit.stop_output = true;
        alarms.set_limits({limit});
    }
    void tick_to_step(int step) {
        for (int i = 0; i < 40 && connection->poll_step() != step; ++i) {
            tick();
        }
        ASSERT_EQ(connection->poll_step(), step);
    }

    connection::AlarmMonitor alarms{*connection};
    std::unique_ptr<engine::ResonanceScan> scan;
};

TEST_F(ActorsOnALostLine, AScanCutByAReadOrAWriteIsOneMessage) {
    struct Case {
        const char* name;
        void (*lose)(fakes::FakeLink&);
        engine::ResonanceScan::End end;
    };
    const Case cases[] = {
        {"read", [](fakes::FakeLink& l) { l.read_error = "ReadFile function failed (5)"; },
         engine::ResonanceScan::End::ReadFailed},
        {"write", [](fakes::FakeLink& l) { l.write_error = "WriteFile function failed (5)"; },
         engine::ResonanceScan::End::WriteFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        told.clear();
        board.status = '0';
        line->link.read_error.reset();
        line->link.write_error.reset();
        open_and_read();
        start_scan();
        // Fail where the next frequency goes out: the write slot.
        tick_to_step(engine::PollCycle::kFirstLoopStep);
        c.lose(line->link);
        tick();  // the failure is noticed: nothing goes out after it
        const std::size_t sent = line->link.sent.size();
        tick(30);
        EXPECT_EQ(lost_count(), 1u);
        EXPECT_EQ(frames_since(sent), std::vector<std::string>{});
        EXPECT_EQ(scan->end(), c.end);
        EXPECT_TRUE(scan->restore_owed());
        EXPECT_TRUE(scan->may_be_driving());
        scan.reset();
        connection->close();
    }
}

TEST_F(ActorsOnALostLine, AnAlarmOnALostLineNeitherWritesNorClaimsTheStop) {
    struct Case {
        const char* name;
        void (*lose)(fakes::FakeLink&);
    };
    const Case cases[] = {
        // The loop's reading and the failure come in one tick: the reply of
        // its last step is read, the read after it fails.
        {"read",
         [](fakes::FakeLink& l) {
             l.read_error = "ReadFile function failed (5)";
             l.reads_before_error = 1;
         }},
        // The Stop itself cannot be written.
        {"write", [](fakes::FakeLink& l) { l.write_error = "WriteFile function failed (5)"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        told.clear();
        line->link.read_error.reset();
        line->link.write_error.reset();
        board.status = '1';
        open_and_read();
        watch_current_above(100);  // the board's current is 456
        tick_to_step(engine::PollCycle::kLastStep);
        c.lose(line->link);
        const std::size_t sent = line->link.sent.size();
        tick();
        EXPECT_EQ(lost_count(), 1u);
        EXPECT_EQ(std::count(told.begin(), told.end(), "alarm could not stop"), 1);
        EXPECT_EQ(std::count(told.begin(), told.end(), "alarm stopped the output"), 0);
        EXPECT_EQ(frames_since(sent), std::vector<std::string>{});
        alarms.set_limits({});
        connection->close();
    }
}

// A limit's Stop and a scan meet at the connection: the scan ends naming the
// alarm, no frequency step follows the Stop, and nothing is suggested.
TEST_F(ActorsOnALostLine, AnAlarmsStopEndsTheScanNamingIt) {
    open_and_read();
    start_scan();
    const std::size_t sent = line->link.sent.size();
    watch_current_above(100);
    for (int i = 0; i < 60 && !scan->done(); ++i) {
        tick();
    }
    ASSERT_TRUE(scan->done());
    EXPECT_EQ(engine::end_text(*scan),
              "Resonance scan aborted: the output was stopped by the alarm Current above 100");
    EXPECT_FALSE(scan->suggestion());
    EXPECT_TRUE(scan->restored());
    const std::vector<std::string> after = frames_since(sent);
    const auto stop = std::find(after.begin(), after.end(), "@04stop\\r");
    ASSERT_NE(stop, after.end());
    EXPECT_EQ(std::count(after.begin(), after.end(), "@04stop\\r"), 1);
    // After the Stop only the settings the scan put back go out.
    for (auto frame = stop + 1; frame != after.end(); ++frame) {
        if (frame->front() == '#') {
            EXPECT_TRUE(*frame == "#04f128\\r" || *frame == "#04p060\\r" || *frame == "#04r010\\r")
                << *frame;
        }
    }
}

// A limit that trips again while the board reports its output off sends
// no second Stop and claims none.
TEST_F(ActorsOnALostLine, AnAlarmOnAnOutputAlreadyOffSendsNoStop) {
    board.status = '0';
    open_and_read();
    watch_current_above(100);
    const std::size_t sent = line->link.sent.size();
    tick(14);
    EXPECT_EQ(std::count(told.begin(), told.end(), "alarm stopped the output"), 0);
    for (const std::string& frame : frames_since(sent)) {
        EXPECT_NE(frame, "@04stop\\r");
    }
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
