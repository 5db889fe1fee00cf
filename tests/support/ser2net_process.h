// Starts ser2net for tests: a generated configuration bridging TCP ports on
// 127.0.0.1 to one device (the simulated board's pty), ports picked free at
// start, and an end that never leaves a process behind.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "tests/support/child_process.h"

namespace openframe::test_support {

class Ser2netError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// ser2net's path on PATH, or nothing when it is not installed.
std::optional<std::string> find_ser2net();
// CI sets CI=true: there a missing ser2net fails the tests instead of skipping them.
bool running_in_ci();
// Why the network tests cannot run here, or empty when they can.
std::string ser2net_missing_reason();

class Ser2netProcess {
  public:
    // Bridges a raw TCP port, a telnet port with RFC 2217 and a plain telnet
    // port (which refuses COM port control) to device; the configuration and
    // ser2net's messages live in dir. Waits until all three listen.
    Ser2netProcess(const std::string& device, const std::filesystem::path& dir);
    ~Ser2netProcess();
    Ser2netProcess(const Ser2netProcess&) = delete;
    Ser2netProcess& operator=(const Ser2netProcess&) = delete;

    std::string raw_name() const;      // socket://127.0.0.1:PORT
    std::string rfc2217_name() const;  // rfc2217://127.0.0.1:PORT
    std::string telnet_name() const;   // rfc2217:// to the plain telnet port

    // SIGKILL, as a crash or a pulled plug on the server's machine would end it.
    void kill_now();
    // Starts it again on the same ports.
    void restart();
    bool running();

  private:
    void start();
    void stop();

    std::filesystem::path dir_;
    std::filesystem::path config_;
    std::uint16_t raw_port_ = 0;
    std::uint16_t rfc2217_port_ = 0;
    std::uint16_t telnet_port_ = 0;
    std::unique_ptr<ChildProcess> child_;
};

}  // namespace openframe::test_support
