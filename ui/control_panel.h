// The control panel: the panel's controls wired to the poll cycle and the
// board link, and the one place that tells the operator about failures. The
// main window puts it between its menu bar and status bar.
#pragma once

#include <QString>
#include <QTime>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "engine/poll_cycle.h"
#include "link/board_link.h"
#include "ui/panel_display.h"
#include "ui/panel_layout.h"

namespace openframe::ui {

inline constexpr auto kTickInterval = std::chrono::milliseconds(50);
inline constexpr auto kReconnectInterval = std::chrono::milliseconds(1000);
inline constexpr const char* kWriteFailedText =
    "Could not write to COM port. Application will close!";

class ControlPanel final : public QWidget, private engine::Observer {
    Q_OBJECT
  public:
    explicit ControlPanel(QWidget* parent = nullptr);
    ~ControlPanel() override;

    // Puts a port name into the port box, as if typed.
    void set_port_name(const QString& name);

    // What the buttons do; the main window's menu calls the same.
    void connect_port();
    void start_output();
    void stop_output();
    void write_to_flash();
    void read_settings();

    // Moves a setting's slider as the operator would: the value goes to the
    // board at the next write slot.
    void move_slider(engine::Setting setting, int position);
    // The seven settings as the panel holds them, in setting order.
    std::array<std::int32_t, engine::kSettingCount> settings() const;
    // The board's version text once a first pass has read it; empty before.
    std::string version() const;
    // The board reported every setting on this connection, so the sliders
    // stand where the board does.
    bool settings_read() const;

    // After a port fails, try its name again every kReconnectInterval and
    // carry on by ourselves once it opens. On unless the operator says not.
    void set_auto_reconnect(bool on);
    bool auto_reconnect() const { return auto_reconnect_; }
    bool waiting_to_reconnect() const { return reconnect_timer_->isActive(); }

    engine::PollCycle& cycle() { return cycle_; }
    const engine::PollCycle& cycle() const { return cycle_; }
    const link::BoardLink& board_link() const { return link_; }

  signals:
    // The port opened: its name as the operator gave it.
    void port_opened(const QString& port);
    // Connect is opening a network name; port_opened or connect_failed follows.
    void connecting(const QString& port);
    // Connect did not open the port; the reason says why and what to do.
    void connect_failed(const QString& reason);
    // The port was given up after a failure.
    void port_closed();
    // The port failed and its name is tried again until it opens.
    void waiting_for(const QString& port);
    // The port opened again by itself.
    void reconnected(const QString& port);
    // No monitoring reply recognised for a few loops: the readouts are the
    // board's answer from the given time. answering() when one comes again.
    void not_answering(const QTime& since);
    void answering();
    // A frame could not be written: the program is ending.
    void ending();
    // Start, Stop and Write can go out (the port is open) or not.
    void actions_enabled(bool enabled);
    // A tick of the cycle is over; a failure in it is reported right after.
    // Whoever drives the cycle from outside (a scan) acts here, not while
    // being told as an observer.
    void ticked();

  private:
    void wire_controls();
    void report_open_failure(const engine::LinkError& error);
    void on_link_opened();
    void on_link_open_failed(const QString& reason);
    void try_reconnect();
    void came_back();
    void on_slider_moved(engine::Setting setting, int position);
    void on_tick();

    void on_reading(const engine::Reading& reading) override;
    void on_event(const engine::Event& event) override;
    // Tells the operator what failed during the last call into the cycle.
    void report_failures();

    link::BoardLink link_;
    engine::PollCycle cycle_{link_};
    PanelWidgets widgets_;
    std::unique_ptr<PanelDisplay> display_;
    QTimer* timer_ = nullptr;
    QTimer* reconnect_timer_ = nullptr;
    bool auto_reconnect_ = true;
    // Set by a reconnect of our own, cleared by the board's first answer: a
    // port that fails again before that goes back to waiting without
    // another error display, so a flapping line cannot stack up boxes.
    bool unconfirmed_reconnect_ = false;
    bool stale_ = false;
    QTime last_answer_;
    // Qt's modal boxes keep dispatching timer events; a tick must never run
    // inside another tick or under a message box.
    int ticks_held_ = 0;
    std::optional<std::string> read_failure_;
    bool write_failure_ = false;
    bool ending_ = false;
};

}  // namespace openframe::ui
