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

std::string upper(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](char ch) {
        return (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 32) : ch;
    });
    return out;
}

bool is_word(std::string_view written, std::string_view short_form, std::string_view long_form) {
    const std::string w = upper(written);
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
constexpr ScpiRow setting_row(std::string_view header) {
    return {header, {Wait::Known, &set_setting<S, K>}, {Wait::Known, &query_setting<S, K>}};
}

template <Meter M>
constexpr ScpiRow measure_row(std::string_view header) {
    return {header, {}, {Wait::NextLoop, &measure<M>}};
}

template <Meter M>
constexpr ScpiRow fetch_row(std::string_view header) {
    return {header, {}, {Wait::Nothing, &fetch<M>}};
}

// clang-format off
constexpr std::array kTable{
    //       header                                       set form                       query form
    ScpiRow{"*IDN",                                   {},                               {Wait::Known, &identify}},
    ScpiRow{"*CLS",                                   {Wait::Nothing, &clear_status},  {}},
    ScpiRow{"*OPC",                                   {},                               {Wait::Settled, &operation_complete}},
    ScpiRow{"*WAI",                                   {Wait::Settled, &wait_to_continue}, {}},
    ScpiRow{"*RST",                                   {Wait::Nothing, &reset},         {}},
    ScpiRow{"SYSTem:ERRor[:NEXT]",                    {},                               {Wait::Nothing, &next_error}},
    ScpiRow{"SYSTem:ERRor:COUNt",                     {},                               {Wait::Nothing, &error_count}},
    ScpiRow{"SYSTem:VERSion",                         {},                               {Wait::Nothing, &scpi_version}},
    setting_row<Setting::Freq, Scale::Hertz>(         "[SOURce:]FREQuency[:CW]"),
    setting_row<Setting::Freq, Scale::Plain>(         "[SOURce:]FREQuency:INDex"),
    setting_row<Setting::Power, Scale::Percent>(      "[SOURce:]POWer[:LEVel]"),
    setting_row<Setting::PwmPeriod, Scale::Plain>(    "[SOURce:]PWM:PERiod"),
    setting_row<Setting::PwmRatio, Scale::Percent>(   "[SOURce:]PWM:DCYCle"),
    setting_row<Setting::FastSweep, Scale::Plain>(    "[SOURce:]SWEep:FAST"),
    setting_row<Setting::Sweep, Scale::Plain>(        "[SOURce:]SWEep[:RANGe]"),
    setting_row<Setting::TrackRange, Scale::Plain>(   "[SOURce:]TRACking:RANGe"),
    ScpiRow{"OUTPut[:STATe]",                         {Wait::Line, &set_output},       {Wait::AnyLoop, &query_output}},
    ScpiRow{"STATus:DEVice",                          {},                               {Wait::AnyLoop, &query_status}},
    ScpiRow{"MEMory:STORe",                           {Wait::Line, &store},            {}},
    measure_row<Meter::Current>(                      "MEASure:CURRent[:DC]"),
    measure_row<Meter::AcCurrent>(                    "MEASure:CURRent:AC"),
    measure_row<Meter::Phase>(                        "MEASure:PHASe"),
    measure_row<Meter::Tracking>(                     "MEASure:TRACking"),
    measure_row<Meter::Potentiometer>(                "MEASure:POTentiometer"),
    fetch_row<Meter::Current>(                        "FETCh:CURRent[:DC]"),
    fetch_row<Meter::AcCurrent>(                      "FETCh:CURRent:AC"),
    fetch_row<Meter::Phase>(                          "FETCh:PHASe"),
    fetch_row<Meter::Tracking>(                       "FETCh:TRACking"),
    fetch_row<Meter::Potentiometer>(                  "FETCh:POTentiometer"),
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

const ScpiRow* find_row(const ScpiCommand& command, std::vector<std::string>& prefix) {
    if (command.common) {
        for (const ScpiRow& row : kTable) {
            if (row.header.starts_with('*') && command.path.size() == 1 &&
                upper(row.header.substr(1)) == command.path.front()) {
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
