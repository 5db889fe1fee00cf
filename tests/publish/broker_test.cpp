// Publishing to a real mosquitto: what a subscriber receives from the
// command-line tool and from a connection in this process, the last will,
// a broker killed and started again under a running monitor, and a broker
// that refuses us. The board never notices any of it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "connection/connection.h"
#include "engine/protocol.h"
#include "publish/publisher.h"
#include "tests/cli/cli_process.h"
#include "tests/publish/broker.h"
#include "tests/support/require.h"
#include "tests/support/ser2net_process.h"
#include "tests/support/sim_process.h"

namespace openframe::publish_test {
namespace {

using namespace std::chrono_literals;
using cli_test::CliProcess;
using test_support::SimProcess;
using Json = nlohmann::json;

// An upper limit for each wait, not a delay: the waits end as soon as their condition holds.
constexpr auto kWait = 30s;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A last line without its newline counts as well, so "a\nb" and "a\nb\n" both give two lines.
    // Callers reading the output of a running process must allow for a half-written last line.
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The payloads a subscriber got on one topic, as JSON.
std::vector<Json> payloads(const std::filesystem::path& out, const std::string& topic) {
    std::vector<Json> found;
    for (const std::string& line : lines_of(read_text(out))) {
        // The space after the topic keeps longer topics with the same beginning out, and the
        // client's own debug lines do not match either. For "lab/e/event" the payload starts at
        // index 12, after 11 characters and the space.
        if (line.starts_with(topic + " ")) {
            found.push_back(Json::parse(line.substr(topic.size() + 1)));
        }
    }
    return found;
}

// Sleeps without running Qt events, so it suits only conditions that other processes bring about.
// done() is asked at least once, and the deadline is checked only between calls, so a slow done()
// such as one using retained() can overrun it.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

// Works on its own copy, so the caller's object keeps both fields. Erasing a key that is absent
// does nothing.
Json without_times(Json object) {
    object.erase("time");
    object.erase("seconds");
    return object;
}

// The search resumes one character after each match, so overlapping matches count: "aa" is found
// twice in "aaa".
std::size_t count_of(const std::string& text, const std::string& piece) {
    std::size_t n = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos;
         at = text.find(piece, at + 1)) {
        ++n;
    }
    return n;
}

class BrokerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Comes first because the Broker constructor already runs mosquitto_passwd and openssl.
        OPENFRAME_GTEST_REQUIRE(test_support::require(broker_missing_reason()));
        dir_ = std::filesystem::temp_directory_path() /
               ("openframe-mqtt-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A directory left by an earlier process with the same id would otherwise pass old output
        // files, which are appended to, on to this test.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        broker_ = std::make_unique<Broker>(dir_);
        auth_ = dir_ / "auth";
        // User and password on a line each. The mode set next matters, since a credentials file
        // that others can read is refused.
        std::ofstream(auth_) << kUser << "\n" << kPassword << "\n";
        ::chmod(auth_.c_str(), 0600);
    }
    void TearDown() override {
        // The broker goes before the directory that holds its config and receives its output.
        broker_.reset();
        std::filesystem::remove_all(dir_);
    }
    std::string plain(const std::string& prefix) const {
        return "mqtt://127.0.0.1:" + std::to_string(broker_->plain_port()) + "/" + prefix;
    }
    std::string tls(const std::string& prefix) const {
        return "mqtts://127.0.0.1:" + std::to_string(broker_->tls_port()) + "/" + prefix;
    }

    std::filesystem::path dir_;
    std::filesystem::path auth_;
    std::unique_ptr<Broker> broker_;
};

// Over TLS with the credentials file: each loop the monitor prints is
// published with the same values, the state is retained, and a monitor
// killed outright leaves its last will.
TEST_F(BrokerTest, ReadingsAndStateOverTlsAndTheWillAfterSigkill) {
    SimProcess sim;
    const auto sub_out = dir_ / "sub.out";
    // Subscribed before the monitor starts, and returned only once confirmed, so the first reading
    // is not missed and the two lists can be compared by position.
    const auto sub = broker_->subscribe("lab/b/#", sub_out);
    CliProcess cli({"--port", sim.device(), "monitor", "--jsonl", "--publish", tls("lab/b"), "--ca",
                    broker_->ca().string(), "--mqtt-auth", auth_.string()});
    constexpr std::size_t kLoops = 8;
    // One line more than is compared: once a ninth has begun, the first eight are complete, even
    // if the kill cuts off the last.
    ASSERT_TRUE(cli.wait_for_output(
        [&](const std::string& out) { return lines_of(out).size() >= kLoops + 1; }, kWait));
    ASSERT_TRUE(
        wait_until([&] { return payloads(sub_out, "lab/b/reading").size() >= kLoops; }, kWait));
    const std::string retained = broker_->retained("lab/b/state");
    ASSERT_FALSE(retained.empty());
    const Json state = Json::parse(retained);
    EXPECT_EQ(state["state"], "connected");
    EXPECT_EQ(state["port"], sim.device());
    EXPECT_EQ(state["version"], "SR1.2");
    EXPECT_EQ(state["settings"]["p"], 60);
    EXPECT_TRUE(state.contains("status_text"));

    // SIGKILL gives the monitor no chance to say goodbye, so the offline state checked below has
    // to come from the broker, which publishes the will it was given on connecting.
    cli.send_signal(SIGKILL);
    const cli_test::CliResult result = cli.finish();
    const std::vector<std::string> printed = lines_of(result.out);
    const std::vector<Json> published = payloads(sub_out, "lab/b/reading");
    ASSERT_GE(printed.size(), kLoops);
    // published was seen to hold at least eight readings before the kill, and printed is checked
    // just above, so neither index runs past its end.
    for (std::size_t i = 0; i < kLoops; ++i) {
        EXPECT_EQ(without_times(published[i]), without_times(Json::parse(printed[i]))) << i;
    }
    // Asked repeatedly, because the broker sends the will only once it has noticed the lost
    // connection. The text must match to the byte.
    EXPECT_TRUE(wait_until(
        [&] { return broker_->retained("lab/b/state") == R"({"state":"offline"})"; }, kWait));
    EXPECT_EQ(count_of(result.err, kPassword), 0U) << result.err;
}

// A connection in this process: set frames, Start and Stop reach the event
// topic as the recorder names them.
// An alarm of monitor goes out as an event and in the state, before the
// command ends with exit 7.
TEST_F(BrokerTest, AnAlarmIsAnEventAndPartOfTheState) {
    // The ramp of 700 to 900 lies wholly above the limit of 650, so the alarm does not depend on
    // how far the ramp has come.
    SimProcess sim({"--status", "1", "--ramp", "current=700..900/6s"});
    const auto sub_out = dir_ / "sub.out";
    const auto sub = broker_->subscribe("lab/a/#", sub_out);
    const cli_test::CliResult result = cli_test::run_cli(
        {"--port", sim.device(), "monitor", "--publish", plain("lab/a"), "--mqtt-auth",
         auth_.string(), "--alarm", "current>650", "--alarm-loops", "2"});
    EXPECT_EQ(result.code, 7) << result.err;
    // The command has ended by now, but the subscriber is a separate process and may still be
    // writing its file.
    ASSERT_TRUE(wait_until(
        [&] {
            for (const Json& e : payloads(sub_out, "lab/a/event")) {
                if (e["event"] == "alarm current>650") {
                    return true;
                }
            }
            return false;
        },
        kWait))
        << result.err;
    bool stated = false;
    for (const Json& state : payloads(sub_out, "lab/a/state")) {
        // States without an alarms key count as an empty list, and one state naming the alarm is
        // enough.
        stated = stated || state.value("alarms", Json::array()) == Json::array({"current>650"});
    }
    EXPECT_TRUE(stated);
}

TEST_F(BrokerTest, EventsOfSetFramesStartAndStop) {
    SimProcess sim;
    const auto sub_out = dir_ / "sub.out";
    const auto sub = broker_->subscribe("lab/e/#", sub_out);
    // Declared before the publisher, which is constructed on it, so the publisher is destroyed
    // first.
    connection::Connection connection(engine::OnRead::MoveSliders);
    std::ostringstream messages;
    auto options = publish::publish_options(plain("lab/e"), std::nullopt, auth_.string());
    publish::Publisher publisher(options, connection);
    QObject::connect(&publisher, &publish::Publisher::message, &publisher,
                     [&](const QString& text) { messages << text.toStdString() << "\n"; });
    publisher.start();
    connection.start();
    connection.open(sim.device());
    // Connection and publisher both live on this thread and need its event loop, so this wait
    // processes events where wait_until() would only sleep.
    const auto run_until = [&](const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + kWait;
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        return done();
    };
    // Both sides have to be ready first: the board's settings known and the broker reached.
    ASSERT_TRUE(run_until([&] { return connection.board().all_known() && publisher.broker_up(); }))
        << messages.str();
    connection.move_setting(engine::Setting::Power, 70);
    connection.send_action(engine::Action::Start);
    // Stop is sent only after the simulator has logged the Start frame, so both actions reach the
    // board separately. The result is not checked here; a missing start shows up in the events
    // below.
    run_until([&] {
        return sim.has_logged(engine::escape(engine::action_frame(engine::Action::Start)));
    });
    connection.send_action(engine::Action::Stop);
    const auto events = [&] {
        // A set, so neither the order of the events nor repeats are compared.
        std::set<std::string> names;
        for (const Json& e : payloads(sub_out, "lab/e/event")) {
            names.insert(e["event"].get<std::string>());
        }
        return names;
    };
    EXPECT_TRUE(run_until([&] {
        const auto names = events();
        return names.contains("set p=70") && names.contains("start") && names.contains("stop");
    })) << read_text(sub_out);
    EXPECT_TRUE(events().contains("connected"));
    publisher.finish();
    connection.close();
}

// The broker killed and started again under a running monitor: the board
// is polled at the same beat throughout, the readings lost are counted and
// said, and the state is there again.
TEST_F(BrokerTest, BrokerKilledAndStartedAgain) {
    SimProcess sim;
    ::setenv(publish::kUserVariable, kUser, 1);
    ::setenv(publish::kPasswordVariable, kPassword, 1);
    // The credentials come through the environment this time, with no --mqtt-auth. The variables
    // are needed only while the child is started and are removed straight after, so later tests in
    // this process do not inherit them.
    CliProcess cli({"--port", sim.device(), "monitor", "--jsonl", "--publish", plain("lab/r")});
    ::unsetenv(publish::kUserVariable);
    ::unsetenv(publish::kPasswordVariable);
    const auto loops_at_least = [&](std::size_t n) {
        return cli.wait_for_output(
            [&](const std::string& out) { return lines_of(out).size() >= n; }, kWait);
    };
    ASSERT_TRUE(loops_at_least(3));
    // A retained state proves that the monitor had reached the broker before it is killed;
    // otherwise the test would only show a late first connection.
    ASSERT_TRUE(wait_until([&] { return !broker_->retained("lab/r/state").empty(); }, kWait));
    broker_->kill_now();
    // The count includes the loops before the kill, so reaching twelve shows that the monitor kept
    // printing with the broker gone.
    ASSERT_TRUE(loops_at_least(12));
    broker_->restart();
    // The restarted broker remembers nothing, so a connected state found now was sent by the
    // monitor after it reconnected.
    EXPECT_TRUE(wait_until(
        [&] {
            const std::string text = broker_->retained("lab/r/state");
            return !text.empty() && Json::parse(text)["state"] == "connected";
        },
        60s));
    // Readings flow again after the state is back.
    const auto sub_out = dir_ / "sub.out";
    const auto sub = broker_->subscribe("lab/r/reading", sub_out);
    EXPECT_TRUE(wait_until([&] { return payloads(sub_out, "lab/r/reading").size() >= 3; }, kWait));
    cli.send_signal(SIGTERM);
    const cli_test::CliResult result = cli.finish();
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(count_of(result.err, "readings are dropped until"), 1U) << result.err;
    EXPECT_EQ(count_of(result.err, "reached again;"), 1U) << result.err;
    // The leading space keeps counts such as "10 readings" from matching. At least one reading
    // must have been counted as lost.
    EXPECT_EQ(count_of(result.err, " 0 readings dropped while it was away"), 0U) << result.err;
    // The loop's beat, from the board's own log: one potentiometer query a
    // loop, never a loop's worth of frames held back by the broker.
    const std::string loop_query = engine::escape(engine::query_frame('t'));
    // -1 stands for no query seen yet, so the first one opens no gap. Queries at 100, 400 and 900
    // ms would give gaps of 300 and 500, and widest would end at 500.
    long long last = -1;
    long long widest = 0;
    std::size_t loops = 0;
    for (const auto& line : sim.log_lines()) {
        if (line.frame == loop_query) {
            if (last >= 0) {
                widest = std::max(widest, line.ms - last);
            }
            last = line.ms;
            ++loops;
        }
    }
    // Twelve loops before the restart and three published after it.
    EXPECT_GE(loops, 15U);
    EXPECT_LT(widest, 1000) << "a monitoring loop waited " << widest << " ms";
}

// A broker that refuses us says so once, and the board is polled exactly as
// without publishing.
TEST_F(BrokerTest, WrongPasswordAndUnknownCaAreOneMessageEach) {
    // The file has the right user and a permitted mode, so the refusal comes from the broker and
    // not from the check of the file.
    const auto wrong = dir_ / "wrong";
    std::ofstream(wrong) << kUser << "\nnot-the-password\n";
    ::chmod(wrong.c_str(), 0600);
    // Reduced to the distinct frames: how often and in which order they were sent may vary between
    // runs, but publishing must not add or remove a kind of frame.
    const auto frames_of = [](const SimProcess& sim) {
        std::set<std::string> frames;
        for (const auto& line : sim.log_lines()) {
            frames.insert(line.frame);
        }
        return frames;
    };
    // The measure for the cases below: the frames of a six-loop run without publishing.
    std::set<std::string> plain_frames;
    {
        SimProcess sim;
        const auto r = cli_test::run_cli({"--port", sim.device(), "monitor", "--count", "6"});
        ASSERT_EQ(r.code, 0) << r.err;
        plain_frames = frames_of(sim);
    }
    // The first case fails on the password over plain TCP, the second on the certificate, with the
    // right password but the CA that did not sign it.
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"--publish", plain("lab/w"), "--mqtt-auth", wrong.string()}, "refused"},
        {{"--publish", tls("lab/w"), "--ca", broker_->other_ca().string(), "--mqtt-auth",
          auth_.string()},
         "certificate verify failed"},
    };
    for (const auto& c : cases) {
        // A new simulator for each case, so its log holds the frames of this run alone.
        SimProcess sim;
        std::vector<std::string> args{"--port", sim.device(), "monitor", "--count", "6"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = cli_test::run_cli(args);
        // A refusing broker is no failure of the monitor: it ends normally after its six loops and
        // prints all six lines.
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(count_of(r.err, "readings are dropped until"), 1U) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(count_of(r.err, "not-the-password"), 0U) << r.err;
        EXPECT_EQ(lines_of(r.out).size(), 6U);
        EXPECT_EQ(frames_of(sim), plain_frames);
    }
}

}  // namespace
}  // namespace openframe::publish_test

int main(int argc, char* argv[]) {
    // The test program has its own main because the in-process test needs an application object
    // for its event loop. It must live until the tests have run.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
