// openframe-cli preset against the simulated board: the file it saves, and
// what loading one writes, checked through the board's frame log.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/settings.h"
#include "session/preset.h"
#include "tests/cli/cli_process.h"
#include "tests/support/sim_process.h"

namespace openframe::cli_test {
namespace {

using namespace std::chrono_literals;
using test_support::LogLine;
using test_support::SimProcess;
using Settings = std::array<std::int32_t, engine::kSettingCount>;

// f p w m s d r
constexpr Settings kRecipe{150, 80, 40, 30, 20, 3, 5};
// The recipe with p and d elsewhere: loading it must write those two only.
constexpr Settings kOtherBoard{150, 30, 40, 30, 20, 0, 5};

std::vector<std::string> board_holding(const Settings& settings) {
    std::vector<std::string> args;
    for (const engine::Setting s : engine::kAllSettings) {
        args.insert(args.end(), {"--set", std::string(1, engine::info(s).letter) + "=" +
                                              std::to_string(settings[engine::index_of(s)])});
    }
    return args;
}

std::vector<std::string> with_port(const SimProcess& sim, std::vector<std::string> args) {
    args.insert(args.begin(), {"--port", sim.device()});
    return args;
}

// The set and action frames the board got, escaped; queries left out.
std::vector<std::string> written(const SimProcess& sim) {
    std::vector<std::string> frames;
    for (const LogLine& line : sim.log_lines()) {
        if (line.frame[0] != '%') {
            frames.push_back(line.frame);
        }
    }
    return frames;
}

void write_file(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

TEST(CliPreset, SavedFromOneBoardAndLoadedOnAnotherWritesOnlyWhatDiffers) {
    SimProcess source([] {
        std::vector<std::string> args = board_holding(kRecipe);
        args.insert(args.end(), {"--firmware", "2.0"});
        return args;
    }());
    SimProcess target(board_holding(kOtherBoard));
    // In the target's directory, which goes with it.
    const std::filesystem::path file = target.temp_dir() / "recipe.json";

    const CliResult save = run_cli(with_port(source, {"preset", "save", file.string()}));
    ASSERT_EQ(save.code, 0) << save.err;
    EXPECT_TRUE(save.out.empty()) << save.out;
    source.stop();
    EXPECT_TRUE(written(source).empty()) << "save sends queries only";
    const session::Preset saved = session::load_preset(file);
    EXPECT_EQ(saved.version, "SR2.0");
    EXPECT_EQ(saved.settings, kRecipe);
    EXPECT_TRUE(std::regex_match(saved.saved, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")))
        << saved.saved;

    const CliResult load =
        run_cli(with_port(target, {"preset", "load", file.string(), "--yes", "--json"}));
    ASSERT_EQ(load.code, 0) << load.err;
    const auto changed = nlohmann::json::parse(load.out);
    EXPECT_EQ(changed.size(), 2U) << load.out;
    EXPECT_EQ(changed["p"]["value"], 80);
    EXPECT_EQ(changed["d"]["value"], 3);
    ASSERT_TRUE(target.wait_for_log([](const LogLine& l) { return l.frame == "#04d003\\r"; }, 3s));

    // The board holds the recipe now: loading it again writes nothing.
    const CliResult again = run_cli(with_port(target, {"preset", "load", file.string(), "--yes"}));
    ASSERT_EQ(again.code, 0) << again.err;
    EXPECT_TRUE(again.out.empty()) << again.out;
    EXPECT_NE(again.err.find("nothing was written"), std::string::npos) << again.err;
    target.stop();
    EXPECT_EQ(written(target), (std::vector<std::string>{"#04p080\\r", "#04d003\\r"}));
}

// A file that cannot be used whole, or a load not confirmed, is refused
// before the port opens: the board hears nothing.
TEST(CliPreset, ABadFileOrAMissingYesSendsNothing) {
    const SimProcess sim(board_holding(kOtherBoard));
    const std::filesystem::path good = sim.temp_dir() / "good.json";
    session::save_preset(good,
                         session::Preset{.version = "SR1.2", .saved = "", .settings = kRecipe});
    struct Case {
        std::string name;
        std::string text;  // written to the file first, unless empty
        std::vector<std::string> options;
        std::string says;
    };
    const std::vector<Case> cases{
        {"good.json", "", {}, "add --yes"},
        {"missing.json", "", {"--yes"}, "preset load: cannot read"},
        {"cut.json", R"({"version": null, "settings": {"f": 1)", {"--yes"}, "Not valid JSON"},
        {"range.json",
         R"({"settings": {"f": 150, "p": 101, "w": 40, "m": 30, "s": 20, "d": 3, "r": 5}})",
         {"--yes"},
         "p = 101 is outside 0..100"},
        {"short.json", R"({"settings": {"f": 150, "p": 80}})", {"--yes"}, "Missing setting"},
        {"extra.json",
         R"({"settings": {"f": 150, "p": 80, "w": 40, "m": 30, "s": 20, "d": 3, "r": 5, "x": 1}})",
         {"--yes"},
         "Unknown setting"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path file = sim.temp_dir() / c.name;
        if (!c.text.empty()) {
            write_file(file, c.text);
        }
        std::vector<std::string> args{"preset", "load", file.string()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const CliResult r = run_cli(with_port(sim, args));
        EXPECT_EQ(r.code, 2) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_TRUE(sim.log_lines().empty());
    }
}

// Firmware that caps power at 50 % takes the frame and reads back its cap.
TEST(CliPreset, LoadOnABoardThatCapsAValueExits5) {
    std::vector<std::string> args = board_holding(kOtherBoard);
    args.insert(args.end(), {"--limit", "p=50"});
    const SimProcess sim(args);
    const std::filesystem::path file = sim.temp_dir() / "recipe.json";
    session::save_preset(file,
                         session::Preset{.version = "SR1.2", .saved = "", .settings = kRecipe});
    const CliResult r = run_cli(with_port(sim, {"preset", "load", file.string(), "--yes"}));
    EXPECT_EQ(r.code, 5) << r.err;
    EXPECT_NE(r.err.find("the board reports p=50 after p=80 was written"), std::string::npos)
        << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
}

}  // namespace
}  // namespace openframe::cli_test
