#include "connection/alarm_monitor.h"

#include <optional>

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
    // Whoever hears of a clear asks which are still on: none of these.
    std::vector<std::size_t> were_active;
    for (std::size_t i = 0; i < watch_.limits().size(); ++i) {
        if (watch_.active(i)) {
            were_active.push_back(i);
            since_[i] = QDateTime();
        }
    }
    watch_.reset();
    for (const std::size_t i : were_active) {
        emit cleared(i);
    }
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
        // An output the board reports off is not stopped again.
        const engine::Limit& limit = watch_.limits()[change.limit];
        std::optional<engine::Outcome> stop;
        // A reading told after its line was lost still says what the
        // board was doing.
        const bool may_be_on =
            connection_.board().output_may_be_on() ||
            (reading.has(engine::Field::Status) && reading.status == engine::kStatusOn);
        if (limit.stop_output && may_be_on) {
            stop = connection_.send_action(engine::Action::Stop,
                                           "alarm " + engine::limit_description(limit));
        }
        emit tripped(change.limit, since_[change.limit]);
        if (stop == engine::Outcome::Done) {
            emit stopped_output(change.limit);
        } else if (stop == engine::Outcome::Refused) {
            emit could_not_stop(change.limit);
        }
    }
}

}  // namespace openframe::connection
