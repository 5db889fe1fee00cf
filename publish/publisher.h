// Telemetry of one station to an MQTT broker: every monitoring loop to
// PREFIX/reading (QoS 0), the station's state retained on PREFIX/state
// whenever it changes (QoS 1), events as the recorder names them to
// PREFIX/event (QoS 1), and a last will saying offline. It hears the
// connection's signals and never calls into it, so the broker, present or
// not, cannot change what goes to the board. While the broker is away
// readings and events are dropped and counted, never queued.
#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "connection/connection.h"
#include "publish/credentials.h"
#include "publish/messages.h"
#include "publish/mqtt_client.h"
#include "session/timestamp.h"

namespace openframe::publish {

struct PublishOptions {
    std::string url;
    std::optional<std::string> ca_file;
    std::optional<Credentials> credentials;
};

// Checks the address and the CA's fit with it, and loads the credentials
// from auth_file or the environment, before any port is opened. Throws
// PublishError.
PublishOptions publish_options(const std::string& url, const std::optional<std::string>& ca_file,
                               const std::optional<std::string>& auth_file);

class Publisher final : public QObject {
    Q_OBJECT
  public:
    // Throws PublishError. Connects to the broker from the event loop after start().
    Publisher(const PublishOptions& options, connection::Connection& connection,
              QObject* parent = nullptr);
    ~Publisher() override;

    void start();
    // The alarms on now go into the state; each change is also an event
    // ("alarm current>650", "alarm cleared current>650").
    void set_alarms(std::vector<std::string> alarms, const std::string& event);
    // A last state saying offline, then a clean disconnect.
    void finish();

    const BrokerUrl& url() const { return url_; }
    bool broker_up() const;
    std::uint64_t readings_sent() const { return readings_sent_; }
    std::uint64_t readings_dropped() const { return readings_dropped_; }

  signals:
    // One sentence for a status line or standard error: the broker reached,
    // lost, refusing, or back with how many readings were dropped. The same
    // failure is told once until something changes.
    void message(const QString& text);
    void dropped_changed(std::uint64_t readings_dropped);

  private:
    void on_up();
    void on_down(const QString& reason);
    void on_reading(const engine::Reading& reading);
    void on_event(const engine::Event& event);
    void set_link(LinkState link);
    void publish_state();
    void take_known();
    void tell(const QString& text);
    session::Stamp stamp() const;

    BrokerUrl url_;
    connection::Connection& connection_;
    std::unique_ptr<MqttClient> client_;
    StationState state_;
    std::string last_state_sent_;
    bool was_up_ = false;
    bool in_outage_ = false;
    std::uint64_t readings_sent_ = 0;
    std::uint64_t readings_dropped_ = 0;
    std::uint64_t dropped_when_lost_ = 0;
    QString last_told_;
    session::TimePoint start_;
};

}  // namespace openframe::publish
