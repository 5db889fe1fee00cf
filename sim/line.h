// The board's transmit side paced like the serial line: bytes queued for
// sending come out one byte time apart, in order, never before their time.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>

namespace openframe::sim {

// 10 bits per byte (start, 8 data, stop) at 19200 baud.
inline constexpr std::chrono::nanoseconds kByteTime{1'000'000'000LL * 10 / 19200};

class Line {
  public:
    using Clock = std::chrono::steady_clock;
    using TimePoint = Clock::time_point;

    // group: bytes handed over at once, as a PC's receive FIFO or a USB
    // adapter collects them; 1 delivers every byte on its own.
    explicit Line(std::chrono::nanoseconds byte_time = kByteTime, std::size_t group = 1)
        : byte_time_(byte_time), group_(std::max<std::size_t>(group, 1)) {}

    // A burst starts at not_before or when the line is free, whichever is later.
    void send(std::string bytes, TimePoint not_before);

    // The bytes that have fully arrived by now and were not taken before.
    std::string take_due(TimePoint now);

    // When the next byte will have arrived; nothing while the line is idle.
    std::optional<TimePoint> next_due() const;

    bool idle() const { return queue_.empty(); }

  private:
    struct Burst {
        std::string bytes;
        TimePoint not_before;
    };

    TimePoint head_start() const;

    std::chrono::nanoseconds byte_time_;
    std::size_t group_;
    std::deque<Burst> queue_;
    std::size_t taken_ = 0;  // bytes of the head burst already taken
    TimePoint free_at_{};    // end of the last finished burst
};

}  // namespace openframe::sim
