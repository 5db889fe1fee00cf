/*
 * Keeps a bounded list of recent wire traffic and prints it as text. on_wire appends at the back
 * and trims from the front; write prints what is left through trace_line, in order of arrival, and
 * leaves the entries in place.
 */
#include "session/wire_trace.h"

#include "engine/protocol.h"
#include "session/timestamp.h"

namespace openframe::session {

std::string trace_line(const WireEntry& entry) {
    // " in " is padded to the width of " out", so the tick starts at the same place in both.
    return utc_millis_text(entry.at) +
           (entry.direction == engine::WireDirection::Out ? " out" : " in ") + " tick " +
           std::to_string(entry.tick) + " step " + std::to_string(entry.step) + " " +
           engine::escape(entry.bytes);
}

WireTrace::WireTrace(std::chrono::milliseconds span, std::size_t most_entries, Clock clock)
    : span_(span), most_entries_(most_entries), clock_(std::move(clock)) {}

void WireTrace::on_wire(engine::WireDirection direction, std::string_view bytes, std::uint64_t tick,
                        int step) {
    const auto now = clock_();
    entries_.push_back(WireEntry{.at = now,
                                 .direction = direction,
                                 .bytes = std::string(bytes),
                                 .tick = tick,
                                 .step = step});
    // Oldest first out: by number, then by age. A clock set back keeps
    // entries longer, never loses the new ones.
    while (entries_.size() > most_entries_ ||
           (!entries_.empty() && now - entries_.front().at > span_)) {
        // With a limit of 3, a fourth entry pushes out the first. An entry exactly span_ old
        // stays.
        entries_.pop_front();
        ++dropped_;
    }
}

void WireTrace::write(std::ostream& out) const {
    out << "# openframe wire trace: " << entries_.size() << " entries";
    if (!entries_.empty()) {
        // These are the first and last to arrive, so after the clock was set back the second time
        // can be the earlier one.
        out << " from " << utc_millis_text(entries_.front().at) << " to "
            << utc_millis_text(entries_.back().at);
    }
    if (dropped_ > 0) {
        out << "; " << dropped_ << " older entries let go";
    }
    out << "\n";
    for (const WireEntry& entry : entries_) {
        out << trace_line(entry) << "\n";
    }
}

}  // namespace openframe::session
