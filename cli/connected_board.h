// The board connection as a command drives it: opened for the command,
// ticked by the connection's own timer, waited on in an event loop. A lost
// line ends the command: nothing reconnects behind a script's back.
#pragma once

#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "connection/connection.h"

namespace openframe::cli {

class ConnectedBoard final : public QObject {
    Q_OBJECT
  public:
    // Opens the port; throws PortError with the link's reason.
    explicit ConnectedBoard(const std::string& port);
    ~ConnectedBoard() override;

    connection::Connection& connection() { return connection_; }
    const engine::BoardState& board() const { return connection_.board(); }

    // Runs the cycle until done() holds after a tick or the timeout passes
    // (none: forever); false on timeout. Throws LinkFailedError once the
    // line was lost.
    bool run_until(const std::function<bool()>& done,
                   std::optional<std::chrono::milliseconds> timeout);

    // Sends Start, Stop or Write at once; throws LinkFailedError when it
    // could not be written.
    void send_action(engine::Action action);

    // Told after every tick for every pass and event.
    std::function<void(const engine::Reading&)> on_pass;
    std::function<void(const engine::Event&)> on_line_event;

    // The last first pass handed over and how many have been.
    const engine::Reading& last_first_pass() const { return first_pass_; }
    std::uint64_t first_passes() const { return first_passes_; }
    // Time since the port was opened, for messages.
    std::chrono::milliseconds since_open() const;
    // The line's failure in words, once it was lost.
    const std::optional<std::string>& failure() const { return failure_; }

  private:
    void throw_if_failed() const;

    connection::Connection connection_{engine::OnRead::LearnOnly};
    std::chrono::steady_clock::time_point opened_;
    engine::Reading first_pass_;
    std::uint64_t first_passes_ = 0;
    std::optional<std::string> failure_;
};

}  // namespace openframe::cli
