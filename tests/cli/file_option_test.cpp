// Every file openframe-cli's command line names, walked from the option
// table itself, given each kind of file that cannot serve: refused with exit
// 2, saying which option and what is wrong, before the port is opened.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "tests/cli/cli_process.h"
#include "tests/support/sim_process.h"
#include "tests/support/special_files.h"

namespace openframe::cli_test {
namespace {

using namespace std::chrono_literals;
using session::FileUse;
using test_support::SimProcess;

struct FileOption {
    // The tests look for this text followed by ": " in stderr, so it has to match the name the
    // command prints in its refusal.
    std::string label;              // "--ca", "preset save"
    std::vector<std::string> args;  // FILE where the file goes
    FileUse use;
};

// Splits on whitespace alone and knows no quoting, so "preset save FILE" gives three words, and a
// quoted argument with a space in it would come apart.
std::vector<std::string> words_of(std::string_view text) {
    std::istringstream in{std::string(text)};
    std::vector<std::string> words;
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

// The table's file options, and the two preset operands.
std::vector<FileOption> file_options() {
    std::vector<FileOption> found;
    for (const cli::OptionRow& row : cli::option_table()) {
        if (row.file) {
            found.push_back({std::string(row.name), words_of(row.example), *row.file});
        }
    }
    found.push_back({"preset save", {"preset", "save", "FILE"}, FileUse::Write});
    // Loading needs --yes: without it the command is refused with exit 2 as well, and the file
    // would not be what was wrong.
    found.push_back({"preset load", {"preset", "load", "FILE", "--yes"}, FileUse::Read});
    return found;
}

// One path and the uses it is wrong for. The flags differ where a fault depends on the use: a
// missing file cannot be read but can be created, and an existing one can be read but not written
// without --overwrite.
struct BadFile {
    const char* what;
    std::filesystem::path path;
    std::string says;  // part of the message
    bool for_read;
    bool for_write;
};

class FileOptionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A writable array, because mkdtemp puts the final name over the X's in place.
        char pattern[] = "/tmp/openframe-files-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Makes the files on disk as well as listing them. "missing" and "nowhere" are deliberately
    // not created, since their absence is the case being tried.
    std::vector<BadFile> bad_files() const {
        test_support::make_fifo(dir_ / "fifo");
        std::filesystem::create_directory(dir_ / "directory");
        // The temporary stream closes at the end of the statement, so the content is on disk
        // before any command runs.
        std::ofstream(dir_ / "existing") << "{}\n";
        return {
            {"a FIFO", dir_ / "fifo", " is a FIFO (named pipe)", true, true},
            {"a directory", dir_ / "directory", " is a directory", true, true},
            {"a device", "/dev/null", "/dev/null is a device", true, true},
            {"a missing file", dir_ / "missing", "No such file or directory", true, false},
            {"a missing directory", dir_ / "nowhere" / "file", "there is no directory", false,
             true},
            {"an existing file", dir_ / "existing", "exists already; add --overwrite", false, true},
        };
    }

    std::filesystem::path dir_;
};

std::vector<std::string> with_file(std::vector<std::string> args, const std::string& file,
                                   const std::string& port) {
    // Only a word that is exactly FILE is replaced. With {"preset", "save", "FILE"} the result is
    // --port, the port, preset, save, then the path.
    for (std::string& word : args) {
        if (word == "FILE") {
            word = file;
        }
    }
    args.insert(args.begin(), {"--port", port});
    return args;
}

TEST(FileOptions, EveryOptionThatNamesAFileHasAnExample) {
    for (const cli::OptionRow& row : cli::option_table()) {
        if (row.file) {
            // Without FILE in its example an option would run with no bad path put in, and the
            // tests below would not be trying it.
            EXPECT_NE(row.example.find("FILE"), std::string_view::npos) << row.name;
        }
    }
}

TEST_F(FileOptionTest, EachFileThatCannotServeIsRefusedBeforeThePortOpens) {
    const SimProcess sim;
    const auto bad = bad_files();
    for (const FileOption& option : file_options()) {
        for (const BadFile& file : bad) {
            // Skips pairs that are no fault: "a missing file" is tried with preset load, but not
            // with preset save.
            if (!(option.use == FileUse::Read ? file.for_read : file.for_write)) {
                continue;
            }
            SCOPED_TRACE(option.label + " with " + file.what);
            // Opening a FIFO blocks until something opens the other end. A command that did so
            // would hang, and the 5 s bound, half the run's own limit, makes that a failure.
            const auto started = std::chrono::steady_clock::now();
            const CliResult r =
                run_cli(with_file(option.args, file.path.string(), sim.device()), 10s);
            EXPECT_EQ(r.code, 2) << r.err;
            EXPECT_NE(r.err.find(option.label + ": "), std::string::npos) << r.err;
            EXPECT_NE(r.err.find(file.says), std::string::npos) << r.err;
            EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
        }
    }
    // One simulator serves all the runs, so a frame sent by any of them would show here.
    EXPECT_TRUE(sim.log_lines().empty());
}

// As root every file is readable: the command runs as nobody, from a copy
// that account may execute, on a file only root may read.
TEST_F(FileOptionTest, AnUnreadableFileIsRefusedByName) {
    const auto unreadable = dir_ / "secret";
    std::ofstream(unreadable) << "x\n";
    std::filesystem::permissions(unreadable, std::filesystem::perms::owner_read);
    Runner runner;
    if (::geteuid() == 0) {
        const auto copy = dir_ / "openframe-cli";
        std::filesystem::copy_file(OPENFRAME_CLI_PATH, copy);
        // mkdtemp creates the directory with mode 0700, which would keep nobody from reaching both
        // the copy and the file. Adding read and search for others makes it 0705, so the refusal
        // comes from the file's own mode.
        std::filesystem::permissions(
            dir_, std::filesystem::perms::others_read | std::filesystem::perms::others_exec,
            std::filesystem::perm_options::add);
        // --clear-groups drops root's supplementary groups, which could otherwise still grant
        // access, and "--" ends setpriv's own options.
        runner = {.prefix = {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup",
                             "--clear-groups", "--"},
                  .program = copy.string()};
    } else {
        // Here the test's own user owns the file, so the owner's read bit has to go too.
        std::filesystem::permissions(unreadable, std::filesystem::perms::none);
    }
    for (const FileOption& option : file_options()) {
        // Options that write would be refused because the file exists, which is a different
        // message.
        if (option.use != FileUse::Read) {
            continue;
        }
        SCOPED_TRACE(option.label);
        // No simulator is started: the file is expected to be refused before this port is opened.
        CliProcess cli(with_file(option.args, unreadable.string(), "/dev/ttyS99"), runner);
        const CliResult r = cli.finish();
        EXPECT_EQ(r.code, 2) << r.err;
        EXPECT_NE(r.err.find(option.label + ": cannot read " + unreadable.string() +
                             ": Permission denied"),
                  std::string::npos)
            << r.err;
    }
}

// --overwrite lets preset save and --trace replace a file, and goes with
// nothing else.
TEST_F(FileOptionTest, OverwriteReplacesWhatACommandWritesAndFitsNothingElse) {
    const SimProcess sim;
    const auto preset = dir_ / "preset.json";
    // Not JSON, so the "{" expected on the first line below can only come from the newly saved
    // preset.
    std::ofstream(preset) << "old\n";
    const CliResult saved = run_cli(
        with_file({"preset", "save", "FILE", "--overwrite"}, preset.string(), sim.device()));
    EXPECT_EQ(saved.code, 0) << saved.err;
    std::ifstream in(preset);
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, "{");

    // A file that exists in a directory that takes none, said in those words.
    const CliResult proc = run_cli(
        with_file({"preset", "save", "FILE", "--overwrite"}, "/proc/version", sim.device()));
    EXPECT_EQ(proc.code, 2);
    EXPECT_NE(proc.err.find("preset save: cannot write /proc/version: /proc takes no new file"),
              std::string::npos)
        << proc.err;

    // These words hold no FILE, so the empty file name goes nowhere.
    const CliResult stray = run_cli(with_file({"info", "--overwrite"}, "", sim.device()));
    EXPECT_EQ(stray.code, 2);
    EXPECT_NE(stray.err.find("--overwrite goes with preset save and --trace only"),
              std::string::npos)
        << stray.err;
}

}  // namespace
}  // namespace openframe::cli_test
