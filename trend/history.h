// The board's readings over time, as plain values for a trend view: bounded,
// so a panel left polling for days keeps a steady footprint.
#pragma once

#include <array>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "engine/meters.h"
#include "trend/ring.h"

namespace openframe::trend {

// Wall-clock time to the millisecond: what the time axis shows.
using Time = std::chrono::sys_time<std::chrono::milliseconds>;

// Values are kept per meter, in engine::Meter order, as the panel shows them
// (tracking through engine::shown_tracking). A float holds every three-digit
// reading exactly and has NaN for "not read in that loop", which keeps a
// sample at 32 bytes.
inline constexpr float kMissing = std::numeric_limits<float>::quiet_NaN();

struct Sample {
    Time time{};
    std::array<float, engine::kMeterCount> values{kMissing, kMissing, kMissing, kMissing, kMissing};

    float value(engine::Meter m) const { return values[engine::index_of(m)]; }
    bool has(engine::Meter m) const { return !std::isnan(value(m)); }
};

struct Marker {
    enum class Kind : std::uint8_t {
        Start,
        Stop,
        Write,
        SettingWritten,
        ReadError,
        Alarm,
        Reconnect
    };

    Time time{};
    Kind kind = Kind::Start;
    // "start", "set f=128", "read error: ...", "alarm current>650", "reconnected"
    std::string text;
};
inline constexpr std::size_t kMarkerKindCount = 7;

constexpr std::size_t index_of(Marker::Kind k) {
    return static_cast<std::size_t>(k);
}

class History {
  public:
    // One sample per loop of ~350 ms: 100,000 samples hold about 9.7 hours.
    static constexpr std::size_t kSampleBound = 100'000;
    // Markers come from the operator and from read errors, which repeat every
    // tick while the line is down; this many hold hours of either.
    static constexpr std::size_t kMarkerBound = 20'000;

    explicit History(std::size_t sample_bound = kSampleBound,
                     std::size_t marker_bound = kMarkerBound);

    // Beyond the bound the oldest entry goes. Times never run backwards in
    // the history: an entry stamped before the newest one (the wall clock
    // was set back) takes the newest time, which keeps the history sorted
    // for the searches a view makes on every redraw.
    void append(Sample sample);
    void append(Marker marker);
    void clear();

    // Oldest first.
    std::size_t size() const { return samples_.size(); }
    // Samples it holds at most.
    std::size_t bound() const { return samples_.capacity(); }
    const Sample& sample(std::size_t i) const { return samples_[i]; }
    std::size_t marker_count() const { return markers_.size(); }
    const Marker& marker(std::size_t i) const { return markers_[i]; }

    // Index of the first sample / marker at or after t (size() when none).
    std::size_t first_sample_at(Time t) const;
    std::size_t first_marker_at(Time t) const;

    // The time span of samples and markers together; {} when empty.
    bool empty() const { return samples_.empty() && markers_.empty(); }
    Time earliest() const;
    Time latest() const;

    // Changes with every append and clear: a view compares it to skip
    // redrawing what it has already drawn.
    std::uint64_t revision() const { return revision_; }

    // Bytes held, heap included.
    std::size_t memory_bytes() const;

  private:
    Time ordered(Time t) const;

    Ring<Sample> samples_;
    Ring<Marker> markers_;
    std::uint64_t revision_ = 0;
};

}  // namespace openframe::trend
