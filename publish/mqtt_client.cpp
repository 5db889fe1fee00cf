/*
 * Carries one MQTT connection on Qt's event loop. connect_now opens it, watch_socket puts
 * notifiers on its descriptor, and their slots run the library's read and write steps, inside
 * which the library calls the static callbacks back. Errors from the connect call, the slots, the
 * timer and the callbacks end in failed(), which tears the attempt down and arms the retry timer
 * that leads to connect_now again. The flags up_, connecting_ and finishing_ decide whether an
 * error still counts. finish() comes last: after it failed() arms no more retries.
 */
#include "publish/mqtt_client.h"

#include <mosquitto.h>

#include <QElapsedTimer>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "publish/errors.h"

namespace openframe::publish {

namespace {

// How often mosquitto_loop_misc runs, which sends the pings and notices a silent broker. Against a
// keep-alive of 10 s this gives about 20 looks per period.
constexpr auto kMiscInterval = std::chrono::milliseconds(500);

// The library must be initialised before its other functions are used, and once serves however
// many clients the process makes.
void init_library() {
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

void check(int rc, const char* what) {
    if (rc != MOSQ_ERR_SUCCESS) {
        throw PublishError(std::string(what) + ": " + mosquitto_strerror(rc));
    }
}

// For MOSQ_ERR_ERRNO the cause is in errno, so this has to be called straight after the failing
// call, before anything else can overwrite it.
QString error_text(int rc) {
    if (rc == MOSQ_ERR_ERRNO) {
        return QString::fromLocal8Bit(std::strerror(errno));
    }
    return QString::fromUtf8(mosquitto_strerror(rc));
}

}  // namespace

MqttClient::MqttClient(const ClientOptions& options, QObject* parent)
    : QObject(parent), options_(options) {
    init_library();
    // A null id makes the library generate one, which it allows only with a clean session, the
    // true here. The last argument is handed to the callbacks as self, which is how static
    // functions get back to this object.
    mosq_ = mosquitto_new(options_.client_id.empty() ? nullptr : options_.client_id.c_str(), true,
                          this);
    if (mosq_ == nullptr) {
        throw PublishError(std::string("Cannot make an MQTT client: ") + std::strerror(errno));
    }
    try {
        configure();
    } catch (...) {
        // The destructor does not run for a constructor that throws.
        mosquitto_destroy(mosq_);
        mosq_ = nullptr;
        throw;
    }
    misc_timer_.setInterval(kMiscInterval);
    retry_timer_.setSingleShot(true);
    connect(&misc_timer_, &QTimer::timeout, this, &MqttClient::on_misc);
    connect(&retry_timer_, &QTimer::timeout, this, &MqttClient::connect_now);
}

void MqttClient::configure() {
    mosquitto_connect_callback_set(mosq_, &MqttClient::on_connect);
    mosquitto_disconnect_callback_set(mosq_, &MqttClient::on_disconnect);
    mosquitto_log_callback_set(mosq_, &MqttClient::on_log);
    // The will, the login and the TLS settings travel in or before the CONNECT packet, so they
    // must be in place before connect_now. The will has QoS 1 and is retained, so it replaces the
    // retained state on the same topic.
    check(mosquitto_will_set(mosq_, options_.will_topic.c_str(),
                             static_cast<int>(options_.will_payload.size()),
                             options_.will_payload.data(), 1, true),
          "Cannot set the last will");
    if (options_.credentials) {
        check(mosquitto_username_pw_set(mosq_, options_.credentials->user.c_str(),
                                        options_.credentials->password.c_str()),
              "Cannot set the user name");
    }
    if (options_.url.tls) {
        if (options_.ca_file) {
            const std::string what = "Cannot use the CA file " + *options_.ca_file;
            check(mosquitto_tls_set(mosq_, options_.ca_file->c_str(), nullptr, nullptr, nullptr,
                                    nullptr),
                  what.c_str());
        } else {
            check(mosquitto_int_option(mosq_, MOSQ_OPT_TLS_USE_OS_CERTS, 1),
                  "Cannot use the system's CA certificates");
        }
    }
}

MqttClient::~MqttClient() {
    drop_socket();
    mosquitto_destroy(mosq_);
}

void MqttClient::start() {
    connect_now();
}

void MqttClient::connect_now() {
    last_log_error_.clear();
    // Set before the call, so that until on_connect answers, an error seen by on_misc counts as a
    // failed attempt though up_ is still false.
    connecting_ = true;
    // The name is looked up here, in the program's thread: a broker given by
    // a name the resolver cannot answer quickly delays this one call.
    const int rc = mosquitto_connect_async(mosq_, options_.url.host.c_str(), options_.url.port,
                                           static_cast<int>(kKeepAlive.count()));
    if (rc != MOSQ_ERR_SUCCESS) {
        failed(error_text(rc));
        return;
    }
    watch_socket();
    misc_timer_.start();
}

void MqttClient::watch_socket() {
    drop_socket();
    const int fd = mosquitto_socket(mosq_);
    if (fd < 0) {
        return;
    }
    read_watch_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    write_watch_ = new QSocketNotifier(fd, QSocketNotifier::Write, this);
    connect(read_watch_, &QSocketNotifier::activated, this, &MqttClient::on_readable);
    connect(write_watch_, &QSocketNotifier::activated, this, &MqttClient::on_writable);
    update_write_watch();
}

// The notifiers go before libmosquitto closes the socket, so a new socket
// that gets the same number is never watched by an old notifier.
void MqttClient::drop_socket() {
    // failed() may be running inside a slot that one of these notifiers is calling, so they are
    // disabled at once but deleted later. Clearing the pointers makes a second call harmless.
    for (QSocketNotifier** watch : {&read_watch_, &write_watch_}) {
        if (*watch != nullptr) {
            (*watch)->setEnabled(false);
            (*watch)->deleteLater();
            *watch = nullptr;
        }
    }
}

void MqttClient::update_write_watch() {
    // An idle socket is nearly always writable, so a write notifier left on would fire without
    // pause and keep the processor busy; it is on only while the library has bytes to send. The
    // pointer may be null here, because a callback run within the preceding read can already have
    // dropped the socket.
    if (write_watch_ != nullptr) {
        write_watch_->setEnabled(mosquitto_want_write(mosq_));
    }
}

void MqttClient::on_readable() {
    const int rc = mosquitto_loop_read(mosq_, 1);
    if (rc != MOSQ_ERR_SUCCESS) {
        failed(error_text(rc));
        return;
    }
    update_write_watch();
}

void MqttClient::on_writable() {
    const int rc = mosquitto_loop_write(mosq_, 1);
    if (rc != MOSQ_ERR_SUCCESS) {
        failed(error_text(rc));
        return;
    }
    update_write_watch();
}

void MqttClient::on_misc() {
    const int rc = mosquitto_loop_misc(mosq_);
    // finish() leaves misc_timer_ running, so a later tick may find the socket closed; with the
    // flags down that is no failure.
    if (rc != MOSQ_ERR_SUCCESS && (up_ || connecting_)) {
        failed(error_text(rc));
        return;
    }
    update_write_watch();
}

void MqttClient::failed(const QString& reason) {
    // A refusal is told by the callback and again by the read that ran it.
    if (retry_timer_.isActive() || finishing_) {
        return;
    }
    const bool was_up = up_;
    up_ = false;
    connecting_ = false;
    // up_ is already false at this point, so if mosquitto_disconnect below calls on_disconnect,
    // its test fails and this function is not entered again.
    drop_socket();
    misc_timer_.stop();
    mosquitto_disconnect(mosq_);
    if (was_up) {
        retry_pause_ = kFirstRetryPause;
    }
    // The timer takes the current pause before it is doubled, so failures in a row wait 1, 2, 4,
    // 8, 16, 30 and then 30 s each time. An accepted connection brings it back to 1 s.
    retry_timer_.start(retry_pause_);
    retry_pause_ = std::min(retry_pause_ * 2, std::chrono::milliseconds(kLongestRetryPause));
    // The library's logged error is preferred, as it can name a TLS cause where the return code is
    // general. Emitted last, so a listener finds is_up() false and the retry already set.
    emit down(last_log_error_.isEmpty() ? reason : last_log_error_);
}

bool MqttClient::publish(const std::string& topic, const std::string& payload, int qos,
                         bool retain) {
    if (!up_) {
        return false;
    }
    const int rc = mosquitto_publish(mosq_, nullptr, topic.c_str(),
                                     static_cast<int>(payload.size()), payload.data(), qos, retain);
    // The message may be wholly or partly unsent after the call; without this the write notifier
    // could stay off and leave the rest waiting.
    update_write_watch();
    return rc == MOSQ_ERR_SUCCESS;
}

void MqttClient::finish(std::chrono::milliseconds wait) {
    // Set before the disconnect, so that a callback arriving in the rounds below cannot arm a
    // retry through failed().
    finishing_ = true;
    retry_timer_.stop();
    if (!up_) {
        return;
    }
    mosquitto_disconnect(mosq_);
    QElapsedTimer elapsed;
    elapsed.start();
    // A few short rounds: enough to hand a last state and the DISCONNECT to
    // the kernel, bounded so a stuck broker cannot hold the exit.
    while (elapsed.elapsed() < wait.count() && mosquitto_socket(mosq_) >= 0) {
        // The event loop does not run while this function does, so the library's own loop moves
        // the bytes here, waiting up to 20 ms a round.
        if (mosquitto_loop(mosq_, 20, 1) != MOSQ_ERR_SUCCESS) {
            break;
        }
    }
    up_ = false;
    drop_socket();
}

void MqttClient::on_connect(mosquitto*, void* self, int rc) {
    auto* client = static_cast<MqttClient*>(self);
    client->connecting_ = false;
    if (rc != 0) {
        client->failed(QStringLiteral("the broker refused the connection: %1")
                           .arg(QString::fromUtf8(mosquitto_connack_string(rc))));
        return;
    }
    client->up_ = true;
    client->retry_pause_ = kFirstRetryPause;
    emit client->up();
}

void MqttClient::on_disconnect(mosquitto*, void* self, int rc) {
    auto* client = static_cast<MqttClient*>(self);
    // A code of 0 is the answer to our own disconnect and is no loss.
    if (rc != 0 && client->up_) {
        client->failed(QStringLiteral("the broker closed the connection"));
    }
}

// Holds the latest error only, and connect_now clears it, so an old attempt's words are not given
// as the reason for a new failure.
void MqttClient::on_log(mosquitto*, void* self, int level, const char* text) {
    if (level == MOSQ_LOG_ERR && text != nullptr) {
        static_cast<MqttClient*>(self)->last_log_error_ = QString::fromUtf8(text);
    }
}

}  // namespace openframe::publish
