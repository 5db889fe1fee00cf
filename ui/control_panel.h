// The control panel: the panel's controls wired to the poll cycle and the
// board link, and the one place that tells the operator about failures. The
// main window puts it between its menu bar and status bar.
#pragma once

#include <QString>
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

    engine::PollCycle& cycle() { return cycle_; }
    const engine::PollCycle& cycle() const { return cycle_; }
    const link::BoardLink& board_link() const { return link_; }

  signals:
    // The port opened: its name as the operator gave it.
    void port_opened(const QString& port);
    // Connect is opening a network name; port_opened or connect_failed follows.
    void connecting(const QString& port);
    // Connect did not open the port; the reason is the link's text.
    void connect_failed(const QString& reason);
    // The port was given up after a failure.
    void port_closed();
    // A frame could not be written: the program is ending.
    void ending();
    // Start, Stop and Write can go out (the port is open) or not.
    void actions_enabled(bool enabled);

  private:
    void wire_controls();
    void on_slider_moved(engine::Setting setting, int position);
    void on_tick();

    void on_event(const engine::Event& event) override;
    // Tells the operator what failed during the last call into the cycle.
    void report_failures();

    link::BoardLink link_;
    engine::PollCycle cycle_{link_};
    PanelWidgets widgets_;
    std::unique_ptr<PanelDisplay> display_;
    QTimer* timer_ = nullptr;
    // Qt's modal boxes keep dispatching timer events; a tick must never run
    // inside another tick or under a message box.
    int ticks_held_ = 0;
    std::optional<std::string> read_failure_;
    bool write_failure_ = false;
    bool ending_ = false;
};

}  // namespace openframe::ui
