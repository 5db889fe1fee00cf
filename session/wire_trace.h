// The wire trace a support engineer asks for: the last span of what crossed
// the line, with the time, the direction, the tick and the step, bounded in
// time and in entries so that it can run for as long as the line is open.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include "engine/wire_tap.h"

namespace openframe::session {

struct WireEntry {
    std::chrono::system_clock::time_point at;
    engine::WireDirection direction = engine::WireDirection::Out;
    std::string bytes;
    std::uint64_t tick = 0;
    int step = 0;
};

// "2026-12-17T16:05:10.123Z out tick 1234 step 14 #04p060\r": the bytes
// escaped, so that a line is one line whatever the board sent.
std::string trace_line(const WireEntry& entry);

class WireTrace final : public engine::WireTap {
  public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    static constexpr std::chrono::milliseconds kDefaultSpan = std::chrono::minutes(10);
    // Ten minutes of the busiest line at 50 ms ticks, twice over.
    static constexpr std::size_t kDefaultMostEntries = 50000;

    explicit WireTrace(std::chrono::milliseconds span = kDefaultSpan,
                       std::size_t most_entries = kDefaultMostEntries,
                       Clock clock = &std::chrono::system_clock::now);

    void on_wire(engine::WireDirection direction, std::string_view bytes, std::uint64_t tick,
                 int step) override;

    std::size_t size() const { return entries_.size(); }
    const WireEntry& entry(std::size_t i) const { return entries_[i]; }
    // Entries let go of for age or number since the trace began.
    std::uint64_t dropped() const { return dropped_; }
    // A header line saying what the trace covers, then one trace_line() per
    // entry kept.
    void write(std::ostream& out) const;

  private:
    std::chrono::milliseconds span_;
    std::size_t most_entries_;
    Clock clock_;
    std::deque<WireEntry> entries_;
    std::uint64_t dropped_ = 0;
};

}  // namespace openframe::session
