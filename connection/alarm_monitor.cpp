#include "connection/alarm_monitor.h"

namespace openframe::connection {

AlarmMonitor::AlarmMonitor(Connection& connection, QObject* parent)
    : QObject(parent), connection_(connection) {
    connect(&connection_, &Connection::reading, this, &AlarmMonitor::on_reading);
    // A new line is a new board as far as its alarms go: what it reports
    // from now on decides them.
    connect(&connection_, &Connection::line_up, this, [this](bool) { clear_all(); });
}

void AlarmMonitor::set_limits(std::vector<engine::Limit> limits) {
    clear_all();
    watch_ = engine::AlarmWatch(std::move(limits));
    since_.assign(watch_.limits().size(), QDateTime());
}

void AlarmMonitor::clear_all() {
    for (std::size_t i = 0; i < watch_.limits().size(); ++i) {
        if (watch_.active(i)) {
            since_[i] = QDateTime();
            emit cleared(i);
        }
    }
    watch_.reset();
}

void AlarmMonitor::on_reading(const engine::Reading& reading) {
    if (reading.pass != engine::Reading::Pass::Loop) {
        return;
    }
    for (const engine::AlarmChange& change : watch_.on_loop(reading, connection_.since_answer())) {
        if (change.kind == engine::AlarmChange::Kind::Cleared) {
            since_[change.limit] = QDateTime();
            emit cleared(change.limit);
            continue;
        }
        since_[change.limit] = connection_.now();
        // Stop first, so whoever hears of the alarm hears of the Stop too.
        const bool stop = watch_.limits()[change.limit].stop_output;
        if (stop) {
            connection_.send_action(engine::Action::Stop);
        }
        emit tripped(change.limit, since_[change.limit]);
        if (stop) {
            emit stopped_output(change.limit);
        }
    }
}

}  // namespace openframe::connection
