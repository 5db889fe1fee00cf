#include "remote/scpi_commands.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <variant>

#include "engine/frequency.h"
#include "engine/settings.h"

namespace openframe::remote {

namespace {

using engine::Setting;
using namespace scpi_code;

// How a setting's number is written in SCPI.
enum class Scale : std::uint8_t {
    Plain,    // the board's own number, no unit
    Percent,  // the board's number, PCT or % allowed
    Hertz,    // a frequency, set to the nearest entry of the board's table
};

ScpiReply fail(int code, std::string detail) {
    return {.error = ScpiError{code, std::move(detail)}};
}

ScpiReply answer(std::string text) {
    return {.answer = std::move(text)};
}

std::optional<ScpiError> no_params(const ScpiCommand& c) {
    if (!c.params.empty()) {
        return ScpiError{kParameterNotAllowed, c.text + ": takes no parameter"};
    }
    return std::nullopt;
}

std::optional<ScpiError> one_param(const ScpiCommand& c) {
    if (c.params.empty()) {
        return ScpiError{kMissingParameter, c.text + ": a value is needed"};
    }
    if (c.params.size() > 1) {
        return ScpiError{kParameterNotAllowed, c.text + ": takes one value"};
    }
    return std::nullopt;
}

bool is_word(std::string_view written, std::string_view short_form, std::string_view long_form) {
    const std::string w = upper_case(written);
    return w == short_form || w == long_form;
}

std::string range_text(Setting s, Scale scale) {
    const engine::SettingInfo& row = engine::info(s);
    if (scale == Scale::Hertz) {
        return std::to_string(engine::frequency_table.front()) + " to " +
               std::to_string(engine::frequency_table.back()) + " Hz";
    }
    return std::to_string(row.minimum) + " to " + std::to_string(row.maximum) +
           (scale == Scale::Percent ? " PCT" : "");
}

std::int32_t nearest_index(double hertz) {
    const auto* best =
        std::min_element(engine::frequency_table.begin(), engine::frequency_table.end(),
                         [hertz](std::int32_t a, std::int32_t b) {
                             return std::abs(a - hertz) < std::abs(b - hertz);
                         });
    return static_cast<std::int32_t>(best - engine::frequency_table.begin());
}

// The setting's value a parameter asks for, or why it cannot be had.
std::variant<std::int32_t, ScpiError> value_of(const ScpiCommand& c, Setting s, Scale scale) {
    const engine::SettingInfo& row = engine::info(s);
    const std::string& text = c.params.front();
    if (is_word(text, "MIN", "MINIMUM")) {
        return row.minimum;
    }
    if (is_word(text, "MAX", "MAXIMUM")) {
        return row.maximum;
    }
    const std::optional<Number> number = parse_number(text);
    if (!number) {
        return ScpiError{kIllegalValue, c.text + ": not a number"};
    }
    double value = number->value;
    const std::string& suffix = number->suffix;
    bool suffix_fits = suffix.empty();
    if (scale == Scale::Percent) {
        suffix_fits = suffix_fits || suffix == "PCT" || suffix == "%";
    } else if (scale == Scale::Hertz) {
        static constexpr std::array<std::pair<std::string_view, double>, 3> kUnits{
            {{"HZ", 1.0}, {"KHZ", 1e3}, {"MHZ", 1e6}}};
        for (const auto& [unit, factor] : kUnits) {
            if (suffix == unit) {
                suffix_fits = true;
                value *= factor;
            }
        }
    }
    if (!suffix_fits) {
        return ScpiError{kInvalidSuffix, c.text + ": " + engine::info(s).caption + " takes " +
                                             (scale == Scale::Hertz     ? "HZ, KHZ or MHZ"
                                              : scale == Scale::Percent ? "PCT"
                                                                        : "no unit")};
    }
    const std::string out_of_range =
        c.text + ": " + engine::info(s).caption + " is " + range_text(s, scale);
    if (scale == Scale::Hertz) {
        if (!(value >= engine::frequency_table.front() - 0.5 &&
              value <= engine::frequency_table.back() + 0.5)) {
            return ScpiError{kDataOutOfRange, out_of_range};
        }
        return nearest_index(value);
    }
    if (!(value >= row.minimum - 0.5 && value < row.maximum + 0.5)) {
        return ScpiError{kDataOutOfRange, out_of_range};
    }
    return static_cast<std::int32_t>(std::lround(value));
}

template <Setting S, Scale K>
ScpiReply set_setting(ScpiContext& context, const ScpiCommand& c) {
    if (auto error = one_param(c)) {
        return {.error = error};
    }
    const auto value = value_of(c, S, K);
    if (const auto* error = std::get_if<ScpiError>(&value)) {
        return {.error = *error};
    }
    if (context.move(S, std::get<std::int32_t>(value)) == engine::Outcome::Refused) {
        return fail(kDeviceSpecific, context.no_line());
    }
    return {};
}

template <Setting S, Scale K>
ScpiReply query_setting(ScpiContext& context, const ScpiCommand& c) {
    std::int32_t value = context.board().value(S);
    if (c.params.size() > 1) {
        return fail(kParameterNotAllowed, c.text + ": takes MIN, MAX or nothing");
    }
    if (c.params.size() == 1) {
        // "POW? MAX": the limits, as SCPI instruments answer them.
        if (is_word(c.params.front(), "MIN", "MINIMUM")) {
            value = engine::info(S).minimum;
        } else if (is_word(c.params.front(), "MAX", "MAXIMUM")) {
            value = engine::info(S).maximum;
        } else {
            return fail(kIllegalValue, c.text + ": takes MIN, MAX or nothing");
        }
    }
    if (K == Scale::Hertz) {
        return answer(std::to_string(engine::frequency_table[static_cast<std::size_t>(value)]));
    }
    return answer(std::to_string(value));
}

ScpiReply run_action(ScpiContext& context, engine::Action action) {
    if (context.act(action) == engine::Outcome::Refused) {
        return fail(kDeviceSpecific, context.no_line());
    }
    return {};
}

ScpiReply set_output(ScpiContext& context, const ScpiCommand& c) {
    if (auto error = one_param(c)) {
        return {.error = error};
    }
    const std::string& p = c.params.front();
    if (is_word(p, "ON", "ON") || p == "1") {
        return run_action(context, engine::Action::Start);
    }
    if (is_word(p, "OFF", "OFF") || p == "0") {
        return run_action(context, engine::Action::Stop);
    }
    return fail(kIllegalValue, c.text + ": ON, OFF, 1 or 0");
}

ScpiReply query_output(ScpiContext& context, const ScpiCommand& c) {
    if (auto error = no_params(c)) {
        return {.error = error};
    }
    return answer(context.board().output_on() ? "1" : "0");
}

ScpiReply query_status(ScpiContext& context, const ScpiCommand& c) {
    if (auto error = no_params(c)) {
        return {.error = error};
    }
    const char code = context.board().status().value_or('?');
    const auto view = engine::status_view(code);
    const std::string text = view ? view->text : engine::kUnknownStatusText;
    const bool digit = code >= '0' && code <= '9';
    return answer((digit ? std::string(1, code) : std::string("-1")) + ",\"" + text + "\"");
}

enum class Meter : std::uint8_t { Current, Phase, Tracking, AcCurrent, Potentiometer };

const char* meter_name(Meter m) {
    switch (m) {
        case Meter::Current:
            return "current";
        case Meter::Phase:
            return "phase";
        case Meter::Tracking:
            return "tracking";
        case Meter::AcCurrent:
            return "AC current";
        case Meter::Potentiometer:
            return "potentiometer";
    }
    return "";
}

// The meter's value in a loop, as the panel shows it; none when the loop
// did not carry it.
std::optional<std::int32_t> meter_value(const engine::Reading& loop, Meter m) {
    const engine::Measurements& ms = loop.measurements;
    if (m == Meter::Potentiometer) {
        return loop.has(engine::Field::Potentiometer) ? std::optional(loop.potentiometer)
                                                      : std::nullopt;
    }
    if (!loop.has(engine::Field::Measurements)) {
        return std::nullopt;
    }
    switch (m) {
        case Meter::Current:
            return ms.current_arrived ? std::optional(ms.current) : std::nullopt;
        case Meter::Phase:
            return ms.phase_arrived ? std::optional(ms.phase) : std::nullopt;
        case Meter::Tracking:
            return ms.tracking_arrived ? std::optional(engine::shown_tracking(ms.tracking))
                                       : std::nullopt;
        case Meter::AcCurrent:
            return ms.form == engine::MeasureForm::Long ? std::optional(ms.ac_current)
                                                        : std::nullopt;
        case Meter::Potentiometer:
            break;
    }
    return std::nullopt;
}

// MEASure: the next loop's value; a loop without it is waited past.
template <Meter M>
ScpiReply measure(ScpiContext& context, const ScpiCommand& c) {
    if (auto error = no_params(c)) {
        return {.error = error};
    }
    const engine::Reading* loop = context.loop();
    const auto value = loop != nullptr ? meter_value(*loop, M) : std::nullopt;
    if (!value) {
        return {.wait_again = true};
    }
    return answer(std::to_string(*value));
}

// FETCh: the latest loop's value, at once.
template <Meter M>
ScpiReply fetch(ScpiContext& context, const ScpiCommand& c) {
    if (auto error = no_params(c)) {
        return {.error = error};
    }
    const engine::Reading* loop = context.loop();
    const auto value = loop != nullptr ? meter_value(*loop, M) : std::nullopt;
    if (!value) {
        return fail(kDataStale,
                    std::string("the latest monitoring loop carried no ") + meter_name(M));
    }
    return answer(std::to_string(*value));
}

ScpiReply identify(ScpiContext& context, const ScpiCommand& c) {
    if (auto error = no_params(c)) {
        return {.error = error};
    }
    const auto& version = context.board().version();
    return answer(std::string(kMaker) + "," + std::string(kModel) + "," + std::string(kSerial) +
                  "," + (version ? *version : std::string(engine::kUnknownVersionText)));
}

ScpiReply clear_status(ScpiContext& context, const ScpiCommand& c) {
    if (auto error = no_params(c)) {
        return {.error = error};
    }
    context.clear_errors();
    return {};
}

ScpiReply operation_complete(ScpiContext&, const ScpiCommand& c) {
    if (auto error = no_params(c)) {
        return {.error = error};
    }
    return answer("1");
}

ScpiReply wait_to_continue(ScpiContext&, const ScpiCommand& c) {
    return {.error = no_params(c)};
}

// *RST: the safe state is the output off. No setting is written: the board's
// own defaults are not known here, and a station resets what it needs.
ScpiReply reset(ScpiContext& context, const ScpiCommand& c) {
    if (auto error = no_params(c)) {
        return {.error = error};
    }
    return run_action(context, engine::Action::Stop);
}

ScpiReply store(ScpiContext& context, const ScpiCommand& c) {
    if (auto error = no_params(c)) {
        return {.error = error};
    }
    return run_action(context, engine::Action::Write);
}

ScpiReply next_error(ScpiContext& context, const ScpiCommand& c) {
    if (auto error = no_params(c)) {
        return {.error = error};
    }
    return answer(context.next_error());
}

ScpiReply error_count(ScpiContext& context, const ScpiCommand& c) {
    if (auto error = no_params(c)) {
        return {.error = error};
    }
    return answer(std::to_string(context.error_count()));
}

ScpiReply scpi_version(ScpiContext&, const ScpiCommand& c) {
    if (auto error = no_params(c)) {
        return {.error = error};
    }
    return answer("1999.0");
}

template <Setting S, Scale K>
constexpr ScpiRow setting_row(std::string_view header, std::string_view says) {
    return {header, {Wait::Known, &set_setting<S, K>}, {Wait::Known, &query_setting<S, K>}, says};
}

template <Meter M>
constexpr ScpiRow measure_row(std::string_view header, std::string_view says) {
    return {header, {}, {Wait::NextLoop, &measure<M>}, says};
}

template <Meter M>
constexpr ScpiRow fetch_row(std::string_view header, std::string_view says) {
    return {header, {}, {Wait::Nothing, &fetch<M>}, says};
}

constexpr ScpiForm kNone{};

// clang-format off
constexpr std::array kTable{
    ScpiRow{"*IDN", kNone, {Wait::Known, &identify},
            "maker, model, serial (0), the firmware version as read"},
    ScpiRow{"*CLS", {Wait::Nothing, &clear_status}, kNone,
            "empties this client's error queue"},
    ScpiRow{"*OPC", kNone, {Wait::Settled, &operation_complete},
            "1 once this client's earlier commands went out and the board answered after them"},
    ScpiRow{"*WAI", {Wait::Settled, &wait_to_continue}, kNone,
            "holds this client's next commands as *OPC? would"},
    ScpiRow{"*RST", {Wait::Nothing, &reset}, kNone,
            "the safe state: Stop; no setting is written"},
    ScpiRow{"SYSTem:ERRor[:NEXT]", kNone, {Wait::Nothing, &next_error},
            "this client's oldest error, 0,\"No error\" when none"},
    ScpiRow{"SYSTem:ERRor:COUNt", kNone, {Wait::Nothing, &error_count},
            "errors waiting in this client's queue"},
    ScpiRow{"SYSTem:VERSion", kNone, {Wait::Nothing, &scpi_version}, "1999.0"},
    setting_row<Setting::Freq, Scale::Hertz>("[SOURce:]FREQuency[:CW]",
            "frequency in Hz (or KHZ, MHZ), set to the nearest entry of the board's table; "
            "the query answers the entry used"),
    setting_row<Setting::Freq, Scale::Plain>("[SOURce:]FREQuency:INDex",
            "the frequency as the board's index, 0 to 255"),
    setting_row<Setting::Power, Scale::Percent>("[SOURce:]POWer[:LEVel]", "power, 0 to 100 PCT"),
    setting_row<Setting::PwmPeriod, Scale::Plain>("[SOURce:]PWM:PERiod", "PWM period, 1 to 100"),
    setting_row<Setting::PwmRatio, Scale::Percent>("[SOURce:]PWM:DCYCle",
            "PWM ratio, 0 to 100 PCT"),
    setting_row<Setting::FastSweep, Scale::Plain>("[SOURce:]SWEep:FAST", "fast sweeping, 0 to 255"),
    setting_row<Setting::Sweep, Scale::Plain>("[SOURce:]SWEep[:RANGe]", "sweeping, 0 to 7"),
    setting_row<Setting::TrackRange, Scale::Plain>("[SOURce:]TRACking:RANGe",
            "tracking range, 0 to 30"),
    ScpiRow{"OUTPut[:STATe]", {Wait::Line, &set_output}, {Wait::AnyLoop, &query_output},
            "ON or 1 sends Start, OFF or 0 Stop; the query answers 1 when the board reports ON"},
    ScpiRow{"STATus:DEVice", kNone, {Wait::AnyLoop, &query_status},
            "the board's status code and its text: 1,\"Status - ON\""},
    ScpiRow{"MEMory:STORe", {Wait::Line, &store}, kNone,
            "Write: the board keeps its settings over a power cycle"},
    measure_row<Meter::Current>("MEASure:CURRent[:DC]", "current of the next monitoring loop"),
    measure_row<Meter::AcCurrent>("MEASure:CURRent:AC",
            "AC current of the next loop (boards that report it)"),
    measure_row<Meter::Phase>("MEASure:PHASe", "phase of the next loop"),
    measure_row<Meter::Tracking>("MEASure:TRACking",
            "tracking of the next loop, counted from its centre as the panel shows it"),
    measure_row<Meter::Potentiometer>("MEASure:POTentiometer", "potentiometer of the next loop"),
    fetch_row<Meter::Current>("FETCh:CURRent[:DC]", "current of the latest loop, at once"),
    fetch_row<Meter::AcCurrent>("FETCh:CURRent:AC", "AC current of the latest loop, at once"),
    fetch_row<Meter::Phase>("FETCh:PHASe", "phase of the latest loop, at once"),
    fetch_row<Meter::Tracking>("FETCh:TRACking", "tracking of the latest loop, at once"),
    fetch_row<Meter::Potentiometer>("FETCh:POTentiometer",
            "potentiometer of the latest loop, at once"),
};
// clang-format on

const ScpiRow* row_for_path(const std::vector<std::string>& path) {
    for (const ScpiRow& row : kTable) {
        if (!row.header.starts_with('*') && header_matches(row.header, path)) {
            return &row;
        }
    }
    return nullptr;
}

}  // namespace

std::span<const ScpiRow> scpi_table() {
    return kTable;
}

std::string written_forms(const ScpiRow& row) {
    std::string text(row.header);
    if (row.set.run == nullptr) {
        return text + "?";
    }
    return row.query.run == nullptr ? text : text + "[?]";
}

std::string command_list(std::size_t width) {
    constexpr std::size_t kIndent = 6;
    std::string out;
    for (const ScpiRow& row : kTable) {
        out += "  " + written_forms(row) + "\n";
        std::string line(kIndent, ' ');
        std::size_t at = 0;
        const std::string_view says = row.says;
        while (at < says.size()) {
            std::size_t end = says.find(' ', at);
            if (end == std::string_view::npos) {
                end = says.size();
            }
            const std::string_view word = says.substr(at, end - at);
            if (line.size() > kIndent && line.size() + 1 + word.size() > width) {
                out += line + "\n";
                line.assign(kIndent, ' ');
            }
            line += (line.size() > kIndent ? " " : "") + std::string(word);
            at = end + 1;
        }
        out += line + "\n";
    }
    return out;
}

const ScpiRow* find_row(const ScpiCommand& command, std::vector<std::string>& prefix) {
    if (command.common) {
        for (const ScpiRow& row : kTable) {
            if (row.header.starts_with('*') && command.path.size() == 1 &&
                upper_case(row.header.substr(1)) == command.path.front()) {
                return &row;
            }
        }
        return nullptr;
    }
    const ScpiRow* row = nullptr;
    std::vector<std::string> path;
    if (!command.absolute && !prefix.empty()) {
        path = prefix;
        path.insert(path.end(), command.path.begin(), command.path.end());
        row = row_for_path(path);
    }
    if (row == nullptr) {
        path = command.path;
        row = row_for_path(path);
    }
    if (row != nullptr) {
        path.pop_back();
        prefix = std::move(path);
    }
    return row;
}

}  // namespace openframe::remote
