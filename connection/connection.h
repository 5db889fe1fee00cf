// The one connection to the board: the line, the poll cycle and its 50 ms
// tick, opening and closing, the watch that reopens a lost line, and whether
// the board still answers. It is the only door to the board: actors (the
// operator, a scan, an alarm's Stop, a preset, a command) act through its
// commands, which it refuses on a line that is closed or lost, and observers
// hear it all, as engine observers or as signals, after the tick that caused
// it, so nobody calls into the cycle while the cycle is telling. What a
// reconnect is, and whether a close was meant, is said here once, on the
// events.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/answer_watch.h"
#include "engine/board.h"
#include "engine/poll_cycle.h"
#include "link/line.h"

namespace openframe::connection {

inline constexpr auto kTickInterval = std::chrono::milliseconds(50);
inline constexpr auto kReconnectInterval = std::chrono::milliseconds(1000);

class Connection final : public QObject, public engine::Board, private engine::Observer {
    Q_OBJECT
  public:
    enum class LostBy : std::uint8_t { Read, Write };
    using Clock = std::function<QDateTime()>;

    // Over the board's real line, serial or network, chosen by its name.
    explicit Connection(engine::OnRead on_read, QObject* parent = nullptr);
    // Over the given line; the clock stamps "not answering since".
    Connection(std::unique_ptr<link::Line> line, engine::OnRead on_read, Clock clock,
               QObject* parent = nullptr);
    ~Connection() override;

    // Starts the tick timer. Tests call tick() themselves instead.
    void start();

    // Connect: opens the port by name; connected() or open_failed() follows,
    // at once or, for a network name, from the event loop (after connecting()).
    void open(const std::string& port);
    // Closes the port on purpose: no message, no reconnect.
    void close();
    // After a lost line, reopen its name every kReconnectInterval until it
    // opens. On unless told otherwise.
    void set_auto_reconnect(bool on);
    bool auto_reconnect() const { return auto_reconnect_; }

    bool is_open() const { return line_->connected(); }
    bool opening() const { return line_->opening(); }
    bool waiting_to_reconnect() const { return reconnect_timer_->isActive(); }
    // The line was lost while the output was on (or a Start was unanswered),
    // and no line has been opened since: the board may still be driving.
    bool output_on_when_lost() const { return output_on_when_lost_; }
    const std::string& port_name() const { return line_->port_name(); }
    std::string notice() const { return line_->notice(); }
    bool not_answering() const { return answers_.stale(); }
    // Time since the board last answered a monitoring loop (or since the
    // line came up), by the connection's clock.
    std::chrono::milliseconds since_answer() const;
    QDateTime now() const { return clock_(); }

    const engine::BoardState& board() const override { return cycle_.board(); }
    // Where the cycle stands: 0 to 13 the first pass, 14 to 20 a loop.
    std::int8_t poll_step() const { return cycle_.poll_step(); }

    // Every frame and read goes to tap as well (a wire trace), until set
    // again; none to stop. With no tap and openframe.wire's debug off the
    // cycle builds nothing for it.
    void set_wire_tap(engine::WireTap* tap);

    // Commands, refused on a line that is closed or lost. What they cause, a
    // lost line included, is told before they return.
    engine::Outcome move_setting(engine::Setting setting, std::int32_t position,
                                 std::string_view origin = {}) override;
    engine::Outcome send_action(engine::Action action, std::string_view origin = {}) override;
    engine::Outcome read_again() override;
    bool takes_commands() const override;

    // Engine observers are told before the signals, in the order they
    // subscribed; one who joins on an open line hears what is known first.
    // They may act through the commands while being told, and leave.
    void subscribe(engine::Observer& observer) override;
    void unsubscribe(engine::Observer& observer) override;

    // One tick of the cycle; the timer calls it. Never runs inside another.
    void tick();
    // One try of the reconnect watch; its timer calls it.
    void retry();

  signals:
    void connecting(const QString& port);
    // Connect opened the port.
    void connected(const QString& port);
    // Connect did not: reason for a status line, detail with the link's text.
    void open_failed(const QString& reason, const QString& detail);
    // The watch opened a lost port again; a fresh first pass follows.
    void reconnected(const QString& port);
    // A read or write failed on the open line: the port is closed. Told once
    // per lost line, and not for a line that fails again before the board
    // answered after a reconnect.
    void line_lost(LostBy by, const QString& text, const QString& reason);
    // After line_lost: the port's name is tried again until it opens...
    void waiting_for(const QString& port);
    // ...or, with reconnecting off, it stays closed until Connect.
    void closed_after_failure();
    // The port was closed on purpose.
    void closed();
    // No monitoring reply recognised for a few loops: the readouts are the
    // board's answer from the given time. answering() when one comes again.
    void stale(const QDateTime& since);
    void answering();
    // The line is up (first tick on an open port) or down.
    void line_up(bool up);
    // Every reading and event of the cycle, after the call that caused it.
    void reading(const engine::Reading& reading);
    void event(const engine::Event& event);
    // A tick is over and told; whoever steps along with the cycle (a scan)
    // acts here.
    void ticked();

  private:
    using Told = std::variant<engine::Reading, engine::Event>;
    // The cycle's one tap: the trace asked for, and the wire's log category.
    struct WireRoute final : engine::WireTap {
        engine::WireTap* tap = nullptr;
        void on_wire(engine::WireDirection direction, std::string_view bytes, std::uint64_t tick,
                     int step) override;
    };
    struct Failure {
        LostBy by;
        std::string text;
        std::string reason;
    };

    void wire_line();
    void on_line_opened();
    void on_line_open_failed(const QString& reason);
    void came_back();
    void drop_on_purpose();
    template <typename Call>
    void tell_observers(const Call& call);
    // Tells what the last calls into the cycle caused, a lost line first.
    void flush();
    void lose_line(const Failure& failure);
    void tell(const engine::Reading& reading);
    void tell(const engine::Event& told);

    void on_reading(const engine::Reading& reading) override;
    void on_event(const engine::Event& event) override;

    std::unique_ptr<link::Line> line_;
    engine::PollCycle cycle_;
    Clock clock_;
    QTimer* tick_timer_;
    QTimer* reconnect_timer_;
    bool auto_reconnect_ = true;
    // Set by a reconnect of the watch, cleared by the board's first answer:
    // a line that fails again before that goes back to waiting quietly, so a
    // flapping line cannot stack up messages.
    bool unconfirmed_ = false;
    bool output_on_when_lost_ = false;
    bool in_tick_ = false;
    bool flushing_ = false;
    // The watch opened the line again after it was lost: the next Connected
    // is a reconnect.
    bool came_back_ = false;
    // The port is being closed on purpose: the Disconnected that follows is
    // deliberate.
    bool closing_ = false;
    std::vector<engine::Observer*> observers_;
    std::vector<engine::Observer*> telling_;  // observers_ as a tell began
    WireRoute wire_;
    engine::AnswerWatch answers_;
    QDateTime last_answer_;
    std::vector<Told> told_;
    std::optional<Failure> failure_;
};

}  // namespace openframe::connection
