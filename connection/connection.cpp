#include "connection/connection.h"

#include <QScopedValueRollback>

#include <algorithm>

#include "connection/logging.h"
#include "engine/protocol.h"
#include "link/board_link.h"

namespace openframe::connection {

Connection::Connection(engine::OnRead on_read, QObject* parent)
    : Connection(std::make_unique<link::BoardLink>(), on_read, &QDateTime::currentDateTime,
                 parent) {}

Connection::Connection(std::unique_ptr<link::Line> line, engine::OnRead on_read, Clock clock,
                       QObject* parent)
    : QObject(parent),
      line_(std::move(line)),
      cycle_(*line_, on_read),
      clock_(std::move(clock)),
      tick_timer_(new QTimer(this)),
      reconnect_timer_(new QTimer(this)) {
    tick_timer_->setObjectName(QStringLiteral("Timer1"));
    tick_timer_->setTimerType(Qt::PreciseTimer);
    tick_timer_->setInterval(kTickInterval);
    reconnect_timer_->setInterval(kReconnectInterval);
    // Owned here, and a child too: see BoardLink.
    line_->setParent(this);
    connect(tick_timer_, &QTimer::timeout, this, &Connection::tick);
    connect(reconnect_timer_, &QTimer::timeout, this, &Connection::retry);
    connect(line_.get(), &link::Line::opened, this, &Connection::on_line_opened);
    connect(line_.get(), &link::Line::open_failed, this, &Connection::on_line_open_failed);
    cycle_.subscribe(*this);
    set_wire_tap(nullptr);
    // The line's events in the connection's log category.
    connect(this, &Connection::connected, this,
            [](const QString& port) { qCInfo(lcConnection) << "connected" << port; });
    connect(this, &Connection::reconnected, this,
            [](const QString& port) { qCInfo(lcConnection) << "reconnected" << port; });
    connect(this, &Connection::open_failed, this, [](const QString&, const QString& detail) {
        qCInfo(lcConnection) << "open failed:" << detail;
    });
    connect(this, &Connection::line_lost, this,
            [](LostBy by, const QString& text, const QString& reason) {
                // Info, not a warning: whoever shows the line says it once already.
                qCInfo(lcConnection)
                    << (by == LostBy::Read ? "lost by read:" : "lost by write:") << text << reason;
            });
    connect(this, &Connection::closed, this, [] { qCInfo(lcConnection) << "closed"; });
}

void Connection::set_wire_tap(engine::WireTap* tap) {
    wire_.tap = tap;
    cycle_.set_wire_tap(tap != nullptr || lcWire().isDebugEnabled() ? &wire_ : nullptr);
}

void Connection::WireRoute::on_wire(engine::WireDirection direction, std::string_view bytes,
                                    std::uint64_t tick, int step) {
    if (tap != nullptr) {
        tap->on_wire(direction, bytes, tick, step);
    }
    qCDebug(lcWire).noquote() << (direction == engine::WireDirection::Out ? "out" : "in ") << "tick"
                              << tick << "step" << step
                              << QString::fromStdString(engine::escape(bytes));
}

Connection::~Connection() {
    cycle_.unsubscribe(*this);
}

void Connection::start() {
    tick_timer_->start();
}

void Connection::open(const std::string& port) {
    reconnect_timer_->stop();
    unconfirmed_ = false;
    came_back_ = false;
    if (port != line_->port_name()) {
        // Another board, maybe: the old line's end is told, and the new one
        // begins with a fresh first pass.
        drop_on_purpose();
    }
    try {
        line_->set_port_name(port);
        line_->open(link::Diagnose::Yes);
    } catch (const engine::LinkError& error) {
        const auto* open_error = dynamic_cast<const link::OpenError*>(&error);
        emit open_failed(
            QString::fromStdString(open_error != nullptr ? open_error->reason() : error.what()),
            QString::fromStdString(error.what()));
        return;
    }
    const QString name = QString::fromStdString(port);
    if (line_->connected()) {
        emit connected(name);
    } else {
        emit connecting(name);
    }
}

void Connection::close() {
    reconnect_timer_->stop();
    output_on_when_lost_ = false;
    unconfirmed_ = false;
    came_back_ = false;
    drop_on_purpose();
    emit closed();
}

void Connection::drop_on_purpose() {
    {
        const QScopedValueRollback scope(closing_, true);
        cycle_.drop_link();
    }
    flush();
}

void Connection::set_auto_reconnect(bool on) {
    auto_reconnect_ = on;
    if (!on && reconnect_timer_->isActive()) {
        reconnect_timer_->stop();
        emit closed_after_failure();
    }
}

// While the watch runs, the line is opened by its tries, not by Connect.
void Connection::on_line_opened() {
    output_on_when_lost_ = false;
    if (waiting_to_reconnect()) {
        came_back();
    } else {
        emit connected(QString::fromStdString(line_->port_name()));
    }
}

void Connection::on_line_open_failed(const QString& reason) {
    if (waiting_to_reconnect()) {
        return;  // not back yet: the next try comes with the timer
    }
    emit open_failed(reason, reason);
}

void Connection::retry() {
    if (line_->opening()) {
        return;  // the last try is still under way
    }
    // The line keeps the name that failed; opening resolves it afresh.
    try {
        line_->open(link::Diagnose::No);
    } catch (const engine::LinkError&) {
        return;  // not back yet
    }
    if (line_->connected()) {
        came_back();
    }
}

void Connection::came_back() {
    reconnect_timer_->stop();
    unconfirmed_ = true;
    came_back_ = true;
    emit reconnected(QString::fromStdString(line_->port_name()));
}

bool Connection::takes_commands() const {
    // A failure the cycle noticed and nobody has been told of yet has lost
    // the line all the same.
    return !failure_ && line_->connected() && cycle_.takes_commands();
}

engine::Outcome Connection::move_setting(engine::Setting setting, std::int32_t position,
                                         std::string_view origin) {
    if (!takes_commands()) {
        return engine::Outcome::Refused;
    }
    const engine::Outcome outcome = cycle_.move_setting(setting, position, origin);
    flush();
    return outcome;
}

engine::Outcome Connection::send_action(engine::Action action, std::string_view origin) {
    if (!takes_commands()) {
        return engine::Outcome::Refused;
    }
    const engine::Outcome outcome = cycle_.send_action(action, origin);
    flush();
    return outcome;
}

engine::Outcome Connection::read_again() {
    if (!takes_commands()) {
        return engine::Outcome::Refused;
    }
    const engine::Outcome outcome = cycle_.read_again();
    flush();
    return outcome;
}

void Connection::subscribe(engine::Observer& observer) {
    observers_.push_back(&observer);
    if (is_open()) {
        observer.on_joined(engine::known_of(board()));
    }
}

void Connection::unsubscribe(engine::Observer& observer) {
    std::erase(observers_, &observer);
}

template <typename Call>
void Connection::tell_observers(const Call& call) {
    // One who is told may leave, or make another leave, meanwhile. Only a
    // flush tells, and never two at once, so one list kept for it serves
    // every tick without a new allocation.
    telling_.assign(observers_.begin(), observers_.end());
    for (engine::Observer* observer : telling_) {
        if (std::find(observers_.begin(), observers_.end(), observer) != observers_.end()) {
            call(*observer);
        }
    }
}

std::chrono::milliseconds Connection::since_answer() const {
    return std::chrono::milliseconds{std::max<qint64>(0, last_answer_.msecsTo(clock_()))};
}

void Connection::tick() {
    // A slot that runs a nested event loop (a modal box) would tick again
    // from inside this one.
    if (in_tick_) {
        return;
    }
    const QScopedValueRollback scope(in_tick_, true);
    cycle_.tick();
    flush();
    emit ticked();
    // What the steppers did in answer.
    flush();
}

void Connection::flush() {
    if (flushing_) {
        return;  // called from a slot: the flush under way tells it
    }
    const QScopedValueRollback scope(flushing_, true);
    for (;;) {
        if (failure_) {
            const Failure failure = std::move(*failure_);
            failure_.reset();
            lose_line(failure);
        }
        if (told_.empty()) {
            break;
        }
        std::vector<Told> told;
        told.swap(told_);
        for (const Told& item : told) {
            if (const auto* r = std::get_if<engine::Reading>(&item)) {
                tell(*r);
            } else {
                tell(std::get<engine::Event>(item));
            }
        }
    }
}

void Connection::lose_line(const Failure& failure) {
    // Whichever side noticed it, a line that failed once is given up: an
    // adapter pulled out or a board powered off keeps failing. A new
    // connection begins with a fresh first pass.
    const bool quiet = unconfirmed_;
    unconfirmed_ = false;
    output_on_when_lost_ = cycle_.board().output_may_be_on();
    cycle_.drop_link();
    if (!quiet) {
        emit line_lost(failure.by, QString::fromStdString(failure.text),
                       QString::fromStdString(failure.reason));
    }
    if (auto_reconnect_) {
        reconnect_timer_->start();
        emit waiting_for(QString::fromStdString(line_->port_name()));
    } else {
        emit closed_after_failure();
    }
}

void Connection::tell(const engine::Reading& reading) {
    if (reading.recognised.any()) {
        unconfirmed_ = false;
    }
    if (reading.pass == engine::Reading::Pass::Loop) {
        if (reading.recognised.any()) {
            last_answer_ = clock_();
        }
        switch (answers_.on_loop(reading)) {
            case engine::AnswerWatch::Change::WentStale:
                emit stale(last_answer_);
                break;
            case engine::AnswerWatch::Change::CameBack:
                emit answering();
                break;
            case engine::AnswerWatch::Change::None:
                break;
        }
    }
    tell_observers([&](engine::Observer& o) { o.on_reading(reading); });
    emit this->reading(reading);
}

void Connection::tell(const engine::Event& told) {
    if (told.kind == engine::Event::Kind::Connected) {
        emit line_up(true);
    } else if (told.kind == engine::Event::Kind::Disconnected) {
        emit line_up(false);
    }
    tell_observers([&](engine::Observer& o) { o.on_event(told); });
    emit event(told);
}

void Connection::on_reading(const engine::Reading& reading) {
    told_.emplace_back(reading);
}

void Connection::on_event(const engine::Event& from_cycle) {
    using Kind = engine::Event::Kind;
    engine::Event event = from_cycle;
    switch (event.kind) {
        case Kind::Connected:
            answers_.reset();
            last_answer_ = clock_();
            event.reconnect = came_back_;
            came_back_ = false;
            break;
        case Kind::Disconnected:
            answers_.reset();
            event.deliberate = closing_;
            break;
        case Kind::ReadFailed:
        case Kind::WriteFailed:
            if (!failure_) {
                failure_ = Failure{event.kind == Kind::ReadFailed ? LostBy::Read : LostBy::Write,
                                   event.error, event.reason};
            }
            break;
        default:
            break;
    }
    told_.emplace_back(std::move(event));
}

}  // namespace openframe::connection
