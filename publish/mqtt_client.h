// libmosquitto driven from the Qt event loop: its socket watched by
// QSocketNotifiers, its keep-alive by a timer, its reconnects by a timer
// whose pause doubles after each failure. One thread, no locks: the program's
// loop decides when bytes move, and nothing here ever waits on the broker.
// It only publishes; it subscribes to nothing.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

#include <chrono>
#include <optional>
#include <string>

#include "publish/broker_url.h"
#include "publish/credentials.h"

struct mosquitto;

namespace openframe::publish {

inline constexpr auto kFirstRetryPause = std::chrono::seconds(1);
inline constexpr auto kLongestRetryPause = std::chrono::seconds(30);
inline constexpr auto kKeepAlive = std::chrono::seconds(10);

struct ClientOptions {
    BrokerUrl url;
    std::optional<Credentials> credentials;
    std::optional<std::string> ca_file;  // mqtts: the CA to trust; else the system's
    std::string client_id;
    std::string will_topic;
    std::string will_payload;
};

class MqttClient final : public QObject {
    Q_OBJECT
  public:
    // Throws PublishError when libmosquitto refuses the options.
    explicit MqttClient(const ClientOptions& options, QObject* parent = nullptr);
    ~MqttClient() override;

    // The first connect; later ones follow by themselves.
    void start();
    bool is_up() const { return up_; }
    // False when the message could not be handed to the connection.
    bool publish(const std::string& topic, const std::string& payload, int qos, bool retain);
    // Sends what is queued and a clean disconnect, waiting at most the
    // given time; the last will is not sent.
    void finish(std::chrono::milliseconds wait);

  signals:
    // The broker accepted the connection.
    void up();
    // The connection failed or was lost; reason in words (never a secret).
    void down(const QString& reason);

  private:
    // The will, the credentials and TLS on the new client; throws PublishError.
    void configure();
    void connect_now();
    void watch_socket();
    void drop_socket();
    void on_readable();
    void on_writable();
    void on_misc();
    void failed(const QString& reason);
    void update_write_watch();

    static void on_connect(mosquitto* mosq, void* self, int rc);
    static void on_disconnect(mosquitto* mosq, void* self, int rc);
    static void on_log(mosquitto* mosq, void* self, int level, const char* text);

    ClientOptions options_;
    mosquitto* mosq_ = nullptr;
    QSocketNotifier* read_watch_ = nullptr;
    QSocketNotifier* write_watch_ = nullptr;
    QTimer misc_timer_;
    QTimer retry_timer_;
    std::chrono::milliseconds retry_pause_ = kFirstRetryPause;
    bool up_ = false;
    bool connecting_ = false;
    bool finishing_ = false;
    // libmosquitto's own words for the last TLS or socket error, from its log.
    QString last_log_error_;
};

}  // namespace openframe::publish
