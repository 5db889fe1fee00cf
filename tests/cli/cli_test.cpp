// openframe-cli as a script runs it, against the simulated board.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/protocol.h"
#include "link/tcp_link.h"
#include "session/csv.h"
#include "session/row.h"
#include "tests/cli/cli_process.h"
#include "tests/support/sim_process.h"

namespace openframe::cli_test {
namespace {

using namespace std::chrono_literals;
using test_support::LogLine;
using test_support::SimProcess;

// Returns the pieces that end closes; whatever follows the last one is dropped. With "\n", the
// text "a\nb" gives just "a", and empty text gives no parts. Counting the parts therefore counts
// complete lines, and a row cut off in the middle is left out.
std::vector<std::string> split(const std::string& text, const std::string& end) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (std::size_t at = text.find(end); at != std::string::npos; at = text.find(end, from)) {
        parts.push_back(text.substr(from, at - from));
        from = at + end.size();
    }
    return parts;
}

// Takes the frame with its real carriage return and escapes it, because the simulator's log holds
// the printable form: "#04p060\r" is looked for as the text that other tests spell "#04p060\\r".
// It waits up to 3 s for the entry instead of looking once.
bool board_got(const SimProcess& sim, const std::string& frame) {
    const std::string escaped = engine::escape(frame);
    return sim.wait_for_log([&](const LogLine& l) { return l.frame == escaped; }, 3s).has_value();
}

// Takes args by value, so the port can be put in front without changing the caller's list; the
// command and its own options keep their order behind it.
std::vector<std::string> with_port(const SimProcess& sim, std::vector<std::string> args) {
    args.insert(args.begin(), {"--port", sim.device()});
    return args;
}

// Neither call names a port, yet both must exit 0 and write their text to standard output.
TEST(CliWithoutBoard, HelpAndVersionNeedNoPort) {
    const CliResult help = run_cli({"--help"});
    EXPECT_EQ(help.code, 0) << help.err;
    EXPECT_NE(help.out.find("Exit status"), std::string::npos);
    EXPECT_NE(help.out.find("130"), std::string::npos);
    EXPECT_NE(help.out.find("preset save FILE"), std::string::npos);
    EXPECT_NE(help.out.find("preset load FILE --yes"), std::string::npos);
    // The figure the link gives up at, not one written down beside it.
    const auto connect_seconds =
        std::chrono::duration_cast<std::chrono::seconds>(link::kConnectTimeout).count();
    // The expected text is built from the link's own constant, so changing the time-out without
    // the help text following it fails here.
    EXPECT_NE(help.out.find("not reached within " + std::to_string(connect_seconds) + " s"),
              std::string::npos)
        << help.out;
    // The command info on its own is a usage error for want of --port; with --version beside it
    // the version is printed and the command is not run.
    const CliResult version = run_cli({"info", "--version"});
    EXPECT_EQ(version.code, 0) << version.err;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test: 0
    // means the output begins with the name, npos that it does not. The version number itself is
    // not pinned.
    EXPECT_EQ(version.out.rfind("openframe-cli ", 0), 0U) << version.out;
}

TEST(CliWithoutBoard, BadCommandLinesAreUsageErrorsThatOpenNothing) {
    // A port that does not exist: reaching it would end with 3, not 2.
    const std::string port = "/nonexistent/board";
    // says is a piece that standard error must contain, not the whole message, so the wording
    // around it may change without touching the table.
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    // Numeric rows sit just outside their range where they can: 101 for 0..100, 256 for 0..255, 51
    // for 1..50 and 0 where counting starts at 1. A limit that moves by one is then noticed. The
    // first row has no words at all, and some rows leave out the port on purpose.
    const std::vector<Case> cases{
        {{}, "no command"},
        {{"--port", port, "frobnicate"}, "unknown command"},
        {{"info"}, "--port"},
        {{"--port", port, "info", "--bogus"}, "unknown option"},
        {{"--port", port, "info", "--csv"}, "--csv goes with monitor and scan"},
        {{"--port", port, "monitor", "--json"}, "--json"},
        {{"--port", port, "get"}, "at least one"},
        {{"--port", port, "get", "x"}, "unknown setting 'x'"},
        {{"--port", port, "set", "p=101"}, "p (Power) takes a whole number in 0..100"},
        {{"--port", port, "set", "w=0"}, "1..100"},
        {{"--port", port, "set", "d=abc"}, "0..7"},
        {{"--port", port, "set", "p"}, "LETTER=VALUE"},
        {{"--port", port, "set", "q=1"}, "unknown setting 'q'"},
        {{"--port", port, "set", "p=1", "p=2"}, "twice"},
        {{"--port", port, "start", "now"}, "no operand"},
        {{"--port", port, "monitor", "--count", "0"}, "--count"},
        {{"--port", port, "monitor", "--duration", "10x"}, "--duration"},
        {{"--port", port, "monitor", "--count", "3", "--duration", "1s"}, "not both"},
        {{"--port", port, "monitor", "--csv", "--jsonl"}, "not both"},
        {{"--port", port, "scan"}, "add --yes"},
        {{"--port", port, "scan", "--from", "150", "--json"}, "nothing was sent"},
        {{"--port", port, "scan", "--power", "51", "--yes"},
         "--power takes a whole number in 1..50"},
        {{"--port", port, "scan", "--from", "256", "--yes"}, "0..255"},
        {{"--port", port, "scan", "--from", "20", "--to", "10", "--yes"}, "lies above"},
        {{"--port", port, "scan", "--step", "0", "--yes"}, "--step"},
        {{"--port", port, "scan", "--json", "--csv", "--yes"}, "not both"},
        {{"--port", port, "scan", "--jsonl", "--yes"}, "monitor only"},
        {{"--port", port, "info", "--yes"}, "--yes goes with scan and preset load only"},
        {{"--port", port, "scan", "150", "--yes"}, "no operand"},
        // A flag is on by being there: a value given to it is refused, not
        // read as yes.
        {{"--port", port, "scan", "--yes=no"}, "--yes takes no value: --yes=no"},
        {{"--port", port, "scan", "--yes=false"}, "--yes takes no value"},
        {{"--port", port, "scan", "--yes="}, "--yes takes no value"},
        {{"--port", port, "preset", "load", "p.json", "--yes=yes"}, "--yes takes no value"},
        {{"--port", port, "info", "--json=no"}, "--json takes no value"},
        {{"--port", port, "monitor", "--csv=no"}, "--csv takes no value"},
        {{"--port", port, "monitor", "--jsonl=no"}, "--jsonl takes no value"},
        {{"--help=no"}, "--help takes no value"},
        {{"-h=no"}, "-h takes no value"},
        {{"--version=no"}, "--version takes no value"},
        {{"--port=", "info"}, "--port needs a value"},
        {{"--port", port, "monitor", "--count="}, "--count needs a value"},
        {{"--port", port, "monitor", "--count"}, "--count needs a value"},
        {{"--port", port, "preset"}, "save FILE or load FILE"},
        {{"--port", port, "preset", "apply", "p.json"}, "unknown preset action 'apply'"},
        {{"--port", port, "preset", "save"}, "preset save takes one FILE"},
        {{"--port", port, "preset", "load", "a.json", "b.json", "--yes"}, "takes one FILE"},
        {{"--port", port, "preset", "load", "/nonexistent/preset.json"}, "add --yes"},
        {{"--port", port, "preset", "save", "p.json", "--yes"}, "--yes goes with scan and preset"},
        {{"--port", port, "preset", "save", "p.json", "--json"}, "--json goes with"},
        {{"--port", port, "preset", "save", "p.json", "--step", "2"}, "scan only"},
        // The file is read, or its directory looked for, before the port.
        {{"--port", port, "preset", "load", "/nonexistent/preset.json", "--yes"},
         "preset load: cannot read /nonexistent/preset.json"},
        {{"--port", port, "preset", "save", "/nonexistent/preset.json"},
         "no directory /nonexistent"},
        {{"--port", port, "monitor", "--alarm", "current=800"}, "--alarm current=800: a limit"},
        {{"--port", port, "monitor", "--alarm", "volts>3"}, "no limit on \"volts\""},
        {{"--port", port, "monitor", "--alarm-loops", "2"}, "need an --alarm"},
        {{"--port", port, "monitor", "--alarm", "current>8", "--alarm-loops", "0"}, "1..1000"},
        {{"--port", port, "monitor", "--stop-on-alarm=yes"}, "takes no value"},
        {{"--port", port, "info", "--alarm", "current>650"}, "go with monitor only"},
        {{"--port", port, "serve", "--listen", "127.0.0.1:70000"}, "no port 1 to 65535"},
        {{"--port", port, "serve", "--listen", "board.example:5025"}, "no IP address"},
        {{"--port", port, "serve", "--allow", "10.0.0.0/99"}, "no address range"},
        {{"--port", port, "serve", "now"}, "no operand"},
        {{"--port", port, "info", "--listen", "127.0.0.1:5025"}, "go with serve only"},
        {{"--port", port, "serve", "--max-clients", "0"}, "1..64"},
    };
    // Each line gets its own process. Exit 2 alone would not show which rule refused it, so the
    // message is checked as well, and standard output must stay empty so that a script reading it
    // gets nothing to mistake for a result.
    for (const Case& c : cases) {
        const CliResult r = run_cli(c.args);
        EXPECT_EQ(r.code, 2) << c.says << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}

// Every option that takes a value takes it as the next word or after '=',
// and checks it the same way in both forms.
TEST(CliWithoutBoard, OptionValuesFollowAsTheNextWordOrAfterEquals) {
    const std::string port = "/nonexistent/board";
    const std::vector<std::string> monitor{"--port", port, "monitor"};
    // Holds --yes already, so that the value under test is what gets refused and not the missing
    // confirmation.
    const std::vector<std::string> scan{"--port", port, "scan", "--yes"};
    struct Case {
        std::vector<std::string> rest;  // the line around the option
        std::string option;
        std::string value;
        std::string says;
    };
    // In the first row the option under test is --port itself, so the rest of the line is just the
    // command. In the others a port is already given, and it names a path that does not exist:
    // reaching it would end with 3 and not with the expected 2.
    const std::vector<Case> cases{
        {{"info"}, "--port", "socket://host", "--port socket://host: the port is missing"},
        {monitor, "--count", "0", "--count takes a whole number from 1, not '0'"},
        {monitor, "--duration", "10x", "--duration takes a positive whole number"},
        {scan, "--from", "256", "--from takes a whole number in 0..255, not '256'"},
        {scan, "--to", "256", "--to takes a whole number in 0..255, not '256'"},
        {scan, "--step", "0", "--step takes a whole number in 1..255, not '0'"},
        {scan, "--power", "51", "--power takes a whole number in 1..50, not '51'"},
    };
    for (const Case& c : cases) {
        // Builds both spellings of one option: for --count and 0 these are the two words
        // "--count", "0" and the single word "--count=0". The same exit code and the same message
        // are expected from either.
        for (const std::vector<std::string>& form :
             {std::vector<std::string>{c.option, c.value}, {c.option + "=" + c.value}}) {
            std::vector<std::string> args = c.rest;
            args.insert(args.end(), form.begin(), form.end());
            const CliResult r = run_cli(args);
            EXPECT_EQ(r.code, 2) << form.front() << ": " << r.err;
            EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
            // The text expected for --duration ends before the value, so this is what makes sure
            // that 10x is named in the message too.
            EXPECT_NE(r.err.find(c.value), std::string::npos) << r.err;
        }
    }
}

// The command line is valid here, so the failure comes from opening the port and the exit code is
// 3. The same path in the usage tests gives 2, because those lines are refused before the port is
// tried.
TEST(CliWithoutBoard, MissingPortExits3WithTheLinksReason) {
    const CliResult r = run_cli({"--port", "/nonexistent/board", "info"});
    EXPECT_EQ(r.code, 3);
    EXPECT_NE(r.err.find("Unable to open com port (win error code: 2): No such port: "
                         "/nonexistent/board. "),
              std::string::npos)
        << r.err;
}

// An account outside the device's group is told which group and how to
// join it. Tests run as root, so the command runs as nobody, from a copy
// that account may execute.
TEST(CliWithBoard, PermissionDeniedNamesTheGroupAndHowToJoinIt) {
    // Changing the device's group and switching to another account both need root, so without it
    // the test is skipped, not failed.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can run the command as another account";
    }
    const group* dialout = ::getgrnam("dialout");
    ASSERT_NE(dialout, nullptr);
    const SimProcess sim;
    // Owner root, group dialout and mode 0660 leave nothing for other accounts. An account that is
    // neither the owner nor in the group is refused by the system when it opens the device, which
    // is the case the message has to explain.
    ASSERT_EQ(::chown(sim.device().c_str(), 0, dialout->gr_gid), 0);
    ASSERT_EQ(::chmod(sim.device().c_str(), 0660), 0);
    // The copy lies in the simulator's temporary directory, which gets read and search rights for
    // others below; without the search right the other account could not reach the program to
    // start it.
    const std::filesystem::path copy = sim.temp_dir() / "openframe-cli";
    std::filesystem::copy_file(OPENFRAME_CLI_PATH, copy);
    std::filesystem::permissions(
        sim.temp_dir(), std::filesystem::perms::others_read | std::filesystem::perms::others_exec,
        std::filesystem::perm_options::add);

    // The child's words are the prefix, then the copy, then the arguments. --clear-groups matters
    // because a supplementary group inherited from root could be dialout and would let the open
    // succeed. The "--" ends setpriv's own options, so that what follows is taken as the program
    // and its arguments.
    CliProcess cli(with_port(sim, {"info"}), {.prefix = {"/usr/bin/setpriv", "--reuid=nobody",
                                                         "--regid=nogroup", "--clear-groups", "--"},
                                              .program = copy.string()});
    const CliResult r = cli.finish();
    EXPECT_EQ(r.code, 3) << r.err;
    EXPECT_NE(r.err.find("Permission denied on " + sim.device() +
                         ": it belongs to group dialout, and this account (nobody) is not in "
                         "it. Run: sudo usermod -aG dialout nobody, then log out and in again."),
              std::string::npos)
        << r.err;
    // The open was refused, so not a single frame may have reached the board.
    EXPECT_TRUE(sim.log_lines().empty());
}

// Firmware that caps power at 50 % takes the frame and reads back its cap.
TEST(CliWithBoard, SetTheBoardDoesNotTakeExits5) {
    // The board holds p at 50 at most, while 70 is inside the range the command accepts, so the
    // line passes the usage check and the mismatch shows only when the value is read back.
    const SimProcess sim({"--limit", "p=50"});
    const CliResult r = run_cli(with_port(sim, {"set", "p=70"}));
    EXPECT_EQ(r.code, 5) << r.err;
    EXPECT_NE(r.err.find("the board reports p=50 after p=70 was written"), std::string::npos)
        << r.err;
    // The frame for 70 must be in the log: exit 5 means written but not taken, unlike exit 2,
    // where nothing is sent.
    const auto log = sim.log_lines();
    EXPECT_NE(std::find_if(log.begin(), log.end(),
                           [](const auto& line) { return line.frame == "#04p070\\r"; }),
              log.end());
}

// --trace: the command's frames and reads with their tick and step, in a new
// file made before the port opens; a file that is there already stops the
// command before anything is sent.
TEST(CliWithBoard, TraceHoldsTheWireAndRefusesAnExistingFile) {
    const SimProcess sim;
    const std::filesystem::path file = sim.temp_dir() / "trace.txt";
    const CliResult r = run_cli(with_port(sim, {"--trace", file.string(), "info"}));
    ASSERT_EQ(r.code, 0) << r.err;
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    // The heading, the first frame sent and at least one more entry; the fixed indices below rely
    // on this check.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_TRUE(lines[0].starts_with("# openframe wire trace: ")) << lines[0];
    EXPECT_NE(lines[1].find(" out tick 1 step 0 %@04SR\\r"), std::string::npos) << lines[1];
    // A reply late for its step costs a pass more on a busy machine: the
    // ticks are not pinned, the steps are.
    const auto has = [&](const std::string& head, const std::string& tail) {
        // Matches a line by a piece near its start and by its exact end, which leaves the tick
        // number between them free. Both must hold for the same line, so a frame recorded under
        // another step does not count.
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.find(head) != std::string::npos && l.ends_with(tail);
        });
    };
    EXPECT_TRUE(has(" in  tick ", " step 3 #02SR1.2\\r"));
    EXPECT_TRUE(has(" out tick ", " step 3 %04f\\r"));
    EXPECT_TRUE(has(" out tick ", " step 9 %04r\\r"));

    // The first run has left its frames in the log, so an empty log cannot be expected; the count
    // is taken before the second run and must be the same after it.
    const std::size_t frames = sim.log_lines().size();
    const CliResult again = run_cli(with_port(sim, {"--trace", file.string(), "info"}));
    EXPECT_EQ(again.code, 2) << again.err;
    EXPECT_NE(again.err.find("--trace: "), std::string::npos) << again.err;
    EXPECT_EQ(sim.log_lines().size(), frames);
}

// p=50 is a good value and f=256 is one too many. The whole line is refused before anything is
// written, so the good setting must not reach the board on its own.
TEST(CliWithBoard, RejectedSetSendsNothing) {
    const SimProcess sim;
    const CliResult r = run_cli(with_port(sim, {"set", "p=50", "f=256"}));
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_NE(r.err.find("0..255"), std::string::npos) << r.err;
    EXPECT_TRUE(sim.log_lines().empty());
}

TEST(CliWithBoard, InfoShowsVersionAndSettings) {
    const SimProcess sim({"--set", "f=150", "--set", "p=80", "--firmware", "2.0"});
    const CliResult text = run_cli(with_port(sim, {"info"}));
    ASSERT_EQ(text.code, 0) << text.err;
    const std::vector<std::string> lines = split(text.out, "\n");
    // One line for the version and one for each of the seven settings, the same seven that the
    // JSON form is checked for below.
    ASSERT_EQ(lines.size(), 8U) << text.out;
    EXPECT_EQ(lines[0], "version  SR2.0");
    // Compared as a prefix up to the value, since the readable text after it is not pinned for the
    // frequency; the power line is compared whole.
    EXPECT_EQ(lines[1].rfind("f  Frequency        150  ", 0), 0U) << lines[1];
    EXPECT_EQ(lines[2], "p  Power             80  80 %");

    const CliResult json = run_cli(with_port(sim, {"info", "--json"}));
    ASSERT_EQ(json.code, 0) << json.err;
    const auto object = nlohmann::json::parse(json.out);
    EXPECT_EQ(object["version"], "SR2.0");
    EXPECT_EQ(object["settings"].size(), 7U);
    EXPECT_EQ(object["settings"]["f"]["value"], 150);
    EXPECT_EQ(object["settings"]["p"]["text"], "80 %");
}

// The settings come out in the order they were asked for, d before p.
TEST(CliWithBoard, GetShowsTheNamedSettingsInOrder) {
    const SimProcess sim({"--set", "p=70", "--set", "d=3"});
    const CliResult text = run_cli(with_port(sim, {"get", "d", "p"}));
    ASSERT_EQ(text.code, 0) << text.err;
    // The comparison is exact, including the space that ends the line for d. Trimming the output
    // would break it.
    EXPECT_EQ(split(text.out, "\n"), (std::vector<std::string>{"d  Sweeping           3  3 ",
                                                               "p  Power             70  70 %"}));
    const CliResult json = run_cli(with_port(sim, {"get", "p", "--json"}));
    ASSERT_EQ(json.code, 0) << json.err;
    const auto object = nlohmann::json::parse(json.out);
    // The object holds the setting that was named and no other, so a script can walk it without
    // filtering.
    EXPECT_EQ(object.size(), 1U);
    EXPECT_EQ(object["p"]["value"], 70);
}

TEST(CliWithBoard, SetWritesReadsBackAndTheBoardKeepsIt) {
    // Both starting values differ from the ones set below. This matters because set sends no frame
    // for a value the board already holds, and the two frame checks would then fail.
    const SimProcess sim({"--set", "p=30", "--set", "f=100"});
    const CliResult set = run_cli(with_port(sim, {"set", "p=60", "f=128", "--json"}));
    ASSERT_EQ(set.code, 0) << set.err;
    const auto object = nlohmann::json::parse(set.out);
    EXPECT_EQ(object["p"]["value"], 60);
    EXPECT_EQ(object["f"]["value"], 128);
    EXPECT_TRUE(board_got(sim, "#04p060\r"));
    EXPECT_TRUE(board_got(sim, "#04f128\r"));

    // A new process asks again, so the 60 has to come from the board and cannot be something the
    // first command remembered.
    const CliResult get = run_cli(with_port(sim, {"get", "p", "--json"}));
    ASSERT_EQ(get.code, 0) << get.err;
    EXPECT_EQ(nlohmann::json::parse(get.out)["p"]["value"], 60);
}

// An action prints nothing when it succeeds: the exit code tells the script, and the board's log
// shows the frame. The three run one after the other on the same board.
TEST(CliWithBoard, ActionsSendTheirFrames) {
    const SimProcess sim;
    for (const auto& [command, frame] : std::vector<std::pair<std::string, std::string>>{
             {"start", "@04start\r"}, {"stop", "@04stop\r"}, {"write", "@04wr\r"}}) {
        const CliResult r = run_cli(with_port(sim, {command}));
        EXPECT_EQ(r.code, 0) << command << ": " << r.err;
        EXPECT_TRUE(r.out.empty());
        EXPECT_TRUE(board_got(sim, frame)) << command;
    }
}

// Given after '=', each option's value is the one the command runs with.
TEST(CliWithBoard, OptionValuesAfterEqualsAreTheOnesUsed) {
    // The starting power of 70 differs from the 10 given to the scan, so the frame expected in the
    // last case cannot be explained by the value the board began with.
    const SimProcess sim({"--set", "f=171", "--set", "p=70"});
    const std::string port = "--port=" + sim.device();
    struct Case {
        std::vector<std::string> args;
        std::optional<std::size_t> lines;  // none: any number
        std::string written;               // a frame the board must get, escaped
    };
    // The port is written with '=' in every row as well. For --duration the number of lines
    // depends on how fast the loops run, so it is left open; the other counts follow from the
    // options.
    const std::vector<Case> cases{
        {{port, "get", "p"}, 1, ""},
        {{port, "monitor", "--count=2"}, 2, ""},
        // Ends by itself, so the span was taken.
        {{port, "monitor", "--duration=1s"}, std::nullopt, ""},
        // The header and indices 170 and 172, at the power cap given.
        {{port, "scan", "--from=170", "--to=172", "--step=2", "--power=10", "--yes", "--csv"},
         3,
         "#04p010\\r"},
    };
    for (const Case& c : cases) {
        // The first word is the port, so the second one, the command, names the case in a failure.
        SCOPED_TRACE(c.args[1]);
        const CliResult r = run_cli(c.args);
        ASSERT_EQ(r.code, 0) << r.err;
        if (c.lines) {
            // Rows end in CRLF in CSV and in a bare LF otherwise. The CSV case puts --csv last,
            // and this choice depends on that position.
            const std::string end = c.args.back() == "--csv" ? "\r\n" : "\n";
            EXPECT_EQ(split(r.out, end).size(), *c.lines) << r.out;
        }
        if (!c.written.empty()) {
            EXPECT_TRUE(sim.has_logged(c.written));
        }
    }
}

// A command writes what it asks and nothing else: watching sends queries
// only, set exactly its frames, an action exactly its own. Rewriting a value
// nobody asked about could disturb a board that is tracking its resonance.
TEST(CliWithBoard, EachCommandWritesOnlyWhatItAsks) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> written;  // set and action frames, escaped
    };
    // Frames are listed in the order they are sent, which need not be the order typed: r=3 p=70
    // writes p first and r second. The row with p=60 relies on the simulator starting with that
    // power, so that set finds nothing to change.
    const std::vector<Case> cases{
        {{"info"}, {}},
        {{"get", "p", "f"}, {}},
        {{"monitor", "--count", "2"}, {}},
        {{"set", "p=70"}, {"#04p070\\r"}},
        {{"set", "r=3", "p=70"}, {"#04p070\\r", "#04r003\\r"}},
        {{"set", "p=60"}, {}},  // what the board holds already
        {{"start"}, {"@04start\\r"}},
        {{"stop"}, {"@04stop\\r"}},
        {{"write"}, {"@04wr\\r"}},
    };
    for (const Case& c : cases) {
        // Each case needs a fresh board. Two of them set p=70, and on a shared board the second
        // would find the value already there and send no frame for it.
        SimProcess sim;
        const CliResult r = run_cli(with_port(sim, c.args));
        SCOPED_TRACE(c.args.front());
        ASSERT_EQ(r.code, 0) << r.err;
        // Waiting for the last expected frame and then stopping the simulator lets the log be read
        // at rest. A case that expects no frame has nothing to wait for and goes straight to the
        // stop.
        if (!c.written.empty()) {
            ASSERT_TRUE(sim.wait_for_log(
                [&](const LogLine& l) { return l.frame == c.written.back(); }, 3s));
        }
        sim.stop();
        std::vector<std::string> written;
        for (const LogLine& line : sim.log_lines()) {
            // Queries start with '%' and are left out; what remains are the set frames with '#'
            // and the actions with '@'.
            if (line.frame[0] != '%') {
                written.push_back(line.frame);
            }
        }
        // Comparing whole lists checks content, order and number together: an extra frame fails
        // just as a missing one does.
        EXPECT_EQ(written, c.written);
    }
    // Listing the ports takes no --port and must leave a waiting board alone, so its log stays
    // empty.
    const SimProcess sim;
    EXPECT_EQ(run_cli({"ports"}).code, 0);
    EXPECT_TRUE(sim.log_lines().empty());
}

// A loop row's fields, checked against what the simulated board can report.
void expect_loop_row(const std::vector<std::string>& fields) {
    // A failed assertion here leaves this function but not the test that called it. It guards the
    // lookup below, which indexes the fields by column number.
    ASSERT_EQ(fields.size(), session::kColumnCount);
    // Finds a cell by its column's name, so the checks do not depend on the order of the columns.
    // An unknown name gives "?" and not an empty string: empty means a late reply and is let
    // through, while "?" fails the check for empty or cannot be read as a number.
    const auto column = [&](const std::string& name) {
        for (std::size_t i = 0; i < session::kColumnCount; ++i) {
            if (name == session::kColumns[i]) {
                return fields[i];
            }
        }
        return std::string("?");
    };
    // Watching does not fill the frequency column, so a value here would be wrong whatever it was.
    EXPECT_TRUE(column("f").empty());
    // A reply that came too late for its loop leaves its cells empty: on a
    // loaded machine that is a true record, not a fault.
    const auto in_range = [&](const std::string& name, int low, int high) {
        const std::string cell = column(name);
        if (!cell.empty()) {
            const int value = std::stoi(cell);
            EXPECT_TRUE(value >= low && value <= high) << name << '=' << value;
        }
    };
    in_range("potentiometer", 0, 100);
    in_range("phase", 0, 999);
    // The tracking value is signed and may lie on either side of zero.
    in_range("tracking", -30, 30);
    // The code has to be 1 because the tests that use this helper start the simulator with that
    // status. A code that arrived must also bring its readable text.
    if (!column("status_code").empty()) {
        EXPECT_EQ(column("status_code"), "1");
        EXPECT_FALSE(column("status_text").empty());
    }
}

// split drops an unclosed last piece, so a comma is added to close it: "a,,b" becomes "a,,b," and
// gives "a", "" and "b". Empty cells are kept, which the column count relies on. Cells are taken
// to hold no comma of their own.
std::vector<std::string> csv_fields(const std::string& line) {
    return split(line + ",", ",");
}

TEST(CliWithBoard, MonitorCsvHasTheSessionColumnsAndOneRowPerLoop) {
    const SimProcess sim({"--status", "1"});
    const CliResult r = run_cli(with_port(sim, {"monitor", "--count", "3", "--csv"}));
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<std::string> lines = split(r.out, "\r\n");
    // The header and three loops make four lines.
    ASSERT_EQ(lines.size(), 4U) << r.out;
    const session::Row header = session::header_row();
    // split has taken the line ending away, so it is put back before comparing with the line the
    // session code writes, which includes it.
    EXPECT_EQ(lines[0] + "\r\n", session::csv_line(header));
    for (std::size_t i = 1; i < lines.size(); ++i) {
        expect_loop_row(csv_fields(lines[i]));
    }
}

TEST(CliWithBoard, MonitorJsonlWritesOneObjectPerLoop) {
    // --short makes the simulator answer without the current, which shows that a field the board
    // does not report is absent from the object.
    const SimProcess sim({"--status", "1", "--short"});
    const CliResult r = run_cli(with_port(sim, {"monitor", "--count", "2", "--jsonl"}));
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<std::string> lines = split(r.out, "\n");
    ASSERT_EQ(lines.size(), 2U) << r.out;
    for (const std::string& line : lines) {
        const auto object = nlohmann::json::parse(line);
        EXPECT_TRUE(object["potentiometer"].is_number_integer()) << line;
        EXPECT_EQ(object["status_code"], 1);
        EXPECT_FALSE(object.contains("ac_current")) << "short replies carry none: " << line;
    }
}

// The current climbs over the limit and stays there: the alarm is an event
// row, one message, one Stop at the board, and exit 7.
TEST(CliWithBoard, MonitorAlarmStopsTheOutputAndExits7) {
    // The command has neither a count nor a duration, so the alarm is what has to end it. Of the
    // two limits given, phase<100 must not be the one reported.
    const SimProcess sim({"--status", "1", "--ramp", "current=600..900/3s"});
    const CliResult r =
        run_cli(with_port(sim, {"monitor", "--csv", "--alarm", "phase<100", "--alarm",
                                "current>650", "--alarm-loops", "2", "--stop-on-alarm"}));
    EXPECT_EQ(r.code, 7) << r.err;
    // Standard error is compared whole, so a second message or a word about the other limit would
    // fail.
    EXPECT_EQ(r.err,
              "openframe-cli: alarm current>650: Current above 650 for 2 loops; the output "
              "was stopped "
              "(@04stop\\r sent)\n");
    const std::vector<std::string> lines = split(r.out, "\r\n");
    // At least the header, the two loops over the limit that --alarm-loops 2 asks for, and the
    // event row.
    ASSERT_GE(lines.size(), 4U) << r.out;
    // The event is the last cell of the last row: nothing is written after the alarm.
    EXPECT_EQ(csv_fields(lines.back()).back(), "alarm current>650");
    // Only the alarm stopped it, and only once.
    ASSERT_TRUE(board_got(sim, "@04stop\r"));
    // board_got has waited for the frame, so the log is read with the stop already in it. The
    // first count shows a single stop; the second takes in every frame that begins with @04, so
    // the stop was also the only action sent.
    const auto log = sim.log_lines();
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const LogLine& l) { return l.frame == "@04stop\\r"; }),
              1);
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const LogLine& l) { return l.frame.starts_with("@04"); }),
              1);
}

// How many rows fit into two seconds depends on the machine, so the test asks for at least one and
// for each line to be a complete reading in the plain text form.
TEST(CliWithBoard, MonitorEndsAfterItsDuration) {
    const SimProcess sim;
    const CliResult r = run_cli(with_port(sim, {"monitor", "--duration", "2s"}));
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<std::string> lines = split(r.out, "\n");
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines) {
        EXPECT_NE(line.find("potentiometer="), std::string::npos) << line;
    }
}

TEST(CliWithBoard, SignalsEndMonitorAfterACompleteRow) {
    // Ctrl-C follows the shell's custom of 128 plus the signal number, 128 + 2 = 130, while
    // SIGTERM counts as an orderly end and gives 0. Each signal gets its own board.
    for (const auto& [sig, code] : std::vector<std::pair<int, int>>{{SIGINT, 130}, {SIGTERM, 0}}) {
        const SimProcess sim({"--status", "1"});
        CliProcess monitor(with_port(sim, {"monitor", "--csv"}));
        // Two complete lines are the header and a first row, so the signal arrives while the
        // command is watching and not while it is still starting.
        ASSERT_TRUE(monitor.wait_for_output(
            [](const std::string& out) { return split(out, "\r\n").size() >= 2; }, 10s));
        monitor.send_signal(sig);
        const CliResult r = monitor.finish();
        EXPECT_EQ(r.code, code) << "signal " << sig << ": " << r.err;
        // This has to be checked on the raw text: split would quietly drop a row that was cut off,
        // and the loop below would then pass without it.
        ASSERT_TRUE(r.out.ends_with("\r\n")) << r.out;
        const std::vector<std::string> lines = split(r.out, "\r\n");
        for (std::size_t i = 1; i < lines.size(); ++i) {
            expect_loop_row(csv_fields(lines[i]));
        }
    }
}

TEST(CliWithBoard, SilentOrGarbledBoardExits4SayingWhichQuery) {
    struct Case {
        std::string fault;
        std::vector<std::string> command;
        std::string says;
    };
    // The get case names the version query although p was asked for, because that query goes out
    // first and is the one left without a usable answer. A monitor that completes no loop says so
    // in its own words.
    const std::vector<Case> cases{
        {"silent", {"info"}, "version query"},
        {"garble", {"get", "p"}, "version query"},
        {"silent", {"monitor", "--count", "1"}, "no monitoring loop"},
    };
    for (const Case& c : cases) {
        // With --fault-every 1 no reply is spared, so trying again cannot help and the command has
        // to give up with exit 4.
        const SimProcess sim({"--fault", c.fault, "--fault-every", "1"});
        const CliResult r = run_cli(with_port(sim, c.command));
        EXPECT_EQ(r.code, 4) << c.fault << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(" s "), std::string::npos) << "says after how long: " << r.err;
    }
}

TEST(CliWithBoard, AReplyThatMissesItsTickCostsOnePassMore) {
    // --fault-times 1 limits the fault to one reply, so the next pass is clean and the command
    // still ends with 0 and the right value.
    const SimProcess sim(
        {"--set", "p=30", "--fault", "slow", "--fault-every", "4", "--fault-times", "1"});
    const CliResult r = run_cli(with_port(sim, {"get", "p", "--json"}));
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(nlohmann::json::parse(r.out)["p"]["value"], 30);
    const auto log = sim.log_lines();
    // The version query opens a pass, so counting it counts the passes: 2 means the spoilt one and
    // a single repeat. A count of 1 would mean the late reply was not noticed, and 3 that more was
    // repeated than needed.
    const auto version_queries = std::count_if(
        log.begin(), log.end(), [](const auto& line) { return line.frame == "%@04SR\\r"; });
    EXPECT_EQ(version_queries, 2) << "the spoilt pass is read once more";
}

// However the line goes, monitor ends the same way every time: exit 6 and
// one line on standard error naming the failure.
TEST(CliWithBoard, ALostLineIsExit6AndOneMessageEveryTime) {
    for (const bool killed : {true, false}) {
        for (int round = 0; round < 20; ++round) {
            SCOPED_TRACE(std::string(killed ? "killed" : "hung up") + ", round " +
                         std::to_string(round));
            // In the killed rounds the simulator runs without a fault until the test ends it; in
            // the others it hangs up by itself.
            SimProcess sim(killed ? std::vector<std::string>{}
                                  : std::vector<std::string>{"--hangup-after", "2"});
            CliProcess monitor(with_port(sim, {"monitor"}));
            // Two lines must be out first, so the line is lost under a running monitor; a loss
            // during connecting would be a different failure.
            ASSERT_TRUE(monitor.wait_for_output(
                [](const std::string& out) {
                    return std::count(out.begin(), out.end(), '\n') >= 2;
                },
                10s));
            // SIGKILL cannot be caught, so the simulator gets no chance to shut down in an orderly
            // way.
            if (killed) {
                ::kill(sim.pid(), SIGKILL);
            }
            const CliResult r = monitor.finish();
            EXPECT_EQ(r.code, 6) << r.err;
            // Messages end in a newline, so one newline means one message.
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
            EXPECT_NE(r.err.find("openframe-cli: the link failed after "), std::string::npos)
                << r.err;
        }
    }
}

TEST(CliWithBoard, HangupDuringMonitorExits6) {
    // No count is given, so the hang-up is what ends the command. If it were missed, run_cli would
    // kill the child at its time-out and the code would be -1 instead of 6.
    const SimProcess sim({"--hangup-after", "1"});
    const CliResult r = run_cli(with_port(sim, {"monitor"}));
    EXPECT_EQ(r.code, 6) << r.err;
    EXPECT_NE(r.err.find("failed"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace openframe::cli_test
