// The command line as plain values: which command, on which port, with which
// operands and output form. Parsing checks everything that can be checked
// without the board, so a wrong line never opens the port.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/alarms.h"
#include "engine/protocol.h"
#include "engine/scan_plan.h"
#include "engine/settings.h"
#include "session/named_file.h"

namespace openframe::cli {

enum class Command : std::uint8_t {
    Help,
    Version,
    Ports,
    Info,
    Get,
    Set,
    Action,
    Monitor,
    Scan,
    Preset,
    Serve
};

enum class MonitorForm : std::uint8_t { Text, Csv, Jsonl };

enum class PresetAction : std::uint8_t { Save, Load };

using Assignment = std::pair<engine::Setting, std::int32_t>;

struct Invocation {
    Command command = Command::Help;
    std::string port{};
    bool json = false;
    std::vector<engine::Setting> keys{};    // get
    std::vector<Assignment> assignments{};  // set
    engine::Action action = engine::Action::Write;
    MonitorForm form = MonitorForm::Text;
    std::optional<std::uint64_t> count{};
    std::optional<std::chrono::seconds> duration{};
    // monitor: limits that end it with an alarm, each after alarm_loops
    // loops in a row beyond; with stop_on_alarm, Stop goes out first.
    std::vector<engine::Limit> alarms{};
    bool stop_on_alarm = false;
    // monitor: each loop, the state and events also to an MQTT broker.
    // Credentials come from a file or the environment, never from here.
    std::optional<std::string> publish_url{};
    std::optional<std::string> ca_file{};
    std::optional<std::string> mqtt_auth_file{};
    // scan: from and to default to 40 indices either side of the board's
    // frequency; it drives the board, so it runs only with yes.
    std::optional<std::int32_t> scan_from{};
    std::optional<std::int32_t> scan_to{};
    std::int32_t scan_step = 1;
    std::int32_t scan_power = engine::kScanDefaultPower;
    // preset: load writes the board's settings, so like scan it runs only
    // with yes.
    PresetAction preset_action = PresetAction::Save;
    std::string preset_file{};
    bool yes = false;
    // Any command that opens the port: the wire's last minutes to this
    // file when the command ends, however it ends.
    std::optional<std::string> trace_file{};
    // Files the command writes (preset save FILE, --trace) may replace
    // existing ones.
    bool overwrite = false;
    // serve: where to listen (default 127.0.0.1:5025) and the clients
    // allowed, as address ranges (default: any that reach it).
    std::optional<std::string> listen{};
    std::vector<std::string> allow{};
    std::optional<int> max_clients{};
    // serve: how long a line may wait for the board, in milliseconds.
    std::optional<int> query_timeout_ms{};
    // Every file the line names, each with how it is used: all of them are
    // checked before the port is opened.
    std::vector<session::NamedFile> files{};
};

// One option the command line takes. The parser knows options only from
// this table, so an option that names a file cannot miss the file check.
struct OptionRow {
    std::string_view name;
    bool takes_value = false;
    bool repeatable = false;                 // --alarm; any other option given twice is refused
    std::optional<session::FileUse> file{};  // the value names a file
    // For an option that names a file: a command line that uses it, FILE
    // where the file goes and --port left out.
    std::string_view example{};
};

std::span<const OptionRow> option_table();

// Checks every file in inv.files; throws UsageError saying what is wrong
// with the first that cannot serve.
void check_files(const Invocation& inv);

// Throws UsageError naming the word that is wrong.
Invocation parse_command_line(const std::vector<std::string>& args);

// "p" -> Power; throws UsageError for anything else.
engine::Setting parse_key(const std::string& key);

// "p=60", checked against the slider's range; throws UsageError naming the
// key and its range.
Assignment parse_assignment(const std::string& text);

// "30s", "10m", "1h"; throws UsageError.
std::chrono::seconds parse_duration(const std::string& text);

std::string help_text();

}  // namespace openframe::cli
