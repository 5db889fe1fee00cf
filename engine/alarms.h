// Limits on what the board reports and the alarms they raise: a limit crossed
// for some loops in a row trips, and it clears only once the value is back
// inside by a margin for as many loops, so a value sitting on the limit does
// not flap. The watch only judges; the caller decides what an alarm does.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/meters.h"
#include "engine/reading.h"

namespace openframe::engine {

// What a limit watches: a meter as the panel shows it, or the time since the
// board last answered a monitoring loop (in seconds).
enum class Watched : std::uint8_t { Phase, Current, Tracking, AcCurrent, NoAnswer };
enum class Bound : std::uint8_t { Above, Below };

inline constexpr int kDefaultAlarmLoops = 3;

struct Limit {
    Watched watched = Watched::Current;
    Bound bound = Bound::Above;
    std::int32_t value = 0;
    int loops = kDefaultAlarmLoops;  // in a row, to trip and to clear
    bool stop_output = false;        // send Stop when it trips
    friend bool operator==(const Limit&, const Limit&) = default;
};

// A limit given as text could not be understood; what() says why.
class LimitError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// "current>650", "phase<300", "tracking>20", "ac_current>900",
// "no_answer>5" (seconds). Throws LimitError.
Limit parse_limit(std::string_view text);
// The form parse_limit reads, for event rows and messages: "current>650".
std::string limit_text(const Limit& limit);
// For the operator: "Current above 650", "No answer for 5 s".
std::string limit_description(const Limit& limit);

// The values a limit may take: the meter's range as the panel shows it
// (tracking -30..30), or 1..86400 seconds of silence.
struct LimitRange {
    std::int32_t low = 0;
    std::int32_t high = 0;
};
LimitRange limit_range(Watched watched);

// Throws LimitError when limits on one value leave no value fine, as
// phase>100 with phase<900 do.
void check_together(const std::vector<Limit>& limits);

// The margin a value must be back inside by before its alarm clears: 2 % of
// the meter's range, at least 1.
std::int32_t clear_margin(Watched watched);

struct AlarmChange {
    enum class Kind : std::uint8_t { Tripped, Cleared };
    std::size_t limit = 0;  // index into the watch's limits
    Kind kind = Kind::Tripped;
};

class AlarmWatch {
  public:
    explicit AlarmWatch(std::vector<Limit> limits = {});

    // One monitoring loop; since_answer is the time since the last loop the
    // board answered (0 for this one when it did). A value the loop did not
    // carry neither counts towards an alarm nor against it.
    std::vector<AlarmChange> on_loop(const Reading& loop, std::chrono::milliseconds since_answer);
    // A new line or new limits: nothing is active, nothing counted.
    void reset();

    const std::vector<Limit>& limits() const { return limits_; }
    bool active(std::size_t i) const { return states_[i].active; }
    bool any_active() const;

  private:
    struct State {
        bool active = false;
        int run = 0;  // loops in a row beyond the limit (or back inside, when active)
    };
    std::optional<std::int32_t> value_of(Watched watched, const Reading& loop,
                                         std::chrono::milliseconds since_answer) const;

    std::vector<Limit> limits_;
    std::vector<State> states_;
};

}  // namespace openframe::engine
