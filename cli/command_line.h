// The command line as plain values: which command, on which port, with which
// operands and output form. Parsing checks everything that can be checked
// without the board, so a wrong line never opens the port.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/protocol.h"
#include "engine/settings.h"

namespace openframe::cli {

enum class Command : std::uint8_t { Help, Version, Ports, Info, Get, Set, Action, Monitor };

enum class MonitorForm : std::uint8_t { Text, Csv, Jsonl };

struct Invocation {
    Command command = Command::Help;
    std::string port{};
    bool json = false;
    std::vector<engine::Setting> keys{};                                  // get
    std::vector<std::pair<engine::Setting, std::int32_t>> assignments{};  // set
    engine::Action action = engine::Action::Write;
    MonitorForm form = MonitorForm::Text;
    std::optional<std::uint64_t> count{};
    std::optional<std::chrono::seconds> duration{};
};

// Throws UsageError naming the word that is wrong.
Invocation parse_command_line(const std::vector<std::string>& args);

// "p" -> Power; throws UsageError for anything else.
engine::Setting parse_key(const std::string& key);

// "p=60", checked against the slider's range; throws UsageError naming the
// key and its range.
std::pair<engine::Setting, std::int32_t> parse_assignment(const std::string& text);

// "30s", "10m", "1h"; throws UsageError.
std::chrono::seconds parse_duration(const std::string& text);

std::string help_text();

}  // namespace openframe::cli
