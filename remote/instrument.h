// The board as a SCPI instrument for many clients at once: each client's
// lines are run in the order they came, each command when what it waits for
// has come, against the one door to the board. Every client has its own
// error queue. Plain C++: the server hands it bytes and carries its answers,
// and calls run() after every tick of the connection.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/board.h"
#include "remote/scpi_commands.h"

namespace openframe::remote {

// How long a command may wait for the board before it fails with its error.
inline constexpr std::chrono::seconds kQueryTimeout{3};
// The longest line a client may send; the rest of a longer one is dropped.
inline constexpr std::size_t kMaxLineBytes = 4096;
// Lines a client may have waiting behind a command that waits.
inline constexpr std::size_t kMaxWaitingLines = 64;
inline constexpr std::size_t kErrorQueueSize = 16;

class Instrument final : private engine::Observer {
  public:
    using ClientId = std::uint64_t;
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // Carries an answer line, LF included, to the client.
    using Send = std::function<void(std::string_view)>;

    // port_name names the board's port in the errors that say the line is
    // down or silent; empty when no port is open.
    Instrument(engine::Board& board, std::function<std::string()> port_name, Clock clock = {});
    ~Instrument() override;
    Instrument(const Instrument&) = delete;
    Instrument& operator=(const Instrument&) = delete;

    // peer names the client in the board's events: "127.0.0.1:51234".
    ClientId add_client(std::string peer, Send send);
    // What it had waiting is dropped; nothing it asked is undone.
    void remove_client(ClientId id);
    std::size_t client_count() const { return clients_.size(); }

    // Bytes from the client, in any pieces.
    void receive(ClientId id, std::string_view bytes);
    // Runs whatever can run now and fails what waited too long. Never from
    // inside the board's telling: the server calls it after each tick and
    // after receive().
    void run();

  private:
    struct Job {
        ScpiCommand command;
        const ScpiForm* form = nullptr;
        std::optional<ScpiError> error;  // the command could not be parsed or found
    };
    struct Line {
        std::vector<Job> jobs;
        std::size_t next = 0;
        std::vector<std::string> answers;
        bool has_query = false;
    };
    struct Client {
        std::string origin;
        Send send;
        std::string partial;
        bool dropping = false;  // inside a line that grew too long
        std::deque<Line> lines;
        std::deque<ScpiError> errors;
        // The command at the head began waiting at started, with the count of
        // answered loops then.
        std::optional<std::chrono::steady_clock::time_point> started;
        std::uint64_t loops_at_start = 0;
        // Settings this client moved that are not written yet, and whether a
        // loop must still be answered after its last write or action.
        std::set<engine::Setting> unwritten;
        bool needs_loop = false;
        std::uint64_t confirm_after_tick = 0;
    };
    class Context;

    void on_reading(const engine::Reading& reading) override;
    void on_event(const engine::Event& event) override;
    void on_joined(const engine::Reading& known) override;

    void take_line(Client& client, std::string_view text);
    // Runs the client's commands until one must wait; true if any ran.
    bool run_client(Client& client);
    bool ready(const Client& client, Wait wait) const;
    // The head command is done: its answer (a query's, empty when it
    // failed) and its error.
    void complete(Client& client, const std::optional<std::string>& answer,
                  std::optional<ScpiError> error);
    void finish_line(Client& client);
    void push_error(Client& client, ScpiError error);
    void fail_waiting(const std::string& why);

    engine::Board& board_;
    std::string no_line() const;

    std::function<std::string()> port_name_;
    Clock clock_;
    std::map<ClientId, Client> clients_;
    ClientId next_id_ = 1;
    std::optional<engine::Reading> last_loop_;
    std::uint64_t loops_ = 0;
    std::uint64_t last_tick_ = 0;
    // The line went down while commands waited: they fail at the next run.
    std::optional<std::string> lost_;
};

}  // namespace openframe::remote
