// The ways the simulated board misbehaves on request, so that the panel's
// handling of a bad line can be tried and tested.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace openframe::sim {

enum class Fault {
    None,
    Silent,       // answers nothing
    Stray,        // a CR in front of the affected replies
    Garble,       // the affected replies start with '*' instead of '#'
    Slow,         // the affected replies come after the panel has read
    Unsolicited,  // a status reply nobody asked for, every few hundred ms
    Burst,        // the affected replies repeated until more than a read's worth
};

std::optional<Fault> fault_named(std::string_view name);
const char* fault_name(Fault fault);
// "none, silent, ...": every mode fault_named knows, for messages.
std::string fault_names();

// Delay from a frame's CR to its reply when all is well.
inline constexpr std::chrono::milliseconds kAnswerDelay{3};
// Later than the panel's read, which comes 50 ms after its query.
inline constexpr std::chrono::milliseconds kSlowDelay{100};
inline constexpr std::chrono::milliseconds kUnsolicitedInterval{300};
// More than the panel copies out of one read.
inline constexpr std::size_t kBurstMinimum = 21;

struct Outgoing {
    std::string bytes;
    std::chrono::milliseconds delay;
};

// Which replies a fault affects is fixed by counting: with every = N the
// Nth, 2Nth, ... reply, so a run can be repeated exactly; with times = K only
// the first K of those (0: no end), a line that misbehaves for a while.
class FaultPlan {
  public:
    FaultPlan(Fault fault = Fault::None, int every = 3, int times = 0);

    // What goes on the line for the board's next reply; nothing when silent.
    std::optional<Outgoing> shape(std::string reply);

    bool unsolicited() const { return fault_ == Fault::Unsolicited; }

  private:
    Fault fault_;
    int every_;
    int times_;
    int count_ = 0;
    int affected_ = 0;
};

}  // namespace openframe::sim
