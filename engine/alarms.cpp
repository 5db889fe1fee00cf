/*
 * Turns limit text into checked limits and judges monitoring loops against them. parse_limit vets
 * one limit at a time; check_together compares a whole list, and the caller has to run it, since
 * neither parse_limit nor AlarmWatch does. AlarmWatch keeps one state per limit at the same index,
 * and on_loop counts loops in a row there and flips the state when the count is full. Parsing and
 * printing share the kWatched names, so limit_text gives back what parse_limit reads.
 */
#include "engine/alarms.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "engine/meter_value.h"

namespace openframe::engine {

namespace {

struct WatchedInfo {
    Watched watched;
    const char* name;     // in limit text
    const char* caption;  // for the operator
};

// Rows stand in the order of the enum, because info_of uses its value as the index: Tracking is 2
// and takes the third row.
constexpr std::array<WatchedInfo, 5> kWatched{{
    {Watched::Phase, "phase", "Phase"},
    {Watched::Current, "current", "Current"},
    {Watched::Tracking, "tracking", "Tracking"},
    {Watched::AcCurrent, "ac_current", "AC current"},
    {Watched::NoAnswer, "no_answer", "No answer"},
}};

const WatchedInfo& info_of(Watched w) {
    return kWatched[static_cast<std::size_t>(w)];
}

std::optional<Meter> meter_of(Watched w) {
    switch (w) {
        case Watched::Phase:
            return Meter::Phase;
        case Watched::Current:
            return Meter::Current;
        case Watched::Tracking:
            return Meter::Tracking;
        case Watched::AcCurrent:
            return Meter::AcCurrent;
        case Watched::NoAnswer:
            break;
    }
    return std::nullopt;
}

// A day: longer silences are not a limit anyone watches for.
constexpr std::int32_t kLongestSilence = 86'400;

bool beyond(const Limit& limit, std::int32_t value) {
    return limit.bound == Bound::Above ? value > limit.value : value < limit.value;
}

// Not the opposite of beyond: with a margin of 20, an alarm above 650 clears at 630 or less, and
// 631 to 650 leaves either state as it is.
bool back_inside(const Limit& limit, std::int32_t value) {
    // Wide enough for any limit and margin, even one that slipped past the
    // range check.
    const std::int64_t margin = clear_margin(limit.watched);
    const std::int64_t v = value;
    return limit.bound == Bound::Above ? v <= std::int64_t{limit.value} - margin
                                       : v >= std::int64_t{limit.value} + margin;
}

}  // namespace

Limit parse_limit(std::string_view text) {
    // Splits at the first sign, so "current>=650" leaves "=650", which then fails as a number.
    const std::size_t op = text.find_first_of("<>");
    if (op == std::string_view::npos) {
        throw LimitError("a limit is a name, > or < and a number, as in current>650");
    }
    const std::string_view name = text.substr(0, op);
    const auto* found = std::find_if(kWatched.begin(), kWatched.end(),
                                     [&](const WatchedInfo& w) { return name == w.name; });
    if (found == kWatched.end()) {
        throw LimitError("no limit on \"" + std::string(name) +
                         "\": phase, current, tracking, ac_current or no_answer");
    }
    Limit limit{.watched = found->watched, .bound = text[op] == '>' ? Bound::Above : Bound::Below};
    const std::string_view number = text.substr(op + 1);
    // An overflow shows in error and trailing text in end, so "650x" is refused rather than read
    // as 650.
    const auto [end, error] =
        std::from_chars(number.data(), number.data() + number.size(), limit.value);
    if (number.empty() || error != std::errc{} || end != number.data() + number.size()) {
        throw LimitError("\"" + std::string(number) + "\" is not a whole number");
    }
    // The range check below looks at the value alone and would let no_answer<5 through, so the
    // direction is refused here.
    if (limit.watched == Watched::NoAnswer &&
        (limit.bound == Bound::Below || limit.value < 1 || limit.value > kLongestSilence)) {
        throw LimitError("no_answer takes 1.." + std::to_string(kLongestSilence) +
                         " seconds after >, as in no_answer>5");
    }
    if (const LimitRange range = limit_range(limit.watched);
        limit.value < range.low || limit.value > range.high) {
        throw LimitError(std::string(found->name) + " takes " + std::to_string(range.low) + ".." +
                         std::to_string(range.high) + ", the meter's range, not " +
                         std::to_string(limit.value));
    }
    return limit;
}

LimitRange limit_range(Watched watched) {
    if (watched == Watched::Tracking) {
        return {shown_tracking(0), shown_tracking(info(Meter::Tracking).maximum)};
    }
    if (const auto meter = meter_of(watched)) {
        return {0, info(*meter).maximum};
    }
    return {1, kLongestSilence};
}

void check_together(const std::vector<Limit>& limits) {
    for (const Limit& above : limits) {
        for (const Limit& below : limits) {
            // Phase>100 with phase<900 is refused, since 500 would trip both. Equal values pass:
            // phase>500 with phase<500 still leaves 500 fine.
            if (above.watched == below.watched && above.bound == Bound::Above &&
                below.bound == Bound::Below && above.value < below.value) {
                throw LimitError(limit_description(above) + " together with " +
                                 limit_description(below) + " leaves no value fine");
            }
        }
    }
}

std::string limit_text(const Limit& limit) {
    return std::string(info_of(limit.watched).name) + (limit.bound == Bound::Above ? ">" : "<") +
           std::to_string(limit.value);
}

std::string limit_description(const Limit& limit) {
    if (limit.watched == Watched::NoAnswer) {
        return "No answer for " + std::to_string(limit.value) + " s";
    }
    return std::string(info_of(limit.watched).caption) +
           (limit.bound == Bound::Above ? " above " : " below ") + std::to_string(limit.value);
}

std::int32_t clear_margin(Watched watched) {
    const std::optional<Meter> meter = meter_of(watched);
    if (!meter) {
        return 0;  // answering again is back inside
    }
    // Multiplied before dividing, to keep the whole-number result: a maximum of 1000 gives 20. One
    // of 40 gives 0 and is raised to 1, or the alarm would clear on the limit itself.
    return std::max(1, info(*meter).maximum * 2 / 100);
}

// The size comes from the member, not the moved-from parameter; this relies on limits_ being
// declared before states_.
AlarmWatch::AlarmWatch(std::vector<Limit> limits)
    : limits_(std::move(limits)), states_(limits_.size()) {}

void AlarmWatch::reset() {
    std::fill(states_.begin(), states_.end(), State{});
}

bool AlarmWatch::any_active() const {
    return std::any_of(states_.begin(), states_.end(), [](const State& s) { return s.active; });
}

std::optional<std::int32_t> AlarmWatch::value_of(Watched watched, const Reading& loop,
                                                 std::chrono::milliseconds since_answer) const {
    if (const std::optional<Meter> meter = meter_of(watched)) {
        return shown_value(loop, *meter);
    }
    // Cut to whole seconds, so no_answer>5 is not beyond at 5999 ms and trips from 6000 ms on.
    return static_cast<std::int32_t>(
        std::chrono::duration_cast<std::chrono::seconds>(since_answer).count());
}

std::vector<AlarmChange> AlarmWatch::on_loop(const Reading& loop,
                                             std::chrono::milliseconds since_answer) {
    std::vector<AlarmChange> changes;
    for (std::size_t i = 0; i < limits_.size(); ++i) {
        const Limit& limit = limits_[i];
        State& state = states_[i];
        const std::optional<std::int32_t> value = value_of(limit.watched, loop, since_answer);
        if (!value) {
            // The run is kept, not restarted: beyond, missing, beyond, beyond still trips a limit
            // of three loops.
            continue;
        }
        // Silence is its own measure: it trips once the time is up and
        // clears with the first answer, with no loops to count.
        const int needed = limit.watched == Watched::NoAnswer ? 1 : std::max(1, limit.loops);
        const bool counts = state.active ? back_inside(limit, *value) : beyond(limit, *value);
        // One counter serves both directions, and a single loop that does not count restarts it.
        state.run = counts ? state.run + 1 : 0;
        if (state.run >= needed) {
            state.active = !state.active;
            // Clearing has to earn its own full run; the loops that tripped the alarm do not carry
            // over.
            state.run = 0;
            changes.push_back(
                {i, state.active ? AlarmChange::Kind::Tripped : AlarmChange::Kind::Cleared});
        }
    }
    return changes;
}

}  // namespace openframe::engine
