// The timer-driven cycle that queries the board, learns its answers and
// writes the settings the operator changed. Every frame the panel sends goes
// through it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/board.h"
#include "engine/board_state.h"
#include "engine/link.h"
#include "engine/protocol.h"
#include "engine/reading.h"
#include "engine/settings.h"
#include "engine/wire_tap.h"

namespace openframe::engine {

// What a first pass does with the settings it read. The panel moves its
// sliders to them, and every setting whose slider moved writes its value back
// (a value outside the setting's range goes back clamped). A command-line tool only
// learns them: it writes what its command asks and nothing else.
enum class OnRead : std::uint8_t { MoveSliders, LearnOnly };

class PollCycle final : public Board {
  public:
    static constexpr std::int8_t kFirstLoopStep = 14;
    static constexpr std::int8_t kLastStep = 20;

    explicit PollCycle(Link& link, OnRead on_read = OnRead::MoveSliders);

    void subscribe(Observer& observer) override;
    void unsubscribe(Observer& observer) override;

    // One step of the cycle, every 50 ms. Does nothing while the link is
    // closed. A failed read ends the tick at once with a ReadFailed event and
    // leaves the step where it was, so the next tick tries it again.
    void tick();

    // Commands, refused while the link is closed or after a failed write.
    // Read: a new first pass starts at the next connected tick.
    Outcome read_again() override;
    // The value is clamped into the setting's range and, if it differs from
    // where the setting stands, held and marked pending for the next write
    // slot. A move still pending from another actor is written first, so
    // that every actor's move reaches the board; one actor's moves between
    // two slots still make one frame.
    Outcome move_setting(Setting s, std::int32_t position, std::string_view origin = {}) override;
    // Start, Stop or Write, sent at once. After the first pass, Start and
    // Write go out behind every move made before them, written first; Stop
    // goes ahead of moves still waiting, since nothing the board is sent
    // after it drives.
    Outcome send_action(Action action, std::string_view origin = {}) override;
    bool takes_commands() const override;
    // The port is given up; the next open starts a fresh first pass.
    void drop_link();

    // Every frame written and every read that brought bytes goes to tap,
    // until it is set again; none (the default) costs nothing.
    void set_wire_tap(WireTap* tap) { tap_ = tap; }

    std::int8_t poll_step() const { return poll_step_; }
    const BoardState& board() const override { return board_; }
    // True once a frame could not be written on this line: nothing more goes
    // out until the next connection.
    bool write_failed() const { return write_failed_; }

  private:
    struct Step;
    static const std::array<Step, kLastStep + 1> kSteps;

    void perform(const Step& step);
    void read_reply();
    void begin_connection();
    void apply_first_pass();
    void write_pending();
    // The first pass is over: a pending move may go out. Before, the board
    // is read first.
    bool writes_open() const { return poll_step_ >= kFirstLoopStep; }
    void write_setting(Setting s);
    void learn(Field field);
    // False when the frame did not go out.
    bool send(const std::string& frame);
    void publish(Event event);
    void publish_reading();

    Link& link_;
    OnRead on_read_;
    WireTap* tap_ = nullptr;
    std::vector<Observer*> observers_;
    BoardState board_;
    ReplyBuffer buffer_;
    // The pass under way; a first pass reaches board_ only when it hands
    // over, so a pass cut short by Read leaves nothing half learnt.
    Reading reading_;
    // Settings of this first pass that the board reported outside their range.
    std::array<bool, kSettingCount> clamped_{};
    // Who moved each pending setting last; its write carries that name.
    std::array<std::string, kSettingCount> moved_by_{};
    std::int8_t poll_step_ = 0;
    std::uint64_t ticks_ = 0;
    bool was_connected_ = false;
    bool write_failed_ = false;
    // The status query of this loop went out after a Start: its answer says
    // whether the Start took.
    bool status_asked_after_start_ = false;
};

}  // namespace openframe::engine
