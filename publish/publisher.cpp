/*
 * Turns the signals of a connection into MQTT messages on three topics. Most signals change state_
 * first and then go through publish_state(), which renders it and sends it if the text differs
 * from the last one handed over; readings and events are sent directly. on_up and on_down follow
 * the broker rather than the board's line, and use the drop counter to report what an outage cost.
 * The order of use is publish_options, the constructor, start() and, at the end, finish().
 */
#include "publish/publisher.h"
#include "session/named_file.h"

#include <chrono>

#include "connection/logging.h"
#include "engine/board.h"
#include "engine/event_text.h"
#include "publish/broker_url.h"
#include "publish/credentials.h"
#include "publish/errors.h"

namespace openframe::publish {

namespace {

// The longest the program's exit is held while the offline state and the disconnect go out.
constexpr auto kFinishWait = std::chrono::milliseconds(1000);
constexpr int kQosReading = 0;
constexpr int kQosState = 1;
constexpr int kQosEvent = 1;

QString where(const BrokerUrl& url) {
    return QStringLiteral("%1://%2:%3")
        .arg(url.tls ? QStringLiteral("mqtts") : QStringLiteral("mqtt"),
             QString::fromStdString(url.host))
        .arg(url.port);
}

}  // namespace

PublishOptions publish_options(const std::string& url, const std::optional<std::string>& ca_file,
                               const std::optional<std::string>& auth_file) {
    // Parsed first, so a malformed address is reported before the CA or credentials file is
    // touched, and because the test below needs to know whether TLS is used.
    const BrokerUrl parsed = parse_broker_url(url);
    if (ca_file && !parsed.tls) {
        throw PublishError("--ca is for an mqtts:// broker, not " + url);
    }
    if (ca_file) {
        // Checked here as well as with the other options: the Publish
        // dialog names files too, and the MQTT library would wait forever
        // on a FIFO.
        try {
            session::check_named_file({.option = "The CA file", .path = *ca_file});
        } catch (const session::FileRefused& e) {
            throw PublishError(e.what());
        }
    }
    return PublishOptions{
        .url = url, .ca_file = ca_file, .credentials = load_credentials(auth_file)};
}

Publisher::Publisher(const PublishOptions& options, connection::Connection& connection,
                     QObject* parent)
    : QObject(parent),
      url_(parse_broker_url(options.url)),
      connection_(connection),
      start_(std::chrono::system_clock::now()) {
    ClientOptions client{.url = url_,
                         .credentials = options.credentials,
                         .ca_file = options.ca_file,
                         .client_id = {},
                         .will_topic = url_.topic("state"),
                         .will_payload = offline_message()};
    // Owned twice over, by the pointer and as a child of this object. The member is destroyed
    // before the QObject base, and a deleted child takes itself off its parent's list, so it is
    // freed once.
    client_ = std::make_unique<MqttClient>(client, this);
    connect(client_.get(), &MqttClient::up, this, &Publisher::on_up);
    connect(client_.get(), &MqttClient::down, this, &Publisher::on_down);

    using connection::Connection;
    connect(&connection_, &Connection::reading, this, &Publisher::on_reading);
    connect(&connection_, &Connection::event, this, &Publisher::on_event);
    connect(&connection_, &Connection::connecting, this,
            [this](const QString&) { set_link(LinkState::Opening); });
    connect(&connection_, &Connection::connected, this,
            [this](const QString&) { set_link(LinkState::Connected); });
    connect(&connection_, &Connection::reconnected, this,
            [this](const QString&) { set_link(LinkState::Connected); });
    connect(&connection_, &Connection::waiting_for, this,
            [this](const QString&) { set_link(LinkState::Waiting); });
    connect(&connection_, &Connection::closed_after_failure, this,
            [this] { set_link(LinkState::Closed); });
    connect(&connection_, &Connection::closed, this, [this] { set_link(LinkState::Closed); });
    connect(&connection_, &Connection::stale, this,
            [this](const QDateTime&) { set_link(LinkState::NotAnswering); });
    connect(&connection_, &Connection::answering, this, [this] { set_link(LinkState::Connected); });
    state_.port = connection_.port_name();
    // Signals sent before this object existed were missed, so the starting link is asked for. An
    // open line that has gone quiet is NotAnswering, not Connected; a line neither open nor
    // waiting keeps the default, Closed.
    if (connection_.is_open()) {
        state_.link = connection_.not_answering() ? LinkState::NotAnswering : LinkState::Connected;
    } else if (connection_.waiting_to_reconnect()) {
        state_.link = LinkState::Waiting;
    }
    // Started on a live line: the state says at once what the board holds.
    take_known();
}

Publisher::~Publisher() = default;

void Publisher::start() {
    tell(QStringLiteral("Publishing to %1 under %2")
             .arg(where(url_), QString::fromStdString(url_.prefix)));
    client_->start();
}

void Publisher::finish() {
    // A clean disconnect makes the broker discard the will, so the same offline text is published
    // by hand. It must come before the client's finish(), after which publish() refuses
    // everything.
    if (client_->is_up()) {
        client_->publish(url_.topic("state"), offline_message(), kQosState, true);
    }
    client_->finish(kFinishWait);
}

bool Publisher::broker_up() const {
    return client_->is_up();
}

// Pairs the present moment with the one when this publisher was made, so all its messages count
// from the same start.
session::Stamp Publisher::stamp() const {
    return session::Stamp{.at = std::chrono::system_clock::now(), .start = start_};
}

void Publisher::on_up() {
    in_outage_ = false;
    // The broker keeps nothing of ours across a reconnect but the retained
    // state, which may be the will's offline: say where the station is now.
    last_state_sent_.clear();
    publish_state();
    // The difference is what this outage cost. With 40 drops in all when the broker was lost and
    // 52 now, the message says 12 readings dropped, 52 in all.
    if (was_up_ || readings_dropped_ > dropped_when_lost_) {
        tell(QStringLiteral("MQTT broker %1 reached again; %2 readings dropped while it was away "
                            "(%3 in all)")
                 .arg(where(url_))
                 .arg(readings_dropped_ - dropped_when_lost_)
                 .arg(readings_dropped_));
    } else {
        tell(QStringLiteral("MQTT broker %1 reached").arg(where(url_)));
    }
    was_up_ = true;
}

void Publisher::on_down(const QString& reason) {
    // One message an outage: the retries that follow fail for the same
    // cause, or for a plainer one (refused while the broker restarts).
    if (in_outage_) {
        return;
    }
    in_outage_ = true;
    // Remembers the total at the moment of loss; on_up subtracts it. Taken only on the first
    // failure of an outage, or each retry would move the mark and hide earlier drops.
    dropped_when_lost_ = readings_dropped_;
    tell(QStringLiteral("MQTT broker %1: %2; readings are dropped until it is reached again")
             .arg(where(url_), reason));
}

// Merges what the connection knows of the board into state_ without publishing, so callers follow
// it with publish_state(); the constructor need not, as on_up sends the state.
void Publisher::take_known() {
    // The board's settings as the connection knows them.
    const engine::Reading known = engine::known_of(connection_.board());
    if (known.recognised.none()) {
        return;
    }
    // Fields are copied one by one into the reading already held, or into a new empty one, so a
    // field not known now keeps the value it had. Each copy is marked as well, because has() goes
    // by the marks.
    engine::Reading& held = state_.first_pass ? *state_.first_pass : state_.first_pass.emplace();
    if (known.has(engine::Field::Version)) {
        held.version = known.version;
        held.mark(engine::Field::Version);
    }
    for (const engine::Setting s : engine::kAllSettings) {
        if (known.has(s)) {
            held.settings[engine::index_of(s)] = known.settings[engine::index_of(s)];
            held.mark(engine::field_of(s));
        }
    }
    // Only fills a gap: once a loop has been held, its status stays until the next loop that
    // carries one.
    if (!state_.loop && known.has(engine::Field::Status)) {
        engine::Reading status;
        status.pass = engine::Reading::Pass::Loop;
        status.status = known.status;
        status.mark(engine::Field::Status);
        state_.loop = status;
    }
}

void Publisher::on_reading(const engine::Reading& reading) {
    // A first pass changes the state but is not sent as a reading, nor counted as sent or dropped.
    if (reading.pass == engine::Reading::Pass::First) {
        if (reading.recognised.any()) {
            take_known();
            publish_state();
        }
        return;
    }
    // A loop in which nothing was recognised is ignored and leaves both counters as they are.
    if (reading.recognised.none()) {
        return;
    }
    // A loop without a status leaves the earlier one in place, so the state does not lose its
    // status columns for one incomplete reading.
    if (reading.has(engine::Field::Status)) {
        state_.loop = reading;
        publish_state();
    }
    if (client_->publish(url_.topic("reading"), reading_message(reading, stamp()), kQosReading,
                         false)) {
        // Sent means accepted by the client for sending. At QoS 0 the broker confirms nothing, so
        // arrival is not known.
        ++readings_sent_;
    } else {
        ++readings_dropped_;
        emit dropped_changed(readings_dropped_);
    }
}

void Publisher::on_event(const engine::Event& event) {
    const auto text = engine::event_text(event);
    // A written setting changes what the board holds, so the state is refreshed at once instead of
    // at the next first pass.
    if (event.kind == engine::Event::Kind::SettingWritten) {
        take_known();
        publish_state();
    }
    if (event.kind == engine::Event::Kind::Connected) {
        // A new line: what the old one read no longer stands.
        state_.first_pass.reset();
        state_.loop.reset();
        state_.port = connection_.port_name();
        // Comes after the resets because it publishes: sent earlier, the state would show the old
        // line's settings as those of the new one.
        set_link(LinkState::Connected);
    }
    // Some events may have no text, and those send nothing to the event topic, though the state
    // changes above still apply.
    if (text) {
        client_->publish(url_.topic("event"), event_message(*text, stamp()), kQosEvent, false);
    }
}

// The caller supplies both the full list of alarms now on, which replaces the old one, and the
// text of the single change.
void Publisher::set_alarms(std::vector<std::string> alarms, const std::string& event) {
    client_->publish(url_.topic("event"), event_message(event, stamp()), kQosEvent, false);
    state_.alarms = std::move(alarms);
    publish_state();
}

void Publisher::set_link(LinkState link) {
    state_.link = link;
    // An empty name does not overwrite the last one, so the state can still tell which port a
    // closed line was on.
    if (!connection_.port_name().empty()) {
        state_.port = connection_.port_name();
    }
    publish_state();
}

void Publisher::publish_state() {
    const std::string text = state_message(state_);
    if (text == last_state_sent_) {
        return;
    }
    if (client_->publish(url_.topic("state"), text, kQosState, true)) {
        // Remembered only if the client took the message. A state refused while the broker is away
        // therefore still counts as unsent, and on_up clears this text to force a fresh send after
        // each connect.
        last_state_sent_ = text;
    }
}

void Publisher::tell(const QString& text) {
    // Compares with the latest message only: the same text twice in a row is told once, but A, B,
    // A is told three times.
    if (text == last_told_) {
        return;
    }
    last_told_ = text;
    qCInfo(lcPublish).noquote() << text;
    emit message(text);
}

}  // namespace openframe::publish
