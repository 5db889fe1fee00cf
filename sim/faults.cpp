/*
 * Maps fault modes to their names and back through one table, and alters outgoing replies by mode.
 * FaultPlan counts the replies passed through shape(), so it must be called exactly once for each
 * reply, in order.
 */
#include "sim/faults.h"

#include <array>
#include <stdexcept>
#include <utility>

namespace openframe::sim {

namespace {

constexpr std::array<std::pair<Fault, const char*>, 7> kNames{{
    {Fault::None, "none"},
    {Fault::Silent, "silent"},
    {Fault::Stray, "stray"},
    {Fault::Garble, "garble"},
    {Fault::Slow, "slow"},
    {Fault::Unsolicited, "unsolicited"},
    {Fault::Burst, "burst"},
}};

}  // namespace

std::optional<Fault> fault_named(std::string_view name) {
    for (const auto& [fault, text] : kNames) {
        if (name == text) {
            return fault;
        }
    }
    return std::nullopt;
}

std::string fault_names() {
    std::string names;
    for (const auto& [fault, text] : kNames) {
        names += (names.empty() ? "" : ", ") + std::string(text);
    }
    return names;
}

const char* fault_name(Fault fault) {
    for (const auto& [f, text] : kNames) {
        if (f == fault) {
            return text;
        }
    }
    return "?";
}

FaultPlan::FaultPlan(Fault fault, int every, int times)
    : fault_(fault), every_(every), times_(times) {
    if (every_ < 1) {
        throw std::invalid_argument("a fault must affect every 1st reply or fewer");
    }
    if (times_ < 0) {
        throw std::invalid_argument("a fault cannot affect fewer than no replies");
    }
}

std::optional<Outgoing> FaultPlan::shape(std::string reply) {
    // Silence covers every reply, so it is decided before any counting.
    if (fault_ == Fault::Silent) {
        return std::nullopt;
    }
    ++count_;
    Outgoing out{std::move(reply), kAnswerDelay};
    // With every 3 and times 2, replies 3 and 6 are altered and reply 9 goes out plain, because
    // affected_ has reached 2.
    if (count_ % every_ != 0 || (times_ > 0 && affected_ == times_)) {
        return out;
    }
    ++affected_;
    switch (fault_) {
        case Fault::Stray:
            out.bytes.insert(out.bytes.begin(), '\r');
            break;
        case Fault::Garble:
            // Needs a non-empty reply, as front() of an empty string is not a character to
            // overwrite.
            out.bytes.front() = '*';
            break;
        case Fault::Slow:
            out.delay = kSlowDelay;
            break;
        case Fault::Burst: {
            // The copy keeps the step at one reply: 8 bytes grow to 16 and then 24, where
            // appending out.bytes to itself would double it.
            const std::string one = out.bytes;
            while (out.bytes.size() < kBurstMinimum) {
                out.bytes += one;
            }
            break;
        }
        case Fault::None:
        case Fault::Silent:
        case Fault::Unsolicited:
            break;
    }
    return out;
}

}  // namespace openframe::sim
