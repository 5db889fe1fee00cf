/*
 * Holds the table of SCPI commands and what each one does, and finds the row for a parsed command.
 * A row's set or query form names what must have come before it may run, and the function to run.
 * That function checks its parameters, acts or reads through the ScpiContext, and hands back an
 * answer, an error, a request to be run again, or nothing. The functions keep no state and never
 * wait themselves, so they give right results only when the caller has first honoured the form's
 * Wait.
 */
#include "remote/scpi_commands.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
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

// The reply carries an error and no answer. A handler returns it before or instead of acting, so
// the caller can tell failure by the error alone.
ScpiReply fail(int code, std::string detail) {
    return {.error = ScpiError{code, std::move(detail)}};
}

ScpiReply answer(std::string text) {
    return {.answer = std::move(text)};
}

// Handlers return this error before they change anything. "*ESR? 1" is therefore refused with the
// event bits still set, and "SYST:ERR? 1" leaves the queue as it was.
std::optional<ScpiError> no_params(const ScpiCommand& c) {
    if (!c.params.empty()) {
        return ScpiError{kParameterNotAllowed, c.text + ": takes no parameter"};
    }
    return std::nullopt;
}

// Once this returns nothing, params holds exactly one entry. value_of, set_output and
// register_value rely on that when they read params.front() without a test of their own.
std::optional<ScpiError> one_param(const ScpiCommand& c) {
    if (c.params.empty()) {
        return ScpiError{kMissingParameter, c.text + ": a value is needed"};
    }
    if (c.params.size() > 1) {
        return ScpiError{kParameterNotAllowed, c.text + ": takes one value"};
    }
    return std::nullopt;
}

// Both forms must be passed in upper case, as only the written word is raised. Nothing between the
// two spellings matches: MAX and MAXIMUM do, MAXI does not.
bool is_word(std::string_view written, std::string_view short_form, std::string_view long_form) {
    const std::string w = upper_case(written);
    return w == short_form || w == long_form;
}

std::string range_text(Setting s, Scale scale) {
    const engine::SettingInfo& row = engine::info(s);
    // A frequency setting's minimum and maximum are indices into the table, so the limits in hertz
    // are taken from the table's two ends instead.
    if (scale == Scale::Hertz) {
        return std::to_string(engine::frequency_table.front()) + " to " +
               std::to_string(engine::frequency_table.back()) + " Hz";
    }
    return std::to_string(row.minimum) + " to " + std::to_string(row.maximum) +
           (scale == Scale::Percent ? " PCT" : "");
}

// Compares the distance to every entry and turns the closest one's position into the setting's
// value. min_element keeps the first of equals, so a frequency halfway between two entries takes
// the one with the lower index.
std::int32_t nearest_index(double hertz) {
    const auto* best =
        std::min_element(engine::frequency_table.begin(), engine::frequency_table.end(),
                         [hertz](std::int32_t a, std::int32_t b) {
                             return std::abs(a - hertz) < std::abs(b - hertz);
                         });
    return static_cast<std::int32_t>(best - engine::frequency_table.begin());
}

// Why a parameter that is no number cannot stand where one belongs: a word
// is character data, anything else the wrong type.
ScpiError not_a_number(const ScpiCommand& c, std::string_view text) {
    // "HIGH" is character data; "12A4", "-" and an empty text are the wrong type. The casts are
    // needed because the character functions are undefined for a negative char.
    if (!text.empty() && std::isalpha(static_cast<unsigned char>(text.front())) != 0 &&
        std::all_of(text.begin(), text.end(), [](char ch) {
            return std::isalnum(static_cast<unsigned char>(ch)) != 0 || ch == '_';
        })) {
        return {kCharacterData, c.text + ": a number, MIN or MAX belongs here"};
    }
    return {kDataType, c.text + ": not a number"};
}

// The setting's value a parameter asks for, or why it cannot be had.
std::variant<std::int32_t, ScpiError> value_of(const ScpiCommand& c, Setting s, Scale scale) {
    // Needs one_param to have passed. The result is in the board's own numbers for every scale,
    // which for hertz means an index. MIN and MAX can therefore return the row's limits without
    // any conversion.
    const engine::SettingInfo& row = engine::info(s);
    const std::string& text = c.params.front();
    if (is_word(text, "MIN", "MINIMUM")) {
        return row.minimum;
    }
    if (is_word(text, "MAX", "MAXIMUM")) {
        return row.maximum;
    }
    if (is_word(text, "DEF", "DEFAULT")) {
        // The board's own power-up values are not known here.
        return ScpiError{kIllegalValue,
                         c.text + ": " + engine::info(s).caption + " has no default known here"};
    }
    const std::optional<Number> number = parse_number(text);
    if (!number) {
        return not_a_number(c, text);
    }
    double value = number->value;
    const std::string& suffix = number->suffix;
    // A bare number is accepted on every scale, and on the Plain scale nothing else is. The
    // branches below add only the units that belong to their scale.
    bool suffix_fits = suffix.empty();
    if (scale == Scale::Percent) {
        suffix_fits = suffix_fits || suffix == "PCT" || suffix == "%";
    } else if (scale == Scale::Hertz) {
        // A unit scales the value to hertz before the range is tested: 2.5 with KHZ becomes 2500.
        // At most one entry can match, so the value is multiplied once at most.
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
        // The limits reach half a hertz past the table's ends, and such a value still lands on the
        // end entry. This assumes the table's first entry is the lowest and its last the highest.
        // Written as a negated test, it also refuses a NaN, which fails every comparison.
        if (!(value >= engine::frequency_table.front() - 0.5 &&
              value <= engine::frequency_table.back() + 0.5)) {
            return ScpiError{kDataOutOfRange, out_of_range};
        }
        return nearest_index(value);
    }
    // The lower limit is included and the upper one is not, to agree with the rounding below. With
    // a range of 0 to 100, -0.5 becomes 0 and 100.4 becomes 100, but 100.5 would round to 101 and
    // is refused. The test must come before the cast, since casting a NaN or a number too large
    // for the integer is undefined.
    if (!(value >= row.minimum - 0.5 && value < row.maximum + 0.5)) {
        return ScpiError{kDataOutOfRange, out_of_range};
    }
    // Halves round up, so that -0.5 is the minimum 0 and not -1.
    return std::clamp(static_cast<std::int32_t>(std::floor(value + 0.5)), row.minimum, row.maximum);
}

// The setting and its scale are template arguments, so that each table row can hold a plain
// function pointer. The parameter is fully worked out before the move, so a bad one leaves the
// setting alone.
template <Setting S, Scale K>
ScpiReply set_setting(ScpiContext& context, const ScpiCommand& c) {
    if (auto error = one_param(c)) {
        return {.error = error};
    }
    const auto value = value_of(c, S, K);
    if (const auto* error = std::get_if<ScpiError>(&value)) {
        return {.error = *error};
    }
    // Refused is the one outcome that is an error, and the context supplies its words. Any other
    // outcome gives an empty reply: the move was taken, though it may not be written yet.
    if (context.move(S, std::get<std::int32_t>(value)) == engine::Outcome::Refused) {
        return fail(kDeviceSpecific, context.no_line());
    }
    return {};
}

// What the board was sent or reported, not a move still waiting for its
// write: the client's own moves are written before the query runs.
template <Setting S, Scale K>
ScpiReply query_setting(ScpiContext& context, const ScpiCommand& c) {
    // Until the end this is the setting's own number, whether it comes from the board or from MIN
    // or MAX, so the conversion to hertz is done once for all three.
    std::int32_t value = context.board().on_board(S);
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
    // "FREQ?" and "FREQ:IND?" read the same setting: the first answers the table's entry in hertz,
    // the second the index itself. The subscript is not checked, so the frequency setting must
    // stay an index within the table.
    if (K == Scale::Hertz) {
        return answer(std::to_string(engine::frequency_table[static_cast<std::size_t>(value)]));
    }
    return answer(std::to_string(value));
}

// Shared by the output switch, *RST and MEMory:STORe. An empty reply says the action was taken up,
// not that the board has answered it; a client learns that with *OPC?.
ScpiReply run_action(ScpiContext& context, engine::Action action) {
    if (context.act(action) == engine::Outcome::Refused) {
        return fail(kDeviceSpecific, context.no_line());
    }
    return {};
}

// SCPI's boolean: ON, OFF, or a number that rounds to 0 (off) or not.
std::optional<bool> boolean_of(std::string_view text) {
    if (is_word(text, "ON", "ON")) {
        return true;
    }
    if (is_word(text, "OFF", "OFF")) {
        return false;
    }
    // 0.4 gives 0 and means off, 0.5 gives 1 and means on. -0.5 also gives 0, while -1 is not 0
    // and so means on. A number with a unit is no boolean.
    if (const std::optional<Number> number = parse_number(text); number && number->suffix.empty()) {
        return std::floor(number->value + 0.5) != 0;
    }
    return std::nullopt;
}

ScpiReply set_output(ScpiContext& context, const ScpiCommand& c) {
    if (auto error = one_param(c)) {
        return {.error = error};
    }
    // An unreadable value ends in an error before any action is sent, so the output stays as it
    // is.
    const std::optional<bool> on = boolean_of(c.params.front());
    if (!on) {
        return fail(kIllegalValue, c.text + ": ON, OFF, 1 or 0");
    }
    return run_action(context, *on ? engine::Action::Start : engine::Action::Stop);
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
    // A missing status is looked up as '?', which is no digit, so its number is -1. The number and
    // the text are decided apart: a code that is not a digit also answers -1, yet keeps its own
    // text when status_view knows it.
    const char code = context.board().status().value_or('?');
    const auto view = engine::status_view(code);
    const std::string text = view ? view->text : engine::kUnknownStatusText;
    const bool digit = code >= '0' && code <= '9';
    return answer((digit ? std::string(1, code) : std::string("-1")) + ",\"" + text + "\"");
}

// Chooses the figure at compile time, so that MEASure and FETCh share one reader, meter_value, and
// differ only in what they do when the figure is absent.
enum class Meter : std::uint8_t { Current, Phase, Tracking, AcCurrent, Potentiometer };

// The words for FETCh's error message. The switch has no default, which lets a compiler warn when
// a new meter is left out; the last return serves only a value outside the enum.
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
    // The potentiometer has a field of its own in the loop, so it is settled before the test for
    // measurements. A loop that carried it without measurements still gives a value.
    if (m == Meter::Potentiometer) {
        return loop.has(engine::Field::Potentiometer) ? std::optional(loop.potentiometer)
                                                      : std::nullopt;
    }
    // Two tests stand before a measurement: the loop must have carried the block, and the single
    // figure must have arrived in it. Without the second, a figure that did not come could pass
    // for a real reading.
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
        // The AC current has no arrival flag here; the long form of the measurements is what tells
        // that it was sent.
        case Meter::AcCurrent:
            return ms.form == engine::MeasureForm::Long ? std::optional(ms.ac_current)
                                                        : std::nullopt;
        // Already answered above, and listed only so that the switch names every meter.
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
    // No loop at all is treated like a loop without the figure, so the null pointer is tested
    // before meter_value takes the reference.
    const engine::Reading* loop = context.loop();
    const auto value = loop != nullptr ? meter_value(*loop, M) : std::nullopt;
    // The command is not finished by this reply: it stays to be run again on a later loop. A board
    // that never sends the figure is ended by the line's time limit, not by anything counted here.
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
    // Runs without waiting, so a missing loop or figure must become an error here, where MEASure
    // would ask to be run again. An old value is never brought back from an earlier loop.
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
    // The identity always has four fields separated by commas. Firmware not read yet is written as
    // 0, so that a client splitting the answer still finds all four.
    return answer(std::string(kMaker) + "," + std::string(kModel) + "," + std::string(kSerial) +
                  "," + context.firmware().value_or("0"));
}

ScpiReply clear_status(ScpiContext& context, const ScpiCommand& c) {
    if (auto error = no_params(c)) {
        return {.error = error};
    }
    // What the client enabled stays: after "*ESE 32;*CLS", "*ESE?" still answers 32. The
    // conditions stay too, since they tell how the board stands and not what happened.
    context.clear_errors();
    ClientStatus& status = context.status();
    status.event_status = 0;
    status.questionable_event = 0;
    status.operation_event = 0;
    return {};
}

// A register's value from the parameter: 0 to maximum, or DEF (0).
std::variant<std::uint16_t, ScpiError> register_value(const ScpiCommand& c, int maximum) {
    if (auto error = one_param(c)) {
        return *error;
    }
    const std::string& text = c.params.front();
    if (is_word(text, "DEF", "DEFAULT")) {
        return std::uint16_t{0};
    }
    const std::optional<Number> number = parse_number(text);
    // A number with a unit is refused like a text that is no number, since a register value has
    // none: "10 HZ" gives the wrong data type.
    if (!number || !number->suffix.empty()) {
        return not_a_number(c, text);
    }
    // Rounding comes before the range test, so with a maximum of 255 the value 255.4 is taken as
    // 255 and 255.5 becomes 256 and is refused. The negated test also stops a NaN before the cast.
    // maximum must not exceed 65535, or the cast could lose bits.
    const double value = std::floor(number->value + 0.5);
    if (!(value >= 0 && value <= maximum)) {
        return ScpiError{kDataOutOfRange, c.text + ": 0 to " + std::to_string(maximum)};
    }
    return static_cast<std::uint16_t>(value);
}

// The registers a client enables and reads, by name.
enum class Register : std::uint8_t {
    EventEnable,
    RequestEnable,
    QuestionableEnable,
    OperationEnable,
};

// The byte registers are widened to 16 bits, so that one query serves all four enables.
std::uint16_t register_of(const ClientStatus& status, Register r) {
    switch (r) {
        case Register::EventEnable:
            return status.event_enable;
        case Register::RequestEnable:
            return status.request_enable;
        case Register::QuestionableEnable:
            return status.questionable_enable;
        case Register::OperationEnable:
            return status.operation_enable;
    }
    return 0;
}

template <Register R>
ScpiReply set_register(ScpiContext& context, const ScpiCommand& c) {
    // The 488.2 enables are bytes; the SCPI ones have 16 bits, of which the highest is not used,
    // hence 32767. Because register_value keeps to these limits, the narrowing casts below lose
    // nothing.
    const bool byte = R == Register::EventEnable || R == Register::RequestEnable;
    const auto value = register_value(c, byte ? 255 : 32767);
    if (const auto* error = std::get_if<ScpiError>(&value)) {
        return {.error = *error};
    }
    const std::uint16_t v = std::get<std::uint16_t>(value);
    ClientStatus& status = context.status();
    switch (R) {
        case Register::EventEnable:
            status.event_enable = static_cast<std::uint8_t>(v);
            break;
        // With RQS at 64, "*SRE 255" stores 191, and "*SRE?" answers 191 and not the number sent.
        case Register::RequestEnable:
            // The request bit itself cannot be enabled.
            status.request_enable = static_cast<std::uint8_t>(v & ~stb::kRequestService);
            break;
        case Register::QuestionableEnable:
            status.questionable_enable = v;
            break;
        case Register::OperationEnable:
            status.operation_enable = v;
            break;
    }
    return {};
}

template <Register R>
ScpiReply query_register(ScpiContext& context, const ScpiCommand& c) {
    if (auto error = no_params(c)) {
        return {.error = error};
    }
    return answer(std::to_string(register_of(context.status(), R)));
}

ScpiReply event_status(ScpiContext& context, const ScpiCommand& c) {
    if (auto error = no_params(c)) {
        return {.error = error};
    }
    // Reading it clears it.
    return answer(std::to_string(std::exchange(context.status().event_status, 0)));
}

ScpiReply status_byte_query(ScpiContext& context, const ScpiCommand& c) {
    if (auto error = no_params(c)) {
        return {.error = error};
    }
    // The byte is worked out afresh from the registers, the error queue and the waiting answers.
    // Reading it clears nothing: a bit goes only when its source does, as EAV does once the errors
    // have been read.
    return answer(std::to_string(
        status_byte(context.status(), context.error_count() > 0, context.message_waiting())));
}

ScpiReply arm_opc(ScpiContext& context, const ScpiCommand& c) {
    if (auto error = no_params(c)) {
        return {.error = error};
    }
    // Returns at once and holds nothing up. The OPC bit is set later, when the client's earlier
    // commands have settled; a client that wants to be held uses *OPC? or *WAI.
    context.arm_operation_complete();
    return {};
}

ScpiReply self_test(ScpiContext& context, const ScpiCommand& c) {
    if (auto error = no_params(c)) {
        return {.error = error};
    }
    // A silent board is a result of the test and not an error: the answer is 1, and nothing enters
    // the error queue.
    return answer(context.board_answers() ? "0" : "1");
}

ScpiReply options_query(ScpiContext&, const ScpiCommand& c) {
    if (auto error = no_params(c)) {
        return {.error = error};
    }
    return answer("0");
}

// The two SCPI registers, each read as its condition or as its event, which
// reading clears.
enum class Scpi : std::uint8_t { Questionable, Operation };
enum class Part : std::uint8_t { Event, Condition };

template <Scpi R, Part P>
ScpiReply scpi_register(ScpiContext& context, const ScpiCommand& c) {
    if (auto error = no_params(c)) {
        return {.error = error};
    }
    const bool ques = R == Scpi::Questionable;
    // The condition is read from the context and left as it stands. The event bits belong to the
    // client's own status, so one client's reading does not take them from another.
    if (P == Part::Condition) {
        return answer(std::to_string(ques ? context.questionable() : context.operation()));
    }
    ClientStatus& status = context.status();
    // Both event fields have the same type, so the conditional names the field itself and exchange
    // sets that field to 0, not a copy.
    return answer(std::to_string(
        std::exchange(ques ? status.questionable_event : status.operation_event, 0)));
}

// STATus:PRESet: the SCPI registers' enables back to nothing; the 488.2 ones
// are left as they are, as the standard has it.
ScpiReply status_preset(ScpiContext& context, const ScpiCommand& c) {
    if (auto error = no_params(c)) {
        return {.error = error};
    }
    // Event bits already gathered are kept; they merely stop counting towards the status byte
    // until they are enabled again.
    context.status().questionable_enable = 0;
    context.status().operation_enable = 0;
    return {};
}

ScpiReply tripped(ScpiContext& context, const ScpiCommand& c) {
    if (auto error = no_params(c)) {
        return {.error = error};
    }
    // A lost line is a questionable condition but no trip. By the bits the table lists the mask is
    // 1 + 2 + 512 = 515, so 1024 alone answers 0 and 513 answers 1. The condition is read, not the
    // event, so asking clears nothing.
    constexpr std::uint16_t kTrips = ques::kOvervoltage | ques::kOvercurrent | ques::kBlocking;
    return answer((context.questionable() & kTrips) != 0 ? "1" : "0");
}

ScpiReply all_errors(ScpiContext& context, const ScpiCommand& c) {
    if (auto error = no_params(c)) {
        return {.error = error};
    }
    // The first error is taken without a look at the count, so an empty queue still answers with
    // its "No error" entry and not with an empty line. Each call takes one error off, which is
    // what ends the loop.
    std::string text = context.next_error();
    while (context.error_count() > 0) {
        text += "," + context.next_error();
    }
    return answer(text);
}

ScpiReply operation_complete_query(ScpiContext&, const ScpiCommand& c) {
    if (auto error = no_params(c)) {
        return {.error = error};
    }
    // The answer is constant because the table gives this form Wait::Settled: that it runs at all
    // is the proof. Under another wait the 1 would mean nothing.
    return answer("1");
}

// Does its work by waiting, through the same Wait::Settled in the table. Commands run in order, so
// the ones after it are held until it has run.
ScpiReply wait_to_continue(ScpiContext&, const ScpiCommand& c) {
    return {.error = no_params(c)};
}

// *RST: the safe state is the output off. No setting is written: the board's
// own defaults are not known here, and a station resets what it needs.
ScpiReply reset(ScpiContext& context, const ScpiCommand& c) {
    if (auto error = no_params(c)) {
        return {.error = error};
    }
    // The table runs this with Wait::Nothing, where OUTPut waits for the line, so a Stop asked for
    // by *RST is not held back. With no line it is refused and reported as an error. The client's
    // registers and error queue are untouched.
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

// One setting and one scale serve both directions, so the query answers in the unit the command
// takes. Setting waits for Wait::Known and the query for Wait::Written, so that a query following
// a move by the same client sees that move.
template <Setting S, Scale K>
constexpr ScpiRow setting_row(std::string_view header, std::string_view says) {
    return {header, {Wait::Known, &set_setting<S, K>}, {Wait::Written, &query_setting<S, K>}, says};
}

// The enables are kept for the client on this side, so neither form waits for the board, and both
// work with the line down.
template <Register R>
constexpr ScpiRow register_row(std::string_view header, std::string_view says) {
    return {header, {Wait::Nothing, &set_register<R>}, {Wait::Nothing, &query_register<R>}, says};
}

constexpr ScpiForm now(ScpiRun run) {
    return {Wait::Nothing, run};
}

// The last member marks an answer that is text. Number answers such as SYSTem:ERRor:COUNt? use
// now() instead.
constexpr ScpiForm now_text(ScpiRun run) {
    return {Wait::Nothing, run, true};
}

// A measurement can only be asked for: the empty first form leaves the header without a command.
// Wait::NextLoop keeps it from answering with a loop that came before the question.
template <Meter M>
constexpr ScpiRow measure_row(std::string_view header, std::string_view says) {
    return {header, {}, {Wait::NextLoop, &measure<M>}, says};
}

// The same figures as measure_row, but with Wait::Nothing, so the function must cope with no loop
// having come yet.
template <Meter M>
constexpr ScpiRow fetch_row(std::string_view header, std::string_view says) {
    return {header, {}, {Wait::Nothing, &fetch<M>}, says};
}

// Stands for the form a header does not have. Its null run is the sign, so code that picks a form
// must test run before calling it.
constexpr ScpiForm kNone{};

// clang-format off
constexpr std::array kTable{
    ScpiRow{"*IDN", kNone, now_text(&identify),
            "maker, model, serial (0), the firmware last read (0 before any), at once"},
    ScpiRow{"*CLS", now(&clear_status), kNone,
            "empties this client's error queue and event registers"},
    ScpiRow{"*OPC", now(&arm_opc), {Wait::Settled, &operation_complete_query},
            "the query: 1 once this client's earlier commands went out and the board answered "
            "after them; the command: sets the OPC bit of *ESR? then"},
    ScpiRow{"*WAI", {Wait::Settled, &wait_to_continue}, kNone,
            "holds this client's next commands as *OPC? would"},
    ScpiRow{"*RST", now(&reset), kNone,
            "the safe state: Stop; no setting is written"},
    ScpiRow{"*ESR", kNone, now(&event_status),
            "this client's standard event status register, cleared by reading: OPC 1, QYE 4, "
            "DDE 8, EXE 16, CME 32, PON 128"},
    register_row<Register::EventEnable>("*ESE", "which *ESR? bits set ESB in *STB?"),
    register_row<Register::RequestEnable>("*SRE", "which *STB? bits set RQS"),
    ScpiRow{"*STB", kNone, now(&status_byte_query),
            "EAV 4 (errors queued), QUES 8, MAV 16, ESB 32, RQS 64, OPER 128"},
    ScpiRow{"*TST", kNone, now(&self_test), "0 when the board answers and has been read, else 1"},
    ScpiRow{"*OPT", kNone, now(&options_query), "0: no options"},
    ScpiRow{"SYSTem:ERRor[:NEXT]", kNone, now_text(&next_error),
            "this client's oldest error, 0,\"No error\" when none"},
    ScpiRow{"SYSTem:ERRor:ALL", kNone, now_text(&all_errors),
            "every error of this client's queue, oldest first, and empties it"},
    ScpiRow{"SYSTem:ERRor:COUNt", kNone, now(&error_count),
            "errors waiting in this client's queue"},
    ScpiRow{"SYSTem:VERSion", kNone, now(&scpi_version), "1999.0"},
    ScpiRow{"STATus:QUEStionable[:EVENt]", kNone, now(&scpi_register<Scpi::Questionable, Part::Event>),
            "board faults since last read, cleared by reading: overvoltage 1, overcurrent 2, "
            "blocking 512, line lost 1024"},
    ScpiRow{"STATus:QUEStionable:CONDition", kNone, now(&scpi_register<Scpi::Questionable, Part::Condition>),
            "the same bits as they stand now"},
    register_row<Register::QuestionableEnable>("STATus:QUEStionable:ENABle",
            "which questionable bits set QUES in *STB?"),
    ScpiRow{"STATus:OPERation[:EVENt]", kNone, now(&scpi_register<Scpi::Operation, Part::Event>),
            "256 once the board reported its output on since last read"},
    ScpiRow{"STATus:OPERation:CONDition", kNone, now(&scpi_register<Scpi::Operation, Part::Condition>),
            "256 while the board reports its output on"},
    register_row<Register::OperationEnable>("STATus:OPERation:ENABle",
            "which operation bits set OPER in *STB?"),
    ScpiRow{"STATus:PRESet", now(&status_preset), kNone,
            "the questionable and operation enables back to 0"},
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
            "ON or 1 sends Start after this client's earlier moves, OFF or 0 Stop; the query "
            "answers 1 when the board reports ON"},
    ScpiRow{"OUTPut:PROTection:TRIPped", kNone, {Wait::AnyLoop, &tripped},
            "1 when the board reports overvoltage, overcurrent or blocking"},
    ScpiRow{"STATus:DEVice", kNone, {Wait::AnyLoop, &query_status, true},
            "the board's status code and its text: 1,\"Status - ON\""},
    ScpiRow{"MEMory:STORe", {Wait::Line, &store}, kNone,
            "Write, after this client's earlier moves: the board keeps its settings over a "
            "power cycle"},
    measure_row<Meter::Current>("MEASure:CURRent[:DC]", "current of the next monitoring loop, in the board's counts (three digits, no unit)"),
    measure_row<Meter::AcCurrent>("MEASure:CURRent:AC",
            "AC current of the next loop, in counts (boards that report it)"),
    measure_row<Meter::Phase>("MEASure:PHASe", "phase of the next loop, in the board's counts"),
    measure_row<Meter::Tracking>("MEASure:TRACking",
            "tracking of the next loop, in counts from its centre as the panel shows it"),
    measure_row<Meter::Potentiometer>("MEASure:POTentiometer", "potentiometer of the next loop, in the board's counts"),
    fetch_row<Meter::Current>("FETCh:CURRent[:DC]", "current of the latest loop, at once"),
    fetch_row<Meter::AcCurrent>("FETCh:CURRent:AC", "AC current of the latest loop, at once"),
    fetch_row<Meter::Phase>("FETCh:PHASe", "phase of the latest loop, at once"),
    fetch_row<Meter::Tracking>("FETCh:TRACking", "tracking of the latest loop, at once"),
    fetch_row<Meter::Potentiometer>("FETCh:POTentiometer",
            "potentiometer of the latest loop, at once"),
};
// clang-format on

const ScpiRow* row_for_path(const std::vector<std::string>& path) {
    // The first match wins, so no two headers may accept the same path. The starred rows are
    // passed over here because find_row compares them by their single word.
    for (const ScpiRow& row : kTable) {
        if (!row.header.starts_with('*') && header_matches(row.header, path)) {
            return &row;
        }
    }
    return nullptr;
}

}  // namespace

// The frequency goes by its index header because the setting's value is an index: the same number
// after FREQ would be read as hertz and land on another entry.
std::string_view setting_header(Setting setting) {
    switch (setting) {
        case Setting::Freq:
            return "FREQ:IND";
        case Setting::Power:
            return "POW";
        case Setting::PwmPeriod:
            return "PWM:PER";
        case Setting::PwmRatio:
            return "PWM:DCYC";
        case Setting::FastSweep:
            return "SWE:FAST";
        case Setting::Sweep:
            return "SWE";
        case Setting::TrackRange:
            return "TRAC:RANG";
    }
    return "";
}

// The span looks into a constant table that lasts as long as the program, so a caller may keep it
// and the row pointers from find_row.
std::span<const ScpiRow> scpi_table() {
    return kTable;
}

std::string written_forms(const ScpiRow& row) {
    std::string text(row.header);
    // Gives "*IDN?" for a header with only a query, "*CLS" for one with only a command and
    // "*ESE[?]" for one with both. A row is expected to have at least one form.
    if (row.set.run == nullptr) {
        return text + "?";
    }
    return row.query.run == nullptr ? text : text + "[?]";
}

// Lists the commands in the table's order, each header on a line of its own with its description
// below, wrapped at spaces. width counts the indent as well.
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
            // A line no longer than its indent is still empty and takes its word whatever the
            // length, so a word wider than the page stands alone and unbroken. With width 20,
            // "which *ESR?" fills 17 columns; "bits" would need 22 and starts the next line.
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

// prefix carries the place in the command tree from one command of a line to the next, so the
// caller keeps it between calls and starts a line with it empty. It changes only when a path is
// found; a starred command or an unknown header leaves it as it was.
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
    // The previous command's level is tried first, then the root. In "PWM:PER 10;DCYC 50;POW 20",
    // DCYC is found as PWM:DCYC; PWM:POW does not exist, so POW is found from the root. An
    // absolute command skips the first try.
    if (!command.absolute && !prefix.empty()) {
        path = prefix;
        path.insert(path.end(), command.path.begin(), command.path.end());
        row = row_for_path(path);
    }
    if (row == nullptr) {
        path = command.path;
        row = row_for_path(path);
    }
    // The path without its last word is the level for the next command: PWM:PER leaves PWM, and
    // POW leaves nothing. Each header has a word that must be written, so a path that matched is
    // not empty and pop_back is allowed.
    if (row != nullptr) {
        path.pop_back();
        prefix = std::move(path);
    }
    return row;
}

}  // namespace openframe::remote
