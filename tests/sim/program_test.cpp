// The simulator as a process on a real pty, the way the panel meets it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/wait.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/protocol.h"
#include "tests/support/pty.h"
#include "tests/support/sim_process.h"
#include "tests/support/special_files.h"

using namespace openframe;

namespace {

using namespace std::chrono_literals;
using test_support::LogLine;
using test_support::Pty;
using test_support::SimProcess;

// Generous: the machine may be busy.
constexpr auto kPatience = 5s;

// A directory for the test's own files, removed with them.
struct TempDir {
    // The initializer runs at construction, so a TempDir that exists always has its directory.
    // mkdtemp replaces the XXXXXX in place, which is why the pattern is a mutable string and is
    // read again afterwards.
    std::filesystem::path path = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "boardsim-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        return std::filesystem::path(pattern);
    }();
    // The overload taking an error_code reports a failure without throwing, as a destructor must
    // not throw.
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

// A place for the simulator's symlink, cleaned up should the simulator fail to.
struct LinkPath {
    // The process id keeps test programs running at the same time from sharing a link. Nothing is
    // created here; the simulator makes the link.
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("boardsim-link-" + std::to_string(getpid()));
    ~LinkPath() {
        std::error_code ignored;
        // Removing a path that is already gone is no error, which is the usual case after a clean
        // exit.
        std::filesystem::remove(path, ignored);
    }
};

// The answer is taken to be whatever ends at the next CR, so a caller should have read the replies
// to earlier queries before asking again.
std::string ask(Pty& port, const std::string& frame) {
    port.send(frame);
    return port.receive_through("\r", kPatience);
}

TEST(SimProgram, AnswersOverThePty) {
    SimProcess sim({"--firmware", "3.1"});
    Pty port = Pty::panel(sim.device());
    struct Exchange {
        std::string sent;
        std::string reply;  // empty: none expected
    };
    // The rows share one simulator and build on each other: p is set to 080 and then read back as
    // 080, and start is what makes the status read 001. Frames to the board carry address 04, its
    // replies 02.
    const Exchange table[] = {
        {"#04p080\r", ""},       {"%04p\r", "#02p080\r"},    {"@04start\r", ""},
        {"%04b\r", "#02b001\r"}, {"%@04SR\r", "#02SR3.1\r"},
    };
    for (const auto& e : table) {
        SCOPED_TRACE(engine::escape(e.sent));
        port.send(e.sent);
        // Frames without a reply are not waited for. An unexpected answer would still show,
        // because it would arrive ahead of the reply that the next row reads.
        if (!e.reply.empty()) {
            EXPECT_EQ(engine::escape(port.receive_through("\r", kPatience)),
                      engine::escape(e.reply));
        }
    }
    const auto measurements = ask(port, engine::query_frame('?'));
    EXPECT_EQ(engine::read_measurements(measurements).form, engine::MeasureForm::Long)
        << engine::escape(measurements);
}

TEST(SimProgram, KeepsServingWhenThePortIsClosedAndOpenedAgain) {
    SimProcess sim;
    {
        Pty port = Pty::panel(sim.device());
        EXPECT_EQ(ask(port, "%04f\r"), "#02f128\r");
    }
    // Between the two sessions nobody has the port open.
    ASSERT_TRUE(sim.wait_for_log([](const LogLine& l) { return l.frame == "%04f\\r"; }, kPatience));
    // The second session must find the same process still serving the same device, although the
    // last reader has closed it in between.
    Pty port = Pty::panel(sim.device());
    EXPECT_EQ(ask(port, "%04p\r"), "#02p060\r");
    EXPECT_TRUE(sim.running());
}

TEST(SimProgram, LogsEveryReceivedFrameEscapedWithItsTime) {
    SimProcess sim;
    Pty port = Pty::panel(sim.device());
    // The middle frame is no request at all, yet it must be logged like the others.
    const std::vector<std::string> sent{"#04p060\r", "junk\t\r", "%04?\r"};
    for (const auto& frame : sent) {
        port.send(frame);
    }
    // Frames are logged in the order received, so once the last one shows, the earlier ones are
    // there to be counted. The log holds the escaped text, hence the backslash and "r" instead of
    // a real CR.
    ASSERT_TRUE(sim.wait_for_log([](const LogLine& l) { return l.frame == "%04?\\r"; }, kPatience));
    const auto lines = sim.log_lines();
    ASSERT_EQ(lines.size(), sent.size());
    long long previous = 0;
    for (std::size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(lines[i].frame, engine::escape(sent[i]));
        // Two frames may fall in the same millisecond, so equal times are accepted and only a step
        // back fails.
        EXPECT_GE(lines[i].ms, previous);
        previous = lines[i].ms;
    }
}

// The name serves three times: as the value of --fault, as the test's suffix and in failure
// messages. A plain function pointer is enough for the check, since the lambdas in the table
// capture nothing.
struct FaultCase {
    const char* name;
    // Given the open port, checks what the fault does.
    void (*check)(Pty& port);
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the bytes of
// the struct.
void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

class SimFaultModes : public testing::TestWithParam<FaultCase> {};

TEST_P(SimFaultModes, DoWhatTheySay) {
    // With --fault-every 1 the first reply is already faulty, so each check needs just one query.
    std::vector<std::string> args{"--fault", GetParam().name, "--fault-every", "1"};
    SimProcess sim(args);
    Pty port = Pty::panel(sim.device());
    GetParam().check(port);
}

const FaultCase kFaultCases[] = {
    {"silent",
     [](Pty& port) {
         port.send("%04f\r");
         EXPECT_EQ(engine::escape(port.drain(300ms)), "");
     }},
    {"stray",
     [](Pty& port) {
         port.send("%04f\r");
         const auto r =
             port.receive_until([](std::string_view s) { return s.size() >= 9; }, kPatience);
         EXPECT_EQ(engine::escape(r), "\\r#02f128\\r");
     }},
    {"garble",
     [](Pty& port) {
         const auto r = ask(port, "%04f\r");
         EXPECT_FALSE(engine::reply_matches(r, "f")) << engine::escape(r);
         // Eight is the length of the true reply "#02f128\r": the garbled one has wrong bytes, but
         // none missing or added.
         EXPECT_EQ(r.size(), 8u) << engine::escape(r);
     }},
    {"slow",
     [](Pty& port) {
         // The clock starts before the send, so the time measured can only be longer than the
         // board's own delay, never shorter.
         const auto asked = std::chrono::steady_clock::now();
         port.send("%04f\r");
         const auto first =
             port.receive_until([](std::string_view s) { return !s.empty(); }, kPatience);
         const auto waited = std::chrono::steady_clock::now() - asked;
         ASSERT_FALSE(first.empty());
         EXPECT_EQ(first.front(), '#');
         // Only a lower bound is checked, because a busy machine may add any amount of delay.
         EXPECT_GE(waited, 70ms);
     }},
    {"unsolicited",
     [](Pty& port) {
         // Nothing is sent in this case, so whatever arrives was not asked for.
         const auto r =
             port.receive_until([](std::string_view s) { return !s.empty(); }, kPatience);
         EXPECT_FALSE(r.empty()) << "nothing arrived unasked";
     }},
    {"burst",
     [](Pty& port) {
         port.send("%04f\r");
         const auto r =
             port.receive_until([](std::string_view s) { return s.size() > 20; }, kPatience);
         EXPECT_GT(r.size(), 20u) << engine::escape(r);
         EXPECT_EQ(r.substr(0, 8), "#02f128\r");
     }},
};

// GoogleTest accepts only letters, digits and underscores in these suffixes, so a new mode's name
// must keep to them.
INSTANTIATE_TEST_SUITE_P(Sim, SimFaultModes, testing::ValuesIn(kFaultCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(SimProgram, FaultsHitOnlyEveryThirdReplyByDefault) {
    SimProcess sim({"--fault", "garble"});
    Pty port = Pty::panel(sim.device());
    for (int n = 1; n <= 6; ++n) {
        const auto r = ask(port, "%04p\r");
        // For n from 1 to 6 the remainder is zero at 3 and 6, so exactly those two replies must
        // fail to match and the other four must be intact.
        EXPECT_EQ(engine::reply_matches(r, "p"), n % 3 != 0)
            << "reply " << n << ": " << engine::escape(r);
    }
}

TEST(SimProgram, HangsUpAfterTheGivenTimeAndExits) {
    SimProcess sim({"--hangup-after", "0.5"});
    Pty port = Pty::panel(sim.device());
    // The port has to fail first, as the panel would see it; after that the process must also end
    // by itself, without a signal from the test.
    EXPECT_TRUE(port.wait_for_end(kPatience)) << "the port never failed";
    const auto exit = sim.wait_for_exit(kPatience);
    ASSERT_TRUE(exit.has_value()) << "still running after the hang-up";
    EXPECT_TRUE(exit->clean()) << "code " << exit->code << " signal " << exit->signal;
}

TEST(SimProgram, RaisesTheStatusAfterTheGivenTimeAndStopClearsIt) {
    SimProcess sim({"--status", "1", "--status-after", "0.4", "4"});
    Pty port = Pty::panel(sim.device());
    // This relies on the first query being answered before the 0.4 s are over, while the status is
    // still the 1 given at the start.
    EXPECT_EQ(ask(port, "%04b\r"), "#02b001\r");
    std::string status;
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    // Polling ends on the new status or at the deadline. The last reply stays in status, so a
    // failure shows what the board was still saying.
    while (status != "#02b004\r" && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(50ms);
        status = ask(port, "%04b\r");
    }
    EXPECT_EQ(engine::escape(status), "#02b004\\r");
    // Once only: Stop puts it back to OFF and it stays there.
    port.send("@04stop\r");
    EXPECT_EQ(ask(port, "%04b\r"), "#02b000\r");
    // The pause leaves time for a change that wrongly repeats to show up in the second query.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(ask(port, "%04b\r"), "#02b000\r");
}

TEST(SimProgram, StopSignalsEndItCleanlyAndRemoveTheLink) {
    for (const int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig == SIGTERM ? "SIGTERM" : "SIGINT");
        // Declared before the simulator and so destroyed after it: the process is gone by the time
        // the leftover link is removed.
        const LinkPath link;
        SimProcess sim({"--link", link.path.string()});
        ASSERT_TRUE(std::filesystem::is_symlink(link.path));
        EXPECT_EQ(std::filesystem::read_symlink(link.path), sim.device());
        {
            // The port is opened through the link, which shows that it leads to a working device.
            // The block closes it again before the signal is sent.
            Pty port = Pty::panel(link.path.string());
            EXPECT_EQ(ask(port, "%04d\r"), "#02d000\r");
        }
        const auto exit = sim.stop(sig);
        EXPECT_TRUE(exit.clean()) << "code " << exit.code << " signal " << exit.signal;
        // symlink_status looks at the link itself. A plain exists(path) follows it, and would call
        // a leftover link to a vanished device absent.
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link.path)));
    }
}

TEST(SimProgram, RefusesBadArgumentsBeforeNamingADevice) {
    // The constructor itself must throw: a simulator that refuses its arguments never gets as far
    // as naming a device.
    EXPECT_THROW(SimProcess({"--fault", "loud"}), test_support::SimProcessError);
}

struct Outcome {
    // Stays at -1 when the command could not be started, which no exit status can equal.
    int status = -1;
    std::string output;
};

// The shell splits args at spaces, and 2>&1 puts error messages into the same output. After 20 s
// timeout sends SIGTERM, and 5 s later SIGKILL; a run ended by the first gives status 124, which
// matches no expectation here.
Outcome run_boardsim(const std::string& args) {
    Outcome run;
    // Bounded: a simulator stuck on opening its log fails the test, no more.
    FILE* pipe = ::popen(
        ("timeout -k 5 20 " + test_support::default_boardsim_program() + " " + args + " 2>&1")
            .c_str(),
        "r");
    char buffer[256];
    // A line longer than the buffer comes in pieces of up to 255 characters, which the appending
    // joins again. Reading to the end before pclose keeps the program from writing into a closed
    // pipe.
    while (pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        run.output += buffer;
    }
    run.status = pipe != nullptr ? WEXITSTATUS(::pclose(pipe)) : -1;
    return run;
}

// A refusal says what would have been right, and an existing log is kept.
TEST(SimProgram, RefusalsSayWhatWouldDo) {
    const Outcome fault = run_boardsim("--fault loud");
    // Status 2 stands for arguments that cannot be used, status 1 below for a log that cannot be
    // opened.
    EXPECT_EQ(fault.status, 2);
    EXPECT_NE(fault.output.find("the modes are none, silent, stray, garble, slow, unsolicited, "
                                "burst"),
              std::string::npos)
        << fault.output;

    const std::filesystem::path log =
        std::filesystem::temp_directory_path() / ("boardsim-kept-" + std::to_string(getpid()));
    // The temporary stream is destroyed at the end of this statement, so the text is in the file
    // before the simulator looks at it.
    std::ofstream(log) << "earlier session\n";
    const Outcome kept = run_boardsim("--log " + log.string());
    EXPECT_EQ(kept.status, 1);
    EXPECT_NE(kept.output.find("exists already; give --overwrite-log to replace it"),
              std::string::npos)
        << kept.output;
    std::ifstream in(log);
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, "earlier session");
    std::filesystem::remove(log);
}

// Only a regular file takes the log: anything else is named as what it is,
// at once, and left as it was.
TEST(SimProgram, RefusesALogThatIsNotARegularFile) {
    const TempDir dir;
    for (const auto& special : test_support::make_special_files(dir.path)) {
        // --overwrite-log permits replacing a regular file only, so the refusal must be the same
        // with and without it.
        for (const std::string overwrite : {"", " --overwrite-log"}) {
            SCOPED_TRACE(special.what + overwrite);
            const Outcome run = run_boardsim("--log " + special.path.string() + overwrite);
            EXPECT_EQ(run.status, 1);
            // The whole output is compared, so a second message or a device name printed before
            // the refusal would fail too.
            EXPECT_EQ(run.output, "openframe-boardsim: the frame log " + special.path.string() +
                                      special.refusal + "\n");
            EXPECT_FALSE(std::filesystem::is_regular_file(special.path));
        }
    }
}

// On a full disk the log ends with its last whole line; the simulator says
// why once, answers on, and its exit status tells.
TEST(SimProgram, SaysOnceWhenTheLogCannotBeWritten) {
    // Ten lines cannot fit into 40 bytes: the escaped frame alone takes 6 characters, 60 for all
    // ten, before times and line ends are counted. The failure therefore comes partway through the
    // queries.
    SimProcess sim({}, test_support::ChildSetup{.file_size_limit = 40, .capture_stderr = true});
    Pty port = Pty::panel(sim.device());
    constexpr std::size_t kAsked = 10;
    for (std::size_t i = 0; i < kAsked; ++i) {
        // Each reply must stay correct after the log has failed.
        EXPECT_EQ(ask(port, "%04p\r"), "#02p060\r") << i;
    }
    // The simulator is stopped before its messages and log are read, so both are complete. The
    // code is 1 although it ended on request, because the log is not whole.
    const auto exit = sim.stop();
    EXPECT_EQ(exit.code, 1) << "signal " << exit.signal;
    EXPECT_EQ(sim.stderr_text(), "openframe-boardsim: cannot write the frame log " +
                                     sim.log_path().string() + ": File too large\n");
    std::ifstream in(sim.log_path(), std::ios::binary);
    const std::string log{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A write that crosses the limit can leave part of a line behind; the final newline shows that
    // no such rest remains.
    EXPECT_TRUE(log.ends_with('\n')) << log;
    const auto lines = sim.log_lines();
    EXPECT_GE(lines.size(), 1u);
    // Fewer lines than queries proves that the limit was really reached, and the check above that
    // something was logged before it.
    EXPECT_LT(lines.size(), kAsked);
    for (const auto& line : lines) {
        EXPECT_EQ(line.frame, "%04p\\r");
    }
}

}  // namespace
