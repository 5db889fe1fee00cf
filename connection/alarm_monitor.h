// The alarms of one connection: every monitoring loop goes through the
// limits, and a limit that trips or clears is told as a signal, with Stop
// sent first when the limit asks for it and the board's output is on. Stop
// is the only frame an alarm ever causes, and it goes through the
// connection's door like any other actor's, naming the alarm.
#pragma once

#include <QDateTime>
#include <QObject>

#include <cstddef>
#include <vector>

#include "connection/connection.h"
#include "engine/alarms.h"

namespace openframe::connection {

class AlarmMonitor final : public QObject {
    Q_OBJECT
  public:
    explicit AlarmMonitor(Connection& connection, QObject* parent = nullptr);

    // New limits start with nothing active; those active are cleared first.
    void set_limits(std::vector<engine::Limit> limits);
    const std::vector<engine::Limit>& limits() const { return watch_.limits(); }
    bool active(std::size_t i) const { return watch_.active(i); }
    // When the limit's alarm began; only while active.
    QDateTime since(std::size_t i) const { return since_[i]; }

  signals:
    void tripped(std::size_t limit, const QDateTime& since);
    void cleared(std::size_t limit);
    // The tripped limit sent Stop.
    void stopped_output(std::size_t limit);
    // The tripped limit asked for Stop on an output that was on, and the
    // line could not take it.
    void could_not_stop(std::size_t limit);

  private:
    void on_reading(const engine::Reading& reading);
    void clear_all();

    Connection& connection_;
    engine::AlarmWatch watch_;
    std::vector<QDateTime> since_;
};

}  // namespace openframe::connection
