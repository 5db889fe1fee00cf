// openframe-cli with --port naming a board behind ser2net on 127.0.0.1.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/protocol.h"
#include "tests/cli/cli_process.h"
#include "tests/support/require.h"
#include "tests/support/ser2net_process.h"
#include "tests/support/sim_process.h"

namespace openframe::cli_test {
namespace {

using namespace std::chrono_literals;
using test_support::LogLine;
using test_support::Ser2netProcess;
using test_support::SimProcess;

class CliOverNetwork : public testing::Test {
  protected:
    void SetUp() override { OPENFRAME_GTEST_REQUIRE(test_support::require_ser2net()); }
};

bool board_got(const SimProcess& sim, const std::string& frame) {
    const std::string escaped = engine::escape(frame);
    return sim.wait_for_log([&](const LogLine& l) { return l.frame == escaped; }, 3s).has_value();
}

std::size_t line_count(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Standard error's lines other than the note on whose line settings apply.
std::size_t message_count(const std::string& err) {
    std::size_t count = 0;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);) {
        if (line.find("line settings are the server's") == std::string::npos) {
            ++count;
        }
    }
    return count;
}

TEST_F(CliOverNetwork, InfoSetAndMonitorThroughBothNames) {
    const SimProcess sim({"--set", "p=30", "--status", "1", "--firmware", "2.1"});
    const Ser2netProcess server(sim.device(), sim.temp_dir());
    int value = 40;
    for (const std::string& port : {server.raw_name(), server.rfc2217_name()}) {
        const CliResult info = run_cli({"--port", port, "info", "--json"});
        ASSERT_EQ(info.code, 0) << port << ": " << info.err;
        EXPECT_EQ(nlohmann::json::parse(info.out)["version"], "SR2.1") << port;

        const std::string setting = "p=" + std::to_string(++value);
        const CliResult set = run_cli({"--port", port, "set", setting, "--json"});
        ASSERT_EQ(set.code, 0) << port << ": " << set.err;
        EXPECT_EQ(nlohmann::json::parse(set.out)["p"]["value"], value) << port;
        EXPECT_TRUE(board_got(sim, "#04p0" + std::to_string(value) + "\r")) << port;

        const CliResult monitor = run_cli({"--port", port, "monitor", "--count", "3", "--jsonl"});
        ASSERT_EQ(monitor.code, 0) << port << ": " << monitor.err;
        EXPECT_EQ(line_count(monitor.out), 3U) << monitor.out;
        // A reply that missed its loop leaves its field empty; the others say ON.
        std::istringstream rows(monitor.out);
        int on = 0;
        for (std::string row; std::getline(rows, row);) {
            const auto status = nlohmann::json::parse(row)["status_code"];
            EXPECT_TRUE(status.is_null() || status == 1) << row;
            if (status == 1) {
                ++on;
            }
        }
        EXPECT_GE(on, 1) << monitor.out;
        // What the operator should know about the line goes to stderr.
        if (port == server.raw_name()) {
            EXPECT_NE(monitor.err.find("line settings are the server's"), std::string::npos);
        } else {
            EXPECT_TRUE(monitor.err.empty()) << monitor.err;
        }
    }
    const CliResult refused = run_cli({"--port", server.telnet_name(), "get", "p"});
    EXPECT_EQ(refused.code, 0) << refused.err;
    EXPECT_NE(refused.err.find("refused COM-PORT-OPTION"), std::string::npos) << refused.err;
}

// ser2net holds the board's device a moment after a client has left and
// turns a connection to its other port away meanwhile: commands back to back,
// each on the other port from the one before, all get through.
TEST_F(CliOverNetwork, BackToBackCommandsAlternatingPortsAllGetThrough) {
    const SimProcess sim({"--status", "1", "--firmware", "2.1"});
    const Ser2netProcess server(sim.device(), sim.temp_dir());
    constexpr int kCommands = 40;
    int failed = 0;
    for (int i = 0; i < kCommands; ++i) {
        const std::string port = i % 2 == 0 ? server.raw_name() : server.rfc2217_name();
        const bool info = i % 4 < 2;
        const CliResult r = info ? run_cli({"--port", port, "info", "--json"})
                                 : run_cli({"--port", port, "monitor", "--count", "1", "--jsonl"});
        const std::string what = "command " + std::to_string(i + 1) + " (" +
                                 (info ? "info" : "monitor") + " on " + port + ")";
        if (r.code != 0) {
            ++failed;
            ADD_FAILURE() << what << " exited " << r.code << ": " << r.err;
            continue;
        }
        EXPECT_EQ(message_count(r.err), 0U) << what << ": " << r.err;
        if (info) {
            EXPECT_EQ(nlohmann::json::parse(r.out)["version"], "SR2.1") << what;
        } else {
            EXPECT_EQ(line_count(r.out), 1U) << what << ": " << r.out;
        }
    }
    EXPECT_EQ(failed, 0) << "of " << kCommands << " commands";
}

// A command started while another one holds the board through the server's
// other port gets through once that one ends, within the connect time-out.
TEST_F(CliOverNetwork, CommandWaitsForTheOtherPortsCommandToEnd) {
    const SimProcess sim({"--status", "1", "--firmware", "2.1"});
    const Ser2netProcess server(sim.device(), sim.temp_dir());
    for (const bool raw_first : {true, false}) {
        const std::string first = raw_first ? server.raw_name() : server.rfc2217_name();
        const std::string second = raw_first ? server.rfc2217_name() : server.raw_name();
        // One loop to go after its first line: it ends well inside the time-out.
        CliProcess holder({"--port", first, "monitor", "--count", "2", "--jsonl"});
        ASSERT_TRUE(holder.wait_for_output(
            [](const std::string& out) { return line_count(out) >= 1; }, 10s));
        const CliResult info = run_cli({"--port", second, "info", "--json"});
        const CliResult held = holder.finish();
        EXPECT_EQ(held.code, 0) << first << ": " << held.err;
        EXPECT_EQ(info.code, 0) << second << " while " << first << " held the board: " << info.err;
        if (info.code == 0) {
            EXPECT_EQ(nlohmann::json::parse(info.out)["version"], "SR2.1") << second;
        }
    }
}

TEST_F(CliOverNetwork, UnreachableServerExits3AndAMalformedNameIsAUsageError) {
    const std::string closed = std::to_string(test_support::free_tcp_port());
    const CliResult refused = run_cli({"--port", "socket://127.0.0.1:" + closed, "info"});
    EXPECT_EQ(refused.code, 3) << refused.err;
    EXPECT_NE(refused.err.find("refused"), std::string::npos) << refused.err;

    for (const std::string port : {"socket://127.0.0.1", "rfc2217://[::1:7000", "socket://h:0"}) {
        const CliResult r = run_cli({"--port", port, "info"});
        EXPECT_EQ(r.code, 2) << port << ": " << r.err;
        EXPECT_NE(r.err.find("HOST:PORT"), std::string::npos) << r.err;
    }
}

TEST_F(CliOverNetwork, ServerKilledDuringMonitorExits6) {
    const SimProcess sim;
    Ser2netProcess server(sim.device(), sim.temp_dir());
    for (const std::string& port : {server.raw_name(), server.rfc2217_name()}) {
        CliProcess monitor({"--port", port, "monitor"});
        ASSERT_TRUE(monitor.wait_for_output(
            [](const std::string& out) { return line_count(out) >= 1; }, 10s));
        server.kill_now();
        const CliResult r = monitor.finish();
        EXPECT_EQ(r.code, 6) << port << ": " << r.err;
        EXPECT_NE(r.err.find("function failed (win error code: "), std::string::npos) << r.err;
        server.restart();
    }
}

// The server stopped under a watching command, twenty times: exit 6 and one
// message every time.
TEST_F(CliOverNetwork, ServerStoppedIsExit6AndOneMessageEveryTime) {
    const SimProcess sim;
    Ser2netProcess server(sim.device(), sim.temp_dir());
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        CliProcess monitor({"--port", server.raw_name(), "monitor"});
        ASSERT_TRUE(monitor.wait_for_output(
            [](const std::string& out) { return line_count(out) >= 2; }, 10s));
        server.kill_now();
        const CliResult r = monitor.finish();
        EXPECT_EQ(r.code, 6) << r.err;
        EXPECT_EQ(message_count(r.err), 1U) << r.err;
        server.restart();
    }
}

// A scan cut by the lost line cannot put the board back: it says so, and
// that the output may still be on at the scan's power.
TEST_F(CliOverNetwork, ScanCutByTheLineSaysTheOutputMayStillBeOn) {
    const SimProcess sim;
    Ser2netProcess server(sim.device(), sim.temp_dir());
    CliProcess scan({"--port", server.raw_name(), "scan", "--from", "100", "--to", "160", "--power",
                     "20", "--csv", "--yes"});
    ASSERT_TRUE(
        scan.wait_for_output([](const std::string& out) { return line_count(out) >= 3; }, 30s));
    server.kill_now();
    const CliResult r = scan.finish();
    EXPECT_EQ(r.code, 6) << r.err;
    EXPECT_EQ(message_count(r.err), 1U) << r.err;
    EXPECT_NE(r.err.find("Resonance scan aborted: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Not restored: frequency "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("The output may still be ON at up to 20 % power, tracking range 0, "
                         "frequency "),
              std::string::npos)
        << r.err;
}

}  // namespace
}  // namespace openframe::cli_test
