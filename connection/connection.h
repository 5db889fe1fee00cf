// The one connection to the board: the line, the poll cycle and its 50 ms
// tick, opening and closing, the watch that reopens a lost line, and whether
// the board still answers. It shows nothing: whoever shows the board (the
// window, a command) hears it all as signals, after the tick that caused it,
// so nobody calls into the cycle while the cycle is telling its observers.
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
#include <variant>
#include <vector>

#include "engine/answer_watch.h"
#include "engine/poll_cycle.h"
#include "link/line.h"

namespace openframe::connection {

inline constexpr auto kTickInterval = std::chrono::milliseconds(50);
inline constexpr auto kReconnectInterval = std::chrono::milliseconds(1000);

class Connection final : public QObject, private engine::Observer {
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
    const std::string& port_name() const { return line_->port_name(); }
    std::string notice() const { return line_->notice(); }
    bool not_answering() const { return answers_.stale(); }
    // Time since the board last answered a monitoring loop (or since the
    // line came up), by the connection's clock.
    std::chrono::milliseconds since_answer() const;
    QDateTime now() const { return clock_(); }

    engine::PollCycle& cycle() { return cycle_; }
    const engine::PollCycle& cycle() const { return cycle_; }
    const engine::BoardState& board() const { return cycle_.board(); }

    // The operator's actions. What they cause, a lost line included, is
    // told before they return.
    void move_setting(engine::Setting setting, std::int32_t position);
    void send_action(engine::Action action);
    void read_again();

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
    struct Failure {
        LostBy by;
        std::string text;
        std::string reason;
    };

    void wire_line();
    void on_line_opened();
    void on_line_open_failed(const QString& reason);
    void came_back();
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
    bool in_tick_ = false;
    bool flushing_ = false;
    engine::AnswerWatch answers_;
    QDateTime last_answer_;
    std::vector<Told> told_;
    std::optional<Failure> failure_;
};

}  // namespace openframe::connection
