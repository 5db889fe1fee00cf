// The program's window: a menu bar above the control panel and a status bar
// below it that says what is going on without a dialog.
#pragma once

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "connection/alarm_monitor.h"
#include "connection/connection.h"
#include "engine/scan_plan.h"
#include "session/preset.h"
#include "session/preset_apply.h"
#include "session/recorder.h"
#include "session/wire_trace.h"
#include "trend/feed.h"
#include "trend/history.h"
#include "ui/control_panel.h"
#include "ui/limit_settings.h"
#include "ui/recording.h"

namespace openframe::ui {

class AlarmDisplay;
class ConnectionStatus;
class Publishing;
class RemoteControl;
class ElidedLabel;
class ScanWindow;
class TrendWindow;

inline constexpr const char* kWindowTitle =
    QT_TRANSLATE_NOOP("openframe::ui::MainWindow", "Open frame control panel");

// Where the window was when it last closed; the program puts it back there.
inline constexpr const char* kMainWindowPlaceKey = "window/geometry";

class MainWindow final : public QMainWindow {
    Q_OBJECT
  public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    ControlPanel& panel() { return *panel_; }
    const ControlPanel& panel() const { return *panel_; }
    connection::Connection& connection() { return *connection_; }
    const connection::Connection& connection() const { return *connection_; }
    // --publish and File -> Publish...
    Publishing& publishing() { return *publishing_; }
    // --serve and File -> Remote control...
    RemoteControl& remote_control() { return *remote_control_; }

    // Records the session into file. Throws session::RecordError.
    void start_recording(const std::filesystem::path& file, session::Overwrite overwrite);
    void stop_recording();
    const Recording* recording() const { return recording_.get(); }

    // View -> Trends: the board's readings over time, in a window of its own.
    void show_trends();
    const trend::History& history() const { return history_; }

    // File -> Open recording...: the run in a trend window of its own, read
    // on a thread of its own while polling goes on; a file that is no
    // recording gets one message and opens nothing.
    void open_recording(const QString& path);

    // View -> Limits...: the dialog; its rows are kept across restarts.
    void show_limits();
    const LimitRows& limit_rows() const { return limit_rows_; }
    void set_limit_rows(const LimitRows& rows);
    // A preset's limits replace the rows they name; the others stay.
    void take_limits(const std::vector<session::PresetLimit>& limits);
    const connection::AlarmMonitor& alarms() const { return *alarms_; }

    // Board -> Find resonance...: the scan's dialog, then the scan.
    void find_resonance();
    // Starts a scan at once in a window of its own, unless one is running.
    // Throws engine::ScanPlanError.
    ScanWindow* start_scan(const engine::ScanPlan& plan);
    ScanWindow* scan_window() const;

    // Writes the seven settings with the board's version and the date; only
    // once every setting has been read on this connection.
    // Throws session::PresetError.
    void save_settings(const std::filesystem::path& file);
    // Reads a preset, asks confirm with what would change, settings and
    // limits, and, if it agrees, moves the settings through the connection
    // and takes the limits. Nothing is asked when nothing would change. Only
    // once every setting has been read on this connection. Throws
    // session::PresetError before anything is applied. Returns what was
    // applied.
    using Confirm = std::function<bool(const session::PresetLoad& load)>;
    session::PresetLoad load_settings(const std::filesystem::path& file, const Confirm& confirm);
    // File -> Load settings... once the file is chosen: asks in a message box
    // before anything moves, and tells a refused file in one.
    void load_settings_from(const QString& file);

    // Help -> Save wire trace...: the last minutes of frames and reads, for
    // a bug report. Throws session::RecordError.
    void save_wire_trace(const std::filesystem::path& file) const;
    const session::WireTrace& wire_trace() const { return wire_trace_; }

  protected:
    // Leaving with the output on asks whether to stop it first.
    void closeEvent(QCloseEvent* event) override;

  private:
    void build_menus();
    std::vector<session::PresetLimit> preset_limits() const;
    void update_preset_actions();
    void refresh_trends();
    void choose_recording_file();
    void choose_recording_to_open();
    void choose_settings_to_save();
    void choose_settings_to_load();
    void show_about();
    void choose_wire_trace_file();
    void show_status(const QString& text);
    void show_recording_status();
    void recording_failed(const QString& reason);

    connection::Connection* connection_ = nullptr;
    ControlPanel* panel_ = nullptr;
    ConnectionStatus* connection_status_ = nullptr;
    Publishing* publishing_ = nullptr;
    RemoteControl* remote_control_ = nullptr;
    ElidedLabel* status_ = nullptr;
    QLabel* recording_status_ = nullptr;
    QAction* save_settings_action_ = nullptr;
    QAction* load_settings_action_ = nullptr;
    QAction* stop_recording_action_ = nullptr;
    std::unique_ptr<Recording> recording_;
    // Kept from the start, for whoever reports a problem with a board.
    session::WireTrace wire_trace_;
    // Collected from the start, whether or not the trend view is open.
    trend::History history_;
    trend::TrendFeed feed_{history_};
    TrendWindow* trends_ = nullptr;
    QPointer<ScanWindow> scan_window_;
    connection::AlarmMonitor* alarms_ = nullptr;
    AlarmDisplay* alarm_display_ = nullptr;
    LimitRows limit_rows_ = default_limit_rows();
};

// "Power: 60 % -> 80 %", one line per change, as the confirmation lists them.
QString describe_changes(const std::vector<session::SettingChange>& changes);
// The settings' lines, then "Limit Phase below 900: on", one per limit.
QString describe_load(const session::PresetLoad& load);

}  // namespace openframe::ui
