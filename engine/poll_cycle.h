// The timer-driven cycle that queries the board, learns its answers and
// writes the settings the operator changed. Every frame the panel sends goes
// through it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/link.h"
#include "engine/protocol.h"
#include "engine/reading.h"
#include "engine/settings.h"

namespace openframe::engine {

class PollCycle {
  public:
    static constexpr std::int8_t kFirstLoopStep = 14;
    static constexpr std::int8_t kLastStep = 20;

    explicit PollCycle(Link& link);

    void subscribe(Observer& observer);
    void unsubscribe(Observer& observer);

    // One step of the cycle, every 50 ms. Does nothing while the link is
    // closed. A failed read ends the tick at once with a ReadFailed event and
    // leaves the step where it was, so the next tick tries it again.
    void tick();

    // Operator actions.
    // Read: a new first pass starts at the next connected tick.
    void restart();
    // A slider moved: the value is clamped into the setting's range and, if it
    // differs from where the setting stands, held and marked pending for the
    // next write slot.
    void move_setting(Setting s, std::int32_t position);
    // Start, Stop or Write, sent at once.
    void send_action(Action action);
    // The port failed and is given up; the next open starts a fresh first pass.
    void drop_link();

    std::int8_t poll_step() const { return poll_step_; }
    const SettingStore& store() const { return store_; }
    std::int32_t position(Setting s) const { return positions_[index_of(s)]; }
    // True once a frame could not be written: the program is ending and
    // nothing more goes out.
    bool write_failed() const { return write_failed_; }

  private:
    struct Step;
    static const std::array<Step, kLastStep + 1> kSteps;

    void perform(const Step& step);
    void read_reply();
    void apply_settings();
    void write_pending();
    void learn(Field field);
    // False when the frame did not go out.
    bool send(const std::string& frame);
    void publish(Event event);
    void publish_reading();

    Link& link_;
    std::vector<Observer*> observers_;
    SettingStore store_;
    // Where each setting's slider stands; the cycle moves it at step 10.
    std::array<std::int32_t, kSettingCount> positions_{};
    ReplyBuffer buffer_;
    Reading reading_;
    std::int8_t poll_step_ = 0;
    std::uint64_t ticks_ = 0;
    bool was_connected_ = false;
    bool write_failed_ = false;
};

}  // namespace openframe::engine
