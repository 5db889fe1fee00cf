// What the window shows of the alarms: a warning frame around the meter's
// readout, the status bar naming the alarm and since when, a marker in the
// trend history and an event row in the recording.
#pragma once

#include <QObject>
#include <QString>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "connection/alarm_monitor.h"
#include "trend/history.h"
#include "ui/control_panel.h"
#include "ui/recording.h"

namespace openframe::ui {

// The frame, so tests and style can find it.
inline constexpr const char* kAlarmFrameStyle = "QLineEdit { border: 2px solid rgb(230, 0, 230); }";

class AlarmDisplay final : public QObject {
    Q_OBJECT
  public:
    struct Outlets {
        std::function<void(const QString&)> show_status;
        std::function<Recording*()> recording;
        std::function<void()> markers_changed;
        // The alarms on now (as limits) and the event that changed them.
        std::function<void(std::vector<std::string>, const std::string&)> alarms_changed;
    };

    AlarmDisplay(connection::AlarmMonitor& alarms, ControlPanel& panel, trend::History& history,
                 Outlets outlets, QObject* parent = nullptr);

    // "Current above 650 since 14:02:31", with what the alarm did.
    QString text_of(std::size_t limit) const;

  private:
    void on_tripped(std::size_t limit);
    void on_cleared(std::size_t limit);
    void frame(std::size_t limit, bool on);
    void mark(const std::string& text);

    connection::AlarmMonitor& alarms_;
    ControlPanel& panel_;
    trend::History& history_;
    Outlets outlets_;
    std::vector<bool> stopped_;
};

}  // namespace openframe::ui
