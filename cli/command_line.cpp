/*
 * Turns the argument words into a checked Invocation or throws UsageError. parse_command_line
 * walks the words once: options are looked up in kOptions and stored at once, the first other word
 * becomes the command and the rest wait as operands. Only after the walk are the operands read,
 * the options checked against the command through OptionsSeen, and the choices that hold for the
 * whole line, such as --overwrite and --alarm-loops, applied to the files and alarms. Nothing here
 * opens the port; check_files looks at the named files in a separate call.
 */
#include "cli/command_line.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <map>
#include <string_view>
#include <utility>

#include "cli/errors.h"
#include "engine/frequency.h"
#include "engine/link.h"
#include "engine/scan_plan.h"
#include "link/port_name.h"
#include "publish/broker_url.h"
#include "publish/errors.h"
#include "remote/listen_address.h"

namespace openframe::cli {

namespace {

// Accepts text only if from_chars consumes all of it: "60" gives 60, while "", "60x", " 60" and
// "+60" give nullopt, as does a number too large for T. An unsigned T also refuses a minus sign.
template <typename T>
std::optional<T> whole_number(std::string_view text) {
    T value{};
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end) {
        return std::nullopt;
    }
    return value;
}

// Reads the same row that parse_assignment tests against, so the message and the test cannot drift
// apart.
std::string range_text(engine::Setting s) {
    const engine::SettingInfo& row = engine::info(s);
    return std::to_string(row.minimum) + ".." + std::to_string(row.maximum);
}

// start, stop and write share one Command; take_operands looks at the word again to tell them
// apart. Help and Version have no word here, since they are reached through options.
const std::map<std::string, Command, std::less<>> kCommands{
    {"ports", Command::Ports},   {"info", Command::Info},       {"get", Command::Get},
    {"set", Command::Set},       {"start", Command::Action},    {"stop", Command::Action},
    {"write", Command::Action},  {"monitor", Command::Monitor}, {"scan", Command::Scan},
    {"preset", Command::Preset}, {"serve", Command::Serve},
};

using session::FileUse;

// A row's position is also its index in OptionsSeen::given. A row with .file needs .takes_value as
// well, because the parser dereferences the value to record the path. A new row only makes the
// option known: it sets no field of its own until parse_command_line has a branch for it.
constexpr OptionRow kOptions[] = {
    {.name = "-h"},
    {.name = "--help"},
    {.name = "--version"},
    {.name = "--port", .takes_value = true},
    {.name = "--trace",
     .takes_value = true,
     .file = FileUse::Write,
     .example = "info --trace FILE"},
    {.name = "--overwrite"},
    {.name = "--json"},
    {.name = "--csv"},
    {.name = "--jsonl"},
    {.name = "--count", .takes_value = true},
    {.name = "--duration", .takes_value = true},
    {.name = "--from", .takes_value = true},
    {.name = "--to", .takes_value = true},
    {.name = "--step", .takes_value = true},
    {.name = "--power", .takes_value = true},
    {.name = "--alarm", .takes_value = true, .repeatable = true},
    {.name = "--alarm-loops", .takes_value = true},
    {.name = "--stop-on-alarm"},
    {.name = "--publish", .takes_value = true},
    {.name = "--ca",
     .takes_value = true,
     .file = FileUse::Read,
     .example = "monitor --count 1 --publish mqtts://127.0.0.1:1/t --ca FILE"},
    {.name = "--mqtt-auth",
     .takes_value = true,
     .file = FileUse::Read,
     .example = "monitor --count 1 --publish mqtt://127.0.0.1:1/t --mqtt-auth FILE"},
    {.name = "--yes"},
    {.name = "--listen", .takes_value = true},
    {.name = "--allow", .takes_value = true, .repeatable = true},
    {.name = "--max-clients", .takes_value = true},
    {.name = "--query-timeout", .takes_value = true},
};

// Matches the whole name, so "--pub" does not stand for "--publish". The pointer leads into
// kOptions, which lets the caller work out the row's index; nullptr means unknown.
const OptionRow* find_option(std::string_view name) {
    for (const OptionRow& row : kOptions) {
        if (row.name == name) {
            return &row;
        }
    }
    return nullptr;
}

// What the options given say about the command they may go with.
struct OptionsSeen {
    bool monitor = false;  // --count, --duration, --jsonl
    // Kept apart from monitor, because --csv also goes with scan.
    bool csv = false;
    bool scan = false;          // --from, --to, --step, --power
    bool alarm = false;         // --alarm
    bool alarm_extras = false;  // --alarm-loops, --stop-on-alarm
    // Held here until every word is read, since --alarm-loops may come before or after the --alarm
    // it applies to.
    std::optional<int> alarm_loops{};
    bool publish = false;  // --publish, --ca, --mqtt-auth
    // One flag per row of kOptions; repeatable options never set theirs.
    std::array<bool, std::size(kOptions)> given{};
};

// Both ends are allowed: with 1..64, "1" and "64" pass while "0" and "65" throw.
std::int32_t scan_number(const std::string& name, const std::string& text, std::int32_t low,
                         std::int32_t high) {
    const auto value = whole_number<std::int32_t>(text);
    if (!value || *value < low || *value > high) {
        throw UsageError(name + " takes a whole number in " + std::to_string(low) + ".." +
                         std::to_string(high) + ", not '" + text + "'");
    }
    return *value;
}

// Lists the exceptions, so a command added later counts as needing a port until it is named here.
bool needs_port(Command c) {
    return c != Command::Help && c != Command::Version && c != Command::Ports;
}

// The value after an option, from "--opt=value" or the next word. An empty
// one is refused here, so that each option's own check sees a value.
std::string option_value(const std::vector<std::string>& args, std::size_t& i,
                         const std::string& name, const std::optional<std::string>& inline_value) {
    if (!inline_value && i + 1 >= args.size()) {
        throw UsageError(name + " needs a value");
    }
    // Advancing i also moves the caller's loop on, so the value is not read again as a command
    // word or operand. The word is taken as it stands, even with a leading dash.
    std::string value = inline_value ? *inline_value : args[++i];
    if (value.empty()) {
        throw UsageError(name + " needs a value");
    }
    return value;
}

// A flag is on by being there: "--yes=no" must not read as yes.
void refuse_value(const std::string& name, const std::string& arg,
                  const std::optional<std::string>& inline_value) {
    if (inline_value) {
        throw UsageError(name + " takes no value: " + arg);
    }
}

// Meaningful only once take_preset_operands has run: preset_action starts as Save, so before that
// a load would look like a save.
bool preset_load(const Invocation& inv) {
    return inv.command == Command::Preset && inv.preset_action == PresetAction::Load;
}

// Throws at the first rule broken, so the order of the tests decides which message the user gets:
// "get p --count 5 --yes" is told about --count, not about --yes.
void check_options_fit(const Invocation& inv, const OptionsSeen& seen) {
    const bool scan = inv.command == Command::Scan;
    if (inv.json && inv.command != Command::Info && inv.command != Command::Get &&
        inv.command != Command::Set && !scan && !preset_load(inv)) {
        throw UsageError("--json goes with info, get, set, scan and preset load only");
    }
    // scan may take --csv but none of the others: "scan --csv --count 5" still throws, with the
    // message about --count, while "get p --csv" gets the one about --csv.
    if ((seen.monitor || (seen.csv && !scan)) && inv.command != Command::Monitor) {
        throw UsageError(seen.csv && !seen.monitor
                             ? "--csv goes with monitor and scan only"
                             : "--count, --duration and --jsonl go with monitor only");
    }
    if ((seen.alarm || seen.alarm_extras) && inv.command != Command::Monitor) {
        throw UsageError("--alarm, --alarm-loops and --stop-on-alarm go with monitor only");
    }
    if (seen.alarm_extras && !seen.alarm) {
        throw UsageError("--alarm-loops and --stop-on-alarm need an --alarm");
    }
    if (seen.publish && inv.command != Command::Monitor) {
        throw UsageError("--publish, --ca and --mqtt-auth go with monitor only");
    }
    // --ca and --mqtt-auth set seen.publish themselves, so the test above cannot tell that the
    // broker is missing; publish_url can.
    if ((inv.ca_file || inv.mqtt_auth_file) && !inv.publish_url) {
        throw UsageError("--ca and --mqtt-auth go with --publish");
    }
    if (inv.ca_file && inv.publish_url && !inv.publish_url->starts_with("mqtts://")) {
        throw UsageError("--ca goes with an mqtts:// broker only");
    }
    if ((inv.listen || !inv.allow.empty() || inv.max_clients || inv.query_timeout_ms) &&
        inv.command != Command::Serve) {
        throw UsageError("--listen, --allow, --max-clients and --query-timeout go with serve only");
    }
    if (seen.scan && !scan) {
        throw UsageError("--from, --to, --step and --power go with scan only");
    }
    if (inv.yes && !scan && !preset_load(inv)) {
        throw UsageError("--yes goes with scan and preset load only");
    }
    if (scan && inv.json && seen.csv) {
        throw UsageError("give either --json or --csv, not both");
    }
    // Compared only when both ends are given, since a missing one depends on the board's
    // frequency. Equal ends pass; --from 50 --to 40 throws.
    if (scan && inv.scan_from && inv.scan_to && *inv.scan_from > *inv.scan_to) {
        throw UsageError("--from " + std::to_string(*inv.scan_from) + " lies above --to " +
                         std::to_string(*inv.scan_to));
    }
    // Refused while parsing, before the port is opened, which is why the message can say that
    // nothing was sent.
    if (scan && !inv.yes) {
        throw UsageError(
            "scan drives the board (output on at the power cap, the frequency stepped): add "
            "--yes to run it; nothing was sent");
    }
    if (preset_load(inv) && !inv.yes) {
        throw UsageError(
            "preset load writes the board's settings: add --yes to run it; nothing was sent");
    }
    if (inv.count && inv.duration) {
        throw UsageError("give either --count or --duration, not both");
    }
    // Asks the list of files rather than the options: preset save and --trace are recorded as
    // writes, preset load and --ca as reads. So "preset load F --overwrite" throws unless --trace
    // is there too.
    const bool writes_a_file =
        std::any_of(inv.files.begin(), inv.files.end(),
                    [](const session::NamedFile& f) { return f.use == FileUse::Write; });
    if (inv.overwrite && !writes_a_file) {
        throw UsageError("--overwrite goes with preset save and --trace only");
    }
}

void take_preset_operands(Invocation& inv, const std::vector<std::string>& operands) {
    if (operands.empty()) {
        throw UsageError("preset needs save FILE or load FILE");
    }
    const std::string& action = operands.front();
    if (action != "save" && action != "load") {
        throw UsageError("unknown preset action '" + action + "' (save or load)");
    }
    // The count includes the action: "save a.txt" is two operands, while "save" alone and "save a
    // b" both throw.
    if (operands.size() != 2 || operands[1].empty()) {
        throw UsageError("preset " + action + " takes one FILE");
    }
    inv.preset_action = action == "save" ? PresetAction::Save : PresetAction::Load;
    inv.preset_file = operands[1];
    // Recorded like an option's file, so that check_files covers it and --overwrite reaches it.
    inv.files.push_back({.option = "preset " + action,
                         .path = inv.preset_file,
                         .use = action == "save" ? FileUse::Write : FileUse::Read});
}

// get, set and preset read their operands and return; the other commands go on to the shared test
// at the end, which refuses operands. A new command that takes operands must return as well.
void take_operands(Invocation& inv, const std::string& word,
                   const std::vector<std::string>& operands) {
    switch (inv.command) {
        case Command::Get:
            if (operands.empty()) {
                throw UsageError("get needs at least one setting letter (f p w m s d r)");
            }
            // Order and repeats are kept: "get p f p" gives three keys.
            for (const std::string& key : operands) {
                inv.keys.push_back(parse_key(key));
            }
            return;
        case Command::Set:
            if (operands.empty()) {
                throw UsageError("set needs at least one LETTER=VALUE");
            }
            for (const std::string& text : operands) {
                const auto assignment = parse_assignment(text);
                // Each setting may be assigned once per line: write_and_read_back compares the
                // board with every assignment, so "p=60 p=70" could not match on both.
                for (const auto& [s, v] : inv.assignments) {
                    if (s == assignment.first) {
                        throw UsageError(std::string("setting '") + engine::info(s).letter +
                                         "' given twice");
                    }
                }
                inv.assignments.push_back(assignment);
            }
            return;
        case Command::Preset:
            take_preset_operands(inv, operands);
            return;
        case Command::Action:
            // Only start, stop and write lead to this case through kCommands, so what is left at
            // the end is write.
            inv.action = word == "start"  ? engine::Action::Start
                         : word == "stop" ? engine::Action::Stop
                                          : engine::Action::Write;
            break;
        default:
            break;
    }
    if (!operands.empty()) {
        throw UsageError(word + " takes no operand: " + operands.front());
    }
}

}  // namespace

engine::Setting parse_key(const std::string& key) {
    // The size is tested first: front() needs a character, and a longer word such as "pw" must not
    // pass for its first letter.
    if (key.size() == 1) {
        if (const auto s = engine::setting_of(key.front())) {
            return *s;
        }
    }
    throw UsageError("unknown setting '" + key + "' (letters: f p w m s d r)");
}

Assignment parse_assignment(const std::string& text) {
    // Splits at the first '=': "p=60" gives key "p" and value "60". In "p=6=0" the value is "6=0",
    // which whole_number refuses, as it does the empty value of "p=".
    const std::size_t eq = text.find('=');
    if (eq == std::string::npos) {
        throw UsageError("'" + text + "' is not LETTER=VALUE");
    }
    const engine::Setting s = parse_key(text.substr(0, eq));
    const std::string key = text.substr(0, eq);
    const engine::SettingInfo& row = engine::info(s);
    const auto value = whole_number<std::int32_t>(std::string_view(text).substr(eq + 1));
    if (!value || *value < row.minimum || *value > row.maximum) {
        throw UsageError(key + " (" + row.caption + ") takes a whole number in " + range_text(s) +
                         ", not '" + text.substr(eq + 1) + "'");
    }
    return {s, *value};
}

std::chrono::seconds parse_duration(const std::string& text) {
    using namespace std::chrono_literals;
    static const std::map<char, std::chrono::seconds> kUnits{{'s', 1s}, {'m', 60s}, {'h', 3600s}};
    // The last character is the unit and the rest the number: "10m" is 10 times 60 s, so 600 s,
    // and "90" is refused because '0' is no unit. Empty text is handled apart, since back() needs
    // a character and size() - 1 would wrap round.
    const auto unit = text.empty() ? kUnits.end() : kUnits.find(text.back());
    const auto number = whole_number<std::int64_t>(
        std::string_view(text).substr(0, text.empty() ? 0 : text.size() - 1));
    // The upper limit keeps the product below in range: 2147483647h is 7730941129200 s, which fits
    // easily in 64 bits.
    if (unit == kUnits.end() || !number || *number <= 0 ||
        *number > std::numeric_limits<std::int32_t>::max()) {
        throw UsageError(
            "--duration takes a positive whole number with s, m or h (30s, 10m, 1h), not '" + text +
            "'");
    }
    return *number * unit->second;
}

Invocation parse_command_line(const std::vector<std::string>& args) {
    Invocation inv;
    std::optional<std::string> word;
    std::vector<std::string> operands;
    OptionsSeen seen;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" counts as a word, and so does an empty argument. Words and options may be
        // mixed: in "get p --port X f" the operands are p and f.
        if (!arg.starts_with("-") || arg == "-") {
            if (word) {
                operands.push_back(arg);
            } else {
                word = arg;
            }
            continue;
        }
        // Only the first '=' separates name and value, so a value may hold more of them. Without
        // one, eq is npos and substr(0, eq) is the whole argument.
        const std::size_t eq = arg.find('=');
        const std::string name = arg.substr(0, eq);
        // No '=' and nothing after it stay distinct: for "--port" option_value looks at the next
        // word, while "--port=" holds an empty string and is refused.
        const std::optional<std::string> inline_value =
            eq == std::string::npos ? std::nullopt : std::optional(arg.substr(eq + 1));
        const OptionRow* option = find_option(name);
        if (option == nullptr) {
            throw UsageError("unknown option " + name);
        }
        // exchange marks the row and tells whether it was marked before. The subtraction gives a
        // valid index only because find_option points into kOptions.
        if (!option->repeatable &&
            std::exchange(seen.given[static_cast<std::size_t>(option - kOptions)], true)) {
            throw UsageError(name + " given twice");
        }
        std::optional<std::string> value;
        if (option->takes_value) {
            value = option_value(args, i, name, inline_value);
        } else {
            refuse_value(name, arg, inline_value);
        }
        if (option->file) {
            inv.files.push_back({.option = name, .path = *value, .use = *option->file});
        }
        // Returns at once with a fresh Invocation, dropping what was read so far and leaving later
        // words unread: "--help --bogus" gives help, "--bogus --help" throws.
        if (name == "-h" || name == "--help") {
            return Invocation{.command = Command::Help};
        }
        if (name == "--version") {
            return Invocation{.command = Command::Version};
        }
        if (name == "--port") {
            inv.port = *value;
        } else if (name == "--trace") {
            inv.trace_file = *value;
        } else if (name == "--json") {
            inv.json = true;
        } else if (name == "--csv" || name == "--jsonl") {
            const MonitorForm form = name == "--csv" ? MonitorForm::Csv : MonitorForm::Jsonl;
            // Text is the default and here means that no form has been chosen yet. Without this
            // test the later of the two options would silently win.
            if (inv.form != MonitorForm::Text && inv.form != form) {
                throw UsageError("give either --csv or --jsonl, not both");
            }
            inv.form = form;
            (name == "--csv" ? seen.csv : seen.monitor) = true;
        } else if (name == "--count") {
            const std::string text = *value;
            inv.count = whole_number<std::uint64_t>(text);
            // A count that is set is therefore at least 1; "-1" already fails in whole_number,
            // because the type is unsigned.
            if (!inv.count || *inv.count == 0) {
                throw UsageError("--count takes a whole number from 1, not '" + text + "'");
            }
            seen.monitor = true;
        } else if (name == "--duration") {
            inv.duration = parse_duration(*value);
            seen.monitor = true;
        } else if (name == "--from" || name == "--to") {
            const std::int32_t index = scan_number(name, *value, 0, engine::kLastFrequencyIndex);
            (name == "--from" ? inv.scan_from : inv.scan_to) = index;
            seen.scan = true;
        } else if (name == "--step") {
            // Starts from 1, as a step of 0 would never move on to another index.
            inv.scan_step = scan_number(name, *value, 1, engine::kLastFrequencyIndex);
            seen.scan = true;
        } else if (name == "--power") {
            inv.scan_power =
                scan_number(name, *value, engine::kScanMinPower, engine::kScanMaxPower);
            seen.scan = true;
        } else if (name == "--alarm") {
            const std::string text = *value;
            // The engine's error is turned into a UsageError, so that a malformed limit is
            // reported like any other wrong line.
            try {
                inv.alarms.push_back(engine::parse_limit(text));
            } catch (const engine::LimitError& e) {
                throw UsageError("--alarm " + text + ": " + e.what());
            }
            seen.alarm = true;
        } else if (name == "--alarm-loops") {
            seen.alarm_loops = scan_number(name, *value, 1, 1000);
            seen.alarm_extras = true;
        } else if (name == "--stop-on-alarm") {
            inv.stop_on_alarm = true;
            seen.alarm_extras = true;
        } else if (name == "--publish") {
            inv.publish_url = *value;
            try {
                // Called only for its check: the result is dropped and publish_url keeps the text.
                publish::parse_broker_url(*inv.publish_url);
            } catch (const publish::PublishError& e) {
                throw UsageError(e.what());
            }
            seen.publish = true;
        } else if (name == "--ca" || name == "--mqtt-auth") {
            (name == "--ca" ? inv.ca_file : inv.mqtt_auth_file) = *value;
            seen.publish = true;
        } else if (name == "--yes") {
            inv.yes = true;
        } else if (name == "--overwrite") {
            inv.overwrite = true;
        } else if (name == "--max-clients") {
            inv.max_clients = scan_number(name, *value, 1, 64);
        } else if (name == "--query-timeout") {
            inv.query_timeout_ms = scan_number(name, *value, 100, 60000);
        } else if (name == "--listen" || name == "--allow") {
            try {
                // The parsed address is dropped here too and the text kept. --allow may be
                // repeated and adds to the list each time.
                if (name == "--listen") {
                    remote::parse_listen_address(*value);
                    inv.listen = *value;
                } else {
                    remote::parse_allowed(*value);
                    inv.allow.push_back(*value);
                }
            } catch (const remote::RemoteError& e) {
                throw UsageError(name + " " + *value + ": " + e.what());
            }
        }
    }
    // Tested after the loop, so an unknown option or a bad value is reported before a missing
    // command.
    if (!word) {
        throw UsageError("no command given (try --help)");
    }
    const auto found = kCommands.find(*word);
    if (found == kCommands.end()) {
        throw UsageError("unknown command '" + *word + "' (try --help)");
    }
    inv.command = found->second;
    // The operands first: whether an option fits preset depends on save or load.
    take_operands(inv, *word, operands);
    check_options_fit(inv, seen);
    // Left until now because --overwrite may come after the file option it applies to.
    for (session::NamedFile& file : inv.files) {
        file.replace = inv.overwrite;
    }
    // One loop count and one stop choice hold for the whole line: with --alarm-loops 5, each
    // --alarm gets 5 loops.
    for (engine::Limit& limit : inv.alarms) {
        limit.loops = seen.alarm_loops.value_or(engine::kDefaultAlarmLoops);
        limit.stop_output = inv.stop_on_alarm;
    }
    try {
        // Called once the limits are complete, with loops and stop_output filled in.
        engine::check_together(inv.alarms);
    } catch (const engine::LimitError& e) {
        throw UsageError(std::string("--alarm: ") + e.what());
    }
    // Of the commands that need no port only ports can get this far, as help and version returned
    // inside the loop.
    if (inv.trace_file && !needs_port(inv.command)) {
        throw UsageError("--trace goes with a command that opens the port");
    }
    // An empty port means that --port was not given, since option_value refuses an empty value.
    if (needs_port(inv.command) && inv.port.empty()) {
        throw UsageError(*word + " needs --port NAME");
    }
    if (needs_port(inv.command)) {
        // A malformed network name is a wrong command line: nothing is sent.
        try {
            link::parse_port_name(inv.port);
        } catch (const engine::LinkError& error) {
            throw UsageError("--port " + inv.port + ": " + error.what());
        }
    }
    return inv;
}

// A view of the static table, valid for the whole run; nothing is copied.
std::span<const OptionRow> option_table() {
    return kOptions;
}

// Must be called before the port is opened, or the words "nothing was sent" would not hold;
// parse_command_line does not call it. Files are checked in the order they were recorded.
void check_files(const Invocation& inv) {
    for (const session::NamedFile& file : inv.files) {
        try {
            session::check_named_file(file);
        } catch (const session::FileRefused& e) {
            throw UsageError(std::string(e.what()) + "; nothing was sent");
        }
    }
}

}  // namespace openframe::cli
