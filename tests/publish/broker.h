// A real mosquitto for the publishing tests, on 127.0.0.1 with ports picked
// free: a password file made by mosquitto_passwd, and TLS with a CA and a
// server certificate made by openssl at test time (plus a second CA the
// broker's certificate is not signed by). Anonymous clients are refused.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace openframe::publish_test {

using test_support::ChildProcess;
using test_support::read_text;

inline constexpr const char* kUser = "station";
inline constexpr const char* kPassword = "s3cret-for-tests";

// Why the broker cannot run here (a tool missing), or empty.
std::string broker_missing_reason();

class Broker {
  public:
    explicit Broker(const std::filesystem::path& dir);
    ~Broker();

    std::uint16_t plain_port() const { return plain_port_; }
    std::uint16_t tls_port() const { return tls_port_; }
    std::filesystem::path ca() const { return dir_ / "ca.crt"; }
    std::filesystem::path other_ca() const { return dir_ / "other-ca.crt"; }

    void kill_now();
    void restart();

    // mosquitto_sub on topic with the test's credentials, lines "topic payload"
    // among the client's own; returned once the broker has confirmed the
    // subscription.
    std::unique_ptr<ChildProcess> subscribe(const std::string& topic,
                                            const std::filesystem::path& out) const;
    // The retained message on topic, read by a fresh subscriber.
    std::string retained(const std::string& topic) const;

  private:
    void make_certificates();
    void start();
    std::unique_ptr<ChildProcess> run_mosquitto() const;

    std::filesystem::path dir_;
    std::uint16_t plain_port_ = 0;
    std::uint16_t tls_port_ = 0;
    std::unique_ptr<ChildProcess> process_;
};

}  // namespace openframe::publish_test
