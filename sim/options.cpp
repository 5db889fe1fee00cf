/*
 * Turns the command line into an Options value, checking each argument as it is read and throwing
 * UsageError at the first one refused. The helpers at the top convert and range-check single
 * values, while the loop in parse_options() matches names and takes values either from the same
 * argument or from the next. Later options overwrite earlier ones, except ramps, which accumulate.
 */
#include "sim/options.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace openframe::sim {

namespace {

long parse_integer(std::string_view option, std::string_view text, long low, long high) {
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so "80x" yields 80 with end before
    // the x; comparing end with the end of the text refuses it. Empty text fails through error.
    if (error != std::errc{} || end != text.data() + text.size() || value < low || value > high) {
        throw UsageError(std::string(option) + ": expected a whole number " + std::to_string(low) +
                         ".." + std::to_string(high) + ", got \"" + std::string(text) + "\"");
    }
    return value;
}

double parse_seconds(std::string_view option, const std::string& text) {
    std::size_t used = 0;
    // The negative start value is what refuses an empty text: there stod throws, used is 0 and
    // equals text.size(), and only value < 0.0 is left to catch it.
    double value = -1.0;
    try {
        value = std::stod(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    // stod also accepts "inf", "nan" and trailing text, so finiteness and the number of characters
    // used are both checked.
    if (used != text.size() || !std::isfinite(value) || value < 0.0) {
        throw UsageError(std::string(option) + ": expected seconds, got \"" + text + "\"");
    }
    return value;
}

// "p=80": a setting's index and a value within its range, for option.
std::pair<std::size_t, std::int32_t> parse_setting(std::string_view option, std::string_view text) {
    // The length test protects both subscripts and demands at least one character after the '='.
    // So "p=" fails here, while "p=x" gets through to parse_integer() and fails there.
    const auto index = text.size() > 2 && text[1] == '=' ? setting_index(text[0]) : std::nullopt;
    if (!index) {
        throw UsageError(std::string(option) +
                         ": expected LETTER=VALUE with a letter of fpwmsdr, got \"" +
                         std::string(text) + "\"");
    }
    const auto& range = kSettings[*index];
    return {*index, static_cast<std::int32_t>(
                        parse_integer(option, text.substr(2), range.minimum, range.maximum))};
}

}  // namespace

Options parse_options(const std::vector<std::string>& args) {
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> inline_value;
        // Splits at the first '=', so "--set=p=80" becomes the name "--set" and the value "p=80".
        // Arguments without the two dashes are left whole.
        if (const auto eq = name.find('='); name.starts_with("--") && eq != std::string::npos) {
            inline_value = name.substr(eq + 1);
            name.resize(eq);
        }
        // Taking the value from the next argument moves i past it, so each branch may call this at
        // most once; a second call would consume a further argument or return the same inline
        // value again.
        const auto value = [&]() -> std::string {
            if (inline_value) {
                return *inline_value;
            }
            if (i + 1 >= args.size()) {
                throw UsageError(name + ": needs a value");
            }
            return args[++i];
        };

        // Returns true so that a branch can assign the result directly, and refuses forms such as
        // "--short=1".
        const auto flag = [&] {
            if (inline_value) {
                throw UsageError(name + ": takes no value");
            }
            return true;
        };

        if (name == "--help" || name == "-h") {
            // Parsing goes on after this, so a bad option later on the line is still reported
            // instead of the help.
            o.help = flag();
        } else if (name == "--version") {
            o.version = flag();
        } else if (name == "--link") {
            o.link_path = value();
        } else if (name == "--log") {
            o.log_path = value();
        } else if (name == "--overwrite-log") {
            o.overwrite_log = flag();
        } else if (name == "--set") {
            const auto [index, v] = parse_setting(name, value());
            o.board.settings[index] = v;
        } else if (name == "--limit") {
            // Limits act on set frames alone and do not touch the initial settings: "--set p=90
            // --limit p=80" powers up with p at 90.
            const auto [index, v] = parse_setting(name, value());
            o.board.limits[index] = v;
        } else if (name == "--status") {
            o.board.status = static_cast<char>('0' + parse_integer(name, value(), 0, 4));
        } else if (name == "--status-after") {
            const double seconds = parse_seconds(name, value());
            // This option takes two values. value() has already moved i on if the seconds stood in
            // their own argument, so the next one is the code in both forms, "--status-after 5 3"
            // and "--status-after=5 3".
            if (i + 1 >= args.size()) {
                throw UsageError(name + ": needs SECONDS and CODE");
            }
            // Reads the argument directly because value() would return the seconds again when they
            // were given inline. The code is stored as a character, so 3 becomes '3'.
            o.status_after = StatusChange{
                seconds, static_cast<char>('0' + parse_integer(name, args[++i], 0, 4))};
        } else if (name == "--firmware") {
            o.board.firmware = value();
            // Board's constructor makes the same check, but raising it here as a UsageError gives
            // exit status 2 with the option named, where the constructor's exception would end in
            // 1.
            if (o.board.firmware.size() != 3) {
                throw UsageError("--firmware: expected three characters, got \"" +
                                 o.board.firmware + "\"");
            }
        } else if (name == "--ramp") {
            // main() catches only UsageError around parse_options(), so the std::invalid_argument
            // for a malformed ramp is converted here and gains the option's name.
            try {
                o.board.ramps.push_back(parse_ramp(value()));
            } catch (const std::invalid_argument& e) {
                throw UsageError("--ramp: " + std::string(e.what()));
            }
        } else if (name == "--short") {
            o.board.short_measurements = flag();
        } else if (name == "--seed") {
            // The upper bound is the largest 32-bit unsigned value, so the cast loses nothing.
            o.board.seed = static_cast<std::uint32_t>(parse_integer(name, value(), 0, 4294967295L));
        } else if (name == "--fault") {
            const std::string text = value();
            const auto fault = fault_named(text);
            if (!fault) {
                throw UsageError("--fault: unknown mode \"" + text + "\"; the modes are " +
                                 fault_names());
            }
            o.fault = *fault;
        } else if (name == "--fault-every") {
            // The lower bound of 1 matches what FaultPlan's constructor demands, which also keeps
            // its remainder from dividing by zero.
            o.fault_every = static_cast<int>(parse_integer(name, value(), 1, 1000000));
        } else if (name == "--fault-times") {
            // FaultPlan reads 0 as no end, but 0 is not accepted here; leaving the option out is
            // the way to ask for that.
            o.fault_times = static_cast<int>(parse_integer(name, value(), 1, 1000000));
        } else if (name == "--deliver-in") {
            o.deliver_in = static_cast<int>(parse_integer(name, value(), 1, 64));
        } else if (name == "--hangup-after") {
            o.hangup_after = parse_seconds(name, value());
        } else {
            // Quotes args[i] and not name, so an inline value is shown as typed; i still points at
            // the option because no branch has taken a value.
            throw UsageError("unknown option \"" + args[i] + "\" (see --help)");
        }
    }
    return o;
}

// Ranges, defaults, mode names and delays are written out by hand, so a change to the setting
// table, the fault table or a default must be repeated here. The raw string prints its line breaks
// and columns exactly as they stand.
std::string usage_text() {
    return R"(Usage: openframe-boardsim [OPTION]...
Simulates the generator board on a pseudo-terminal. The first line printed is
the device path for the panel to open; the board then answers frames until it
gets SIGINT or SIGTERM.
Exit status: 0 once stopped so (or by --hangup-after); 1 when it could not
start, or when a write to the frame log failed (said once on standard error
when it happens, while the board answers on); 2 for a bad command line.

Port and logging:
  --link PATH          also make PATH a symlink to the device (removed on exit;
                       an existing symlink there is replaced)
  --log FILE           write every received frame to FILE, one per line:
                       milliseconds since start, a space, the escaped frame;
                       an existing FILE is left alone and the simulator stops,
                       as it does when FILE is a FIFO, a device, a directory
                       or a socket: only a regular file takes the log
  --overwrite-log      let --log replace an existing FILE
Board state at power-up:
  --set LETTER=VALUE   a setting within its slider range, repeatable:
                       f 0..255 (default 128), p 0..100 (60), w 1..100 (50),
                       m 0..100 (50), s 0..255 (7), d 0..7 (0), r 0..30 (10)
  --limit LETTER=MAX   take at most MAX for that setting from a set frame, as
                       firmware with a lower limit would; repeatable
  --status CODE        0 OFF (default), 1 ON, 2 Blocking, 3 Overvoltage,
                       4 Overcurrent; "@04start" and "@04stop" set 1 and 0
  --status-after SECS CODE
                       the status becomes CODE (0..4) after SECS seconds
                       (fractions allowed), once, whatever it was; Start
                       and Stop change it again as usual
  --firmware XYZ       version text, three characters (default 1.2)
  --short              measurement replies without the AC current field
  --ramp FIELD=FROM..TO/TIME
                       FIELD (phase, current, tracking, ac_current) reads
                       FROM at start, rises evenly to TO over TIME (20s,
                       500ms), falls back over the next TIME, and so on,
                       without noise and whatever the status; repeatable.
                       Drives a measurement over a limit and back:
                       --ramp current=200..900/20s
  --seed N             seed of the measurement noise (default 1)
  --deliver-in N       hand reply bytes over in groups of up to N, as a PC's
                       receive FIFO or a USB adapter does (default 1: every
                       byte on its own, the costliest case for the panel)
Faults:
  --fault MODE         none (default); silent: answer nothing at all;
                       stray: a CR before the affected replies;
                       garble: affected replies start with '*' for '#';
                       slow: affected replies come after 100 ms;
                       unsolicited: every reply as asked, plus a status
                       reply nobody asked for every 300 ms;
                       burst: affected replies repeated to more than 20 bytes
  --fault-every N      stray, garble, slow and burst affect replies N, 2N,
                       3N, ... (default 3); silent and unsolicited ignore it
  --fault-times K      only the first K of those replies (default: no end)
  --hangup-after SECS  close the port after SECS seconds (fractions allowed),
                       so the panel's port fails, then exit
  -h, --help           show this text and exit
  --version            show the program's version and exit
)";
}

}  // namespace openframe::sim
