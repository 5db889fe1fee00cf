// The simulator's command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/options.h"

using namespace openframe;

namespace {

using sim::parse_options;
using sim::UsageError;

// Options take their value either as the next word or after "=", and the test mixes both forms in
// one command line.
TEST(SimOptions, ReadsEveryOption) {
    // In "--set=d=7" only the first "=" ends the option's name, so the value that remains is
    // "d=7", the same shape as "p=80" given as its own word. --short and --overwrite-log stand
    // alone: the word after --short is read as the next option, not as its value.
    const auto o = parse_options({"--link",
                                  "/tmp/board",
                                  "--log=/tmp/frames.log",
                                  "--set",
                                  "p=80",
                                  "--set=d=7",
                                  "--status",
                                  "2",
                                  "--firmware",
                                  "2.0",
                                  "--short",
                                  "--seed",
                                  "42",
                                  "--fault",
                                  "garble",
                                  "--fault-every",
                                  "1",
                                  "--fault-times",
                                  "4",
                                  "--hangup-after",
                                  "1.5",
                                  "--status-after",
                                  "2.5",
                                  "4",
                                  "--limit",
                                  "p=50",
                                  "--overwrite-log"});
    // The result of setting_index is dereferenced unchecked, so these lines rely on 'p' and 'd'
    // being known letters.
    EXPECT_EQ(o.board.limits[*sim::setting_index('p')], 50);
    EXPECT_TRUE(o.overwrite_log);
    EXPECT_EQ(o.link_path, "/tmp/board");
    EXPECT_EQ(o.log_path, "/tmp/frames.log");
    EXPECT_EQ(o.board.settings[*sim::setting_index('p')], 80);
    EXPECT_EQ(o.board.settings[*sim::setting_index('d')], 7);
    // The status is kept as the character sent on the wire, not as the number 2.
    EXPECT_EQ(o.board.status, '2');
    EXPECT_EQ(o.board.firmware, "2.0");
    EXPECT_TRUE(o.board.short_measurements);
    EXPECT_EQ(o.board.seed, 42u);
    EXPECT_EQ(o.fault, sim::Fault::Garble);
    EXPECT_EQ(o.fault_every, 1);
    EXPECT_EQ(o.fault_times, 4);
    EXPECT_EQ(o.hangup_after, 1.5);
    // This option takes two words, the seconds and then the status to change to.
    EXPECT_EQ(o.status_after, (sim::StatusChange{2.5, '4'}));
    // In the joined form only the seconds follow the "="; the status is still the next word.
    EXPECT_EQ(parse_options({"--status-after=0", "1"}).status_after, (sim::StatusChange{0.0, '1'}));
}

TEST(SimOptions, RejectsWhatItCannotRunWith) {
    // Each row breaks one rule: a value just out of range (101), a letter that cannot be set
    // ("t"), trailing text ("8x"), a missing value, or a value given to a plain flag
    // ("--short=yes").
    const std::vector<std::vector<std::string>> table{
        {"--set", "p=101"},
        {"--limit", "p=101"},
        {"--set", "w=0"},
        {"--set", "t=5"},
        {"--set", "p"},
        {"--set", "p=8x"},
        {"--status", "5"},
        {"--firmware", "1.23"},
        {"--fault", "loud"},
        {"--fault-every", "0"},
        {"--fault-times", "0"},
        {"--hangup-after", "-1"},
        {"--hangup-after", "soon"},
        {"--log"},
        {"--short=yes"},
        {"--frobnicate"},
        {"--status-after", "1"},
        {"--status-after", "1", "5"},
        {"--status-after", "x", "2"},
        {"--ramp", "current=1..2"},
    };
    for (const auto& args : table) {
        // A row of one word, such as "--log", is both front and back, so it is named only once.
        SCOPED_TRACE(args.front() + (args.size() > 1 ? " " + args.back() : ""));
        EXPECT_THROW(parse_options(args), UsageError);
    }
}

}  // namespace
