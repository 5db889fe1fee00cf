// The link to the board and the poll cycle, driven the way the panel drives them: a
// precise 50 ms timer ticks the cycle, and the command waits in an event loop
// for what it needs to hear.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/poll_cycle.h"
#include "engine/reading.h"
#include "link/board_link.h"

namespace openframe::cli {

inline constexpr std::chrono::milliseconds kTickInterval{50};

class BoardSession final : public engine::Observer {
  public:
    // Opens the port; throws PortError with the link's reason.
    explicit BoardSession(const std::string& port);
    ~BoardSession() override;
    BoardSession(const BoardSession&) = delete;
    BoardSession& operator=(const BoardSession&) = delete;

    engine::PollCycle& cycle() { return cycle_; }

    // Ticks until done() holds after a tick or the timeout passes (none:
    // forever); false on timeout. Throws LinkFailedError once a read or write
    // failed.
    bool run_until(const std::function<bool()>& done,
                   std::optional<std::chrono::milliseconds> timeout);

    // Lets run_until tick again after a failure, so that a command can put
    // the board back before it reports the failure.
    void forget_failure() { failure_.reset(); }

    // Sends Start, Stop or Write at once; throws LinkFailedError when it
    // could not be written.
    void send_action(engine::Action action);

    // Called from within a tick for every pass and event.
    std::function<void(const engine::Reading&)> on_pass;
    std::function<void(const engine::Event&)> on_line_event;

    // The last first pass handed over and how many have been.
    const engine::Reading& last_first_pass() const { return first_pass_; }
    std::uint64_t first_passes() const { return first_passes_; }
    // Time since the port was opened, for messages.
    std::chrono::milliseconds since_open() const;

    void on_reading(const engine::Reading& reading) override;
    void on_event(const engine::Event& event) override;

  private:
    void throw_if_failed() const;

    link::BoardLink link_;
    engine::PollCycle cycle_{link_};
    std::chrono::steady_clock::time_point opened_;
    engine::Reading first_pass_;
    std::uint64_t first_passes_ = 0;
    std::optional<std::string> failure_;
};

}  // namespace openframe::cli
