// The control panel: the panel's controls wired to the board connection, and
// the one place that tells the operator in a box that the line was lost. The
// main window puts it between its menu bar and status bar.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>

#include "connection/connection.h"
#include "ui/panel_display.h"
#include "ui/panel_layout.h"

namespace openframe::ui {

inline constexpr const char* kWriteFailedText =
    QT_TRANSLATE_NOOP("openframe::ui::ControlPanel", "Could not write to COM port.");

class ControlPanel final : public QWidget {
    Q_OBJECT
  public:
    explicit ControlPanel(connection::Connection& connection, QWidget* parent = nullptr);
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

    connection::Connection& connection() { return connection_; }
    const connection::Connection& connection() const { return connection_; }

    // A meter's readout, for a frame around it while its alarm is on.
    QLineEdit& meter_box(engine::Meter m) { return *widgets_.meter_boxes[engine::index_of(m)]; }

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void wire_controls();
    void wire_connection();
    void show_line_lost(connection::Connection::LostBy by, const QString& text,
                        const QString& reason);

    connection::Connection& connection_;
    PanelWidgets widgets_;
    std::unique_ptr<PanelDisplay> display_;
};

}  // namespace openframe::ui
