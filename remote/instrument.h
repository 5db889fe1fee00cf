// The board as a SCPI instrument for many clients at once: each client's
// lines are run in the order they came, each command when what it waits for
// has come, against the one door to the board. Every client has its own
// error queue and status registers. Plain C++: the server hands it bytes and
// carries its answers, and calls run() after every tick of the connection.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/board.h"
#include "remote/scpi_commands.h"
#include "remote/scpi_status.h"

namespace openframe::remote {

// How long a line may wait for the board, counted from its arrival: under
// the 2 s a VISA session waits by default, so that a station reads the
// failure's answer instead of timing out itself.
inline constexpr std::chrono::milliseconds kDefaultQueryTimeout{1500};
// The longest line a client may send; a longer one closes the client.
inline constexpr std::size_t kMaxLineBytes = 4096;
// Lines a client may have waiting; beyond them its socket is not read.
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
    Instrument(engine::Board& board, std::function<std::string()> port_name, Clock clock = {},
               std::chrono::milliseconds query_timeout = kDefaultQueryTimeout);
    ~Instrument() override;
    Instrument(const Instrument&) = delete;
    Instrument& operator=(const Instrument&) = delete;

    // peer names the client in the board's events: "127.0.0.1:51234".
    ClientId add_client(std::string peer, Send send);
    // What it had waiting is dropped; nothing it asked is undone.
    void remove_client(ClientId id);
    std::size_t client_count() const { return clients_.size(); }

    // Bytes from the client, in any pieces. Takes them up to the end of the
    // line that fills the client's queue and says how many it took; the
    // rest waits with the caller until has_room().
    std::size_t receive(ClientId id, std::string_view bytes);
    bool has_room(ClientId id) const;
    // Why the client must be let go, once it must (it sent a web browser's
    // request, or a line too long to take): nothing more of it runs.
    std::optional<std::string> closing(ClientId id) const;
    // Runs whatever can run now and fails what waited too long. Never from
    // inside the board's telling: the server calls it after each tick and
    // after receive().
    void run();

    std::chrono::milliseconds query_timeout() const { return query_timeout_; }

  private:
    using TimePoint = std::chrono::steady_clock::time_point;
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
        TimePoint arrived{};
        // A command of it failed: nothing after it acts on the board.
        bool failed = false;
    };
    struct Client {
        std::string origin;
        Send send;
        std::string partial;
        std::optional<std::string> closing;
        std::deque<Line> lines;
        std::deque<ScpiError> errors;
        ClientStatus status;
        // The head command came up with this count of answered loops.
        bool head_started = false;
        std::uint64_t loops_at_start = 0;
        // Settings this client moved that are not written yet, with their
        // values, and whether a loop must still be answered after its last
        // write or action.
        std::map<engine::Setting, std::int32_t> unwritten;
        bool needs_loop = false;
        std::uint64_t confirm_after_tick = 0;
        bool opc_armed = false;
    };
    class Context;

    void on_reading(const engine::Reading& reading) override;
    void on_event(const engine::Event& event) override;
    void on_joined(const engine::Reading& known) override;

    void take_line(Client& client, std::string_view text);
    // Runs the client's commands until one must wait; true if any ran.
    bool run_client(Client& client);
    bool ready(const Client& client, Wait wait) const;
    bool settled(const Client& client) const;
    // *OPC's bit, once the client it armed has settled.
    void note_operation_complete(Client& client);
    // The head command is done: its answer (a query's; a failed one answers
    // its form's failure) and its error. failed stops the line.
    void complete(Client& client, const std::optional<std::string>& answer,
                  std::optional<ScpiError> error, bool failed = false);
    void finish_line(Client& client);
    void push_error(Client& client, ScpiError error);
    void fail_waiting();
    void lose_line(bool deliberate);
    void check_restart(const engine::Reading& first_pass);
    void update_conditions();
    std::uint16_t questionable() const;
    std::uint16_t operation() const;
    std::string no_line() const;
    std::string timeout_text() const;

    engine::Board& board_;
    std::function<std::string()> port_name_;
    Clock clock_;
    std::chrono::milliseconds query_timeout_;
    std::map<ClientId, Client> clients_;
    ClientId next_id_ = 1;
    std::optional<engine::Reading> last_loop_;
    TimePoint last_loop_at_{};
    std::uint64_t loops_ = 0;
    std::uint64_t last_tick_ = 0;
    // The line went down while commands waited: they fail at the next run.
    bool lost_ = false;
    bool line_down_ = false;
    // Down without anyone closing it: a bit of the questionable register.
    bool line_lost_ = false;
    // The firmware of the last line that read it, kept over a lost line.
    std::optional<std::string> firmware_;
    // What the board was last known to hold, and whether the next first
    // pass is held against it (the line came back).
    std::optional<std::array<std::int32_t, engine::kSettingCount>> last_known_;
    bool compare_next_pass_ = false;
    std::uint16_t questionable_ = 0;
    std::uint16_t operation_ = 0;
};

}  // namespace openframe::remote
