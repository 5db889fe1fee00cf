// The simulator's loop: read frames from the pty, let the board answer,
// and put the answers on the paced line, shaped by the chosen fault.
#pragma once

#include <signal.h>

#include <chrono>
#include <optional>

#include "sim/board.h"
#include "sim/faults.h"
#include "sim/frame_log.h"
#include "sim/line.h"
#include "sim/pty_port.h"
#include "sim/request.h"

namespace openframe::sim {

// SIGINT, SIGTERM and SIGHUP end the simulator cleanly. They stay blocked
// except while the loop waits, so none can slip in between a check and the
// wait and leave the loop asleep.
class StopSignals {
  public:
    StopSignals();
    bool requested() const;
    const sigset_t& wait_mask() const { return wait_mask_; }

  private:
    sigset_t wait_mask_;
};

struct ServerSetup {
    Line::TimePoint start;  // the simulator's start: time zero of the log and the board
    Fault fault = Fault::None;
    int fault_every = 3;
    int fault_times = 0;
    std::optional<std::chrono::nanoseconds> hangup_after;
    std::size_t deliver_in = 1;
    // The status the board takes by itself, and when.
    std::optional<std::chrono::nanoseconds> status_after;
    char status_code = '0';
};

class Server {
  public:
    Server(const ServerSetup& setup, Board& board, Pty& pty, FrameLog* log);

    // Returns when a stop signal came or after the hang-up.
    void run(const StopSignals& signals);

  private:
    void receive(Line::TimePoint now);
    void transmit(Line::TimePoint now);
    Line::TimePoint wake_time(Line::TimePoint now) const;

    ServerSetup setup_;
    Board& board_;
    Pty& pty_;
    FrameLog* log_;
    FaultPlan faults_;
    Line line_;
    FrameAssembler frames_;
    Line::TimePoint next_unsolicited_;
    bool status_changed_ = false;
};

}  // namespace openframe::sim
