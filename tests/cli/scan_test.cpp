// openframe-cli scan against the simulated board, checked through the board's
// frame log: what the scan drove it with, and that it was put back.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/cli/cli_process.h"
#include "tests/support/sim_process.h"

namespace openframe::cli_test {
namespace {

using namespace std::chrono_literals;
using test_support::LogLine;
using test_support::SimProcess;

// The simulator's resonance, 28 kHz, lies between these two table indices.
constexpr int kBelowResonance = 171;  // 27.954 kHz
constexpr int kAboveResonance = 172;  // 28.060 kHz

// The board as it powers up in these tests, and what must come back.
const std::vector<std::string> kBoard{"--set", "f=172", "--set", "p=60", "--set", "r=10"};

// The port goes in front of the subcommand. The arguments are taken by value, so the caller's list
// stays as it was.
std::vector<std::string> with_port(const SimProcess& sim, std::vector<std::string> args) {
    args.insert(args.begin(), {"--port", sim.device()});
    return args;
}

// The common settings come first and the test's own options after them.
std::vector<std::string> sim_args(std::vector<std::string> extra) {
    extra.insert(extra.begin(), kBoard.begin(), kBoard.end());
    return extra;
}

// Text for failure messages: one line per frame, its time in ms and then the frame.
std::string dump(const std::vector<LogLine>& lines) {
    std::string out;
    for (const auto& l : lines) {
        out += std::to_string(l.ms) + " " + l.frame + "\n";
    }
    return out;
}

// Skips the four characters before the digits: "#04p025\r" gives "025", read as decimal 25. A
// frame without digits there makes stoi throw, so callers check the prefix first.
int value_of(const std::string& frame) {
    return std::stoi(frame.substr(4, 3));
}

// The frame log read as a scan: what went out before the power cap, between
// it and the Stop (or the end), and what came after it.
struct ScanLog {
    std::vector<std::string> before;
    std::vector<std::string> during;
    std::vector<std::string> after;
};

ScanLog split_log(const std::vector<LogLine>& log, int cap) {
    // The log shows the carriage return as a backslash and an r, hence the doubled backslash. For
    // a cap of 25 the text is nine characters and a terminator, well within 16.
    char cap_frame[16];
    std::snprintf(cap_frame, sizeof cap_frame, "#04p%03d\\r", cap);
    ScanLog out;
    bool started = false;
    bool stopped = false;
    for (const LogLine& l : log) {
        // Queries change nothing on the board, so they are left out of all three lists.
        if (l.frame[0] == '%') {
            continue;
        }
        // The cap frame itself counts as during. If it never appears, everything lands in before,
        // and expect_scan_frames then fails because it sees no frequency.
        started = started || l.frame == cap_frame;
        if (!started) {
            out.before.push_back(l.frame);
            continue;
        }
        (stopped ? out.after : out.during).push_back(l.frame);
        // Set only after the frame is stored, so the first Stop closes during and after begins
        // with the frame that follows it.
        stopped = stopped || l.frame == "@04stop\\r";
    }
    return out;
}

// The log's last word on each of f, p and r, and on the output.
void expect_restored(const std::vector<LogLine>& log, bool on) {
    // Each later frame overwrites the earlier one, leaving the last. A setting the scan never
    // wrote stays empty and fails below, so a restore has to be visible in the log.
    std::string last_f, last_p, last_r, last_action;
    for (const LogLine& l : log) {
        const std::string& f = l.frame;
        EXPECT_NE(f, "@04wr\\r") << "the scan wrote to flash\n" << dump(log);
        if (f.starts_with("#04f")) {
            last_f = f;
        } else if (f.starts_with("#04p")) {
            last_p = f;
        } else if (f.starts_with("#04r")) {
            last_r = f;
        } else if (f.starts_with("@04")) {
            last_action = f;
        }
    }
    // These three frames spell out kBoard's f=172, p=60 and r=10 and must change along with it.
    EXPECT_EQ(last_f, "#04f172\\r") << dump(log);
    EXPECT_EQ(last_p, "#04p060\\r") << dump(log);
    EXPECT_EQ(last_r, "#04r010\\r") << dump(log);
    // A board that was on before the scan need not show any action frame, so there is no last one
    // to check.
    if (!on) {
        EXPECT_EQ(last_action, "@04stop\\r") << dump(log);
    }
}

// During the scan: tracking off before the first frequency, the power never
// above the cap, every frequency within the range.
void expect_scan_frames(const ScanLog& scan, int cap, int from, int to) {
    // The two flags pin the order: #04r000 has to come before the first frequency, and no tracking
    // frame may follow one.
    bool tracking_off = false;
    bool frequency_seen = false;
    for (const std::string& f : scan.during) {
        if (f.starts_with("#04r")) {
            EXPECT_EQ(f, "#04r000\\r");
            EXPECT_FALSE(frequency_seen) << "tracking went off after a frequency step";
            tracking_off = true;
        } else if (f.starts_with("#04p")) {
            EXPECT_LE(value_of(f), cap) << f;
        } else if (f.starts_with("#04f")) {
            EXPECT_TRUE(tracking_off) << "a frequency step before #04r000";
            frequency_seen = true;
            EXPECT_GE(value_of(f), from) << f;
            EXPECT_LE(value_of(f), to) << f;
        }
    }
    // Without this an empty list would pass, since the loop would have nothing to check.
    EXPECT_TRUE(frequency_seen);
}

TEST(CliScan, WithoutYesSendsNothingAndExits2) {
    const SimProcess sim(kBoard);
    const CliResult r = run_cli(with_port(sim, {"scan", "--json"}));
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_NE(r.err.find("--yes"), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty());
    EXPECT_TRUE(sim.log_lines().empty()) << dump(sim.log_lines());
}

TEST(CliScan, FindsTheSimulatedResonanceAndPutsTheBoardBack) {
    const SimProcess sim(kBoard);
    const CliResult r = run_cli(with_port(sim, {"scan", "--from", "164", "--to", "180", "--power",
                                                "25", "--json", "--yes"}),
                                60s);
    ASSERT_EQ(r.code, 0) << r.err;
    const auto result = nlohmann::json::parse(r.out);
    const int suggested = result["suggested_index"];
    // 28 kHz lies between two table entries, so either neighbour is a right answer.
    EXPECT_TRUE(suggested == kBelowResonance || suggested == kAboveResonance) << r.out;
    EXPECT_EQ(result["basis"], "phase");
    EXPECT_EQ(result["phase_crossing_index"], suggested);
    // The two neighbours are 0.046 and 0.060 kHz away and fit in 0.07. The next index out is about
    // 0.11 kHz further and does not.
    EXPECT_NEAR(result["suggested_khz"].get<double>(), 28.0, 0.07);
    const int peak = result["peak_current_index"];
    EXPECT_LE(std::abs(peak - suggested), 4) << r.out;
    // 164 to 180 inclusive is 17 steps. The check is fatal because the loop below indexes that
    // many rows.
    ASSERT_EQ(result["steps"].size(), 17u);
    for (std::size_t i = 0; i < 17; ++i) {
        const auto& row = result["steps"][i];
        EXPECT_EQ(row["index"], 164 + static_cast<int>(i));
        EXPECT_EQ(row["tracking"], 0) << "tracking range 0 keeps the board on the index";
        EXPECT_GT(row["current"].get<int>(), 0) << "the output was on";
        EXPECT_TRUE(row["ac_current"].is_number());
    }

    const auto log = sim.log_lines();
    const ScanLog scan = split_log(log, 25);
    EXPECT_TRUE(scan.before.empty()) << "the first pass only reads\n" << dump(log);
    expect_scan_frames(scan, 25, 164, 180);
    EXPECT_EQ(std::count(scan.during.begin(), scan.during.end(), "@04start\\r"), 1);
    // The exact list also fixes the order: power returns to 60, above the cap of 25, only once the
    // output has been stopped.
    EXPECT_EQ(scan.after, (std::vector<std::string>{"#04f172\\r", "#04p060\\r", "#04r010\\r"}))
        << dump(log);
    expect_restored(log, false);
}

TEST(CliScan, CsvRowsOnABoardAlreadyOnLeaveItOn) {
    const SimProcess sim(sim_args({"--status", "1", "--short"}));
    const CliResult r = run_cli(
        with_port(sim, {"scan", "--from", "168", "--to", "176", "--step", "2", "--csv", "--yes"}),
        30s);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, r.out.find("\r\n")), "index,khz,phase,current,tracking,ac_current");
    EXPECT_NE(r.out.find("\r\n168,27.636,"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\r\n176,28.504,"), std::string::npos) << r.out;
    // 168 to 176 by 2 gives five rows, and the header makes six lines.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 6) << r.out;
    EXPECT_TRUE(r.out.ends_with(",\r\n")) << "short replies: no AC current\n" << r.out;
    // The suggestion goes to stderr, which leaves stdout as pure CSV.
    EXPECT_NE(r.err.find("suggested index"), std::string::npos) << r.err;

    const auto log = sim.log_lines();
    // With no Stop expected, the whole log is checked directly instead of being split.
    for (const LogLine& l : log) {
        EXPECT_FALSE(l.frame.starts_with("@04")) << "an output already on is left alone\n"
                                                 << dump(log);
    }
    expect_restored(log, true);
}

TEST(CliScan, AnErrorStatusMidScanExits4AfterRestoring) {
    const SimProcess sim(sim_args({"--status-after", "4", "4"}));
    const CliResult r =
        run_cli(with_port(sim, {"scan", "--from", "150", "--to", "190", "--yes"}), 60s);
    EXPECT_EQ(r.code, 4) << r.err;
    EXPECT_NE(r.err.find("the board reported Status - Overcurrent"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Restored frequency 28.060 kHz, power 60 %, tracking range 10"),
              std::string::npos)
        << r.err;
    const auto log = sim.log_lines();
    // No --power is given here, so 20 is the cap the scan uses by itself.
    const ScanLog scan = split_log(log, 20);
    // The upper bound is 160, not the requested 190: the scan has to break off within ten indices
    // of its start.
    expect_scan_frames(scan, 20, 150, 160);
    EXPECT_EQ(scan.after, (std::vector<std::string>{"#04f172\\r", "#04p060\\r", "#04r010\\r"}))
        << dump(log);
    expect_restored(log, false);
}

TEST(CliScan, SigintStopsTheScanAndRestores) {
    const SimProcess sim(kBoard);
    // Started without waiting for its end, so that a signal can be sent while it runs.
    CliProcess scan(with_port(sim, {"scan", "--yes"}));
    // The first row shows that the scan is under way, so the signal arrives when there is
    // something to restore.
    ASSERT_TRUE(scan.wait_for_output(
        [](const std::string& out) { return out.find("index=132") != std::string::npos; }, 15s));
    scan.send_signal(SIGINT);
    const CliResult r = scan.finish();
    // 128 plus SIGINT's number, 2, as a shell reports it.
    EXPECT_EQ(r.code, 130) << r.err;
    EXPECT_NE(r.err.find("Resonance scan cancelled. Restored"), std::string::npos) << r.err;
    // rfind at position 0 tests for a prefix: the rows already measured are still printed,
    // beginning with index 132.
    EXPECT_EQ(r.out.rfind("index=132  khz=24.570  phase=", 0), 0u) << r.out;
    expect_restored(sim.log_lines(), false);
}

}  // namespace
}  // namespace openframe::cli_test
