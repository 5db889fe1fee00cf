/*
 * Runs ser2net as a child process and hands tests the names of its three TCP ports. Construction
 * picks the ports, writes them into a configuration file and starts the program, which counts as
 * started only once all three listen. Ports and file then stay fixed, so a restart brings the
 * server back under the same names. Stopping means destroying the child object, so a null child_
 * stands for a stopped server.
 */
#include "tests/support/ser2net_process.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

namespace openframe::test_support {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kListenTimeout = std::chrono::seconds(10);
constexpr auto kPollStep = std::chrono::milliseconds(10);

}  // namespace

std::optional<std::string> find_ser2net() {
    return find_tool("ser2net");
}

bool running_in_ci() {
    const char* ci = std::getenv("CI");
    // Unset, empty and exactly "false" mean no CI; a value such as "0" or "False" counts as CI.
    return ci != nullptr && *ci != '\0' && std::strcmp(ci, "false") != 0;
}

std::string ser2net_missing_reason() {
    if (find_ser2net()) {
        return {};
    }
    return "ser2net is not installed (Debian package ser2net; tools/deps.sh installs it)";
}

Ser2netProcess::Ser2netProcess(const std::string& device, const std::filesystem::path& dir)
    : dir_(dir), config_(dir / "ser2net.yaml") {
    // Another test may take a port between picking and binding: pick again.
    for (int attempt = 0;; ++attempt) {
        raw_port_ = free_tcp_port();
        rfc2217_port_ = free_tcp_port();
        telnet_port_ = free_tcp_port();
        std::ofstream config(config_);
        const auto bridge = [&](const char* name, const std::string& accepter) {
            config << "connection: &" << name << "\n"
                   << "  accepter: " << accepter << "\n"
                   << "  connector: serialdev," << device
                   << ",19200n81,local\n"
                   // One command's connection may still be closing when the
                   // next one connects, as in the README's setup.
                   << "  options:\n"
                   << "    kickolduser: true\n";
        };
        bridge("raw", "tcp,127.0.0.1," + std::to_string(raw_port_));
        bridge("rfc2217", "telnet(rfc2217),tcp,127.0.0.1," + std::to_string(rfc2217_port_));
        bridge("telnet", "telnet,tcp,127.0.0.1," + std::to_string(telnet_port_));
        // Flushes the file before ser2net reads it.
        config.close();
        try {
            start();
            return;
        } catch (const Ser2netError&) {
            // Attempts 0 and 1 go round again with new ports and a rewritten file; attempt 2
            // passes its error on.
            if (attempt == 2) {
                throw;
            }
        }
    }
}

Ser2netProcess::~Ser2netProcess() {
    stop();
}

void Ser2netProcess::start() {
    const auto program = find_ser2net();
    if (!program) {
        throw Ser2netError(ser2net_missing_reason());
    }
    const auto log = dir_ / "ser2net.err";
    // -n keeps ser2net in the foreground, so child_ is the server itself and running() and stop()
    // act on it.
    child_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{*program, "-n", "-u", "-c", config_.string(), "-P",
                                 (dir_ / "ser2net.pid").string()},
        ChildOptions{.err = Output::append_to(log)});
    const auto deadline = Clock::now() + kListenTimeout;
    while (
        !(listening_on(raw_port_) && listening_on(rfc2217_port_) && listening_on(telnet_port_))) {
        // A server that has ended cannot start listening any more, so it is reported at once, not
        // after 10 seconds.
        if (!child_->running() || Clock::now() >= deadline) {
            // Ended before the log is read, so that its last messages are in the error text.
            stop();
            throw Ser2netError("ser2net did not listen on its ports: " + read_text(log));
        }
        std::this_thread::sleep_for(kPollStep);
    }
}

void Ser2netProcess::stop() {
    child_.reset();
}

bool Ser2netProcess::running() {
    return child_ != nullptr && child_->running();
}

void Ser2netProcess::kill_now() {
    stop();
}

void Ser2netProcess::restart() {
    // The old process has to give up the ports before the new one can bind them.
    stop();
    start();
}

std::string Ser2netProcess::raw_name() const {
    return "socket://127.0.0.1:" + std::to_string(raw_port_);
}

std::string Ser2netProcess::rfc2217_name() const {
    return "rfc2217://127.0.0.1:" + std::to_string(rfc2217_port_);
}

std::string Ser2netProcess::telnet_name() const {
    return "rfc2217://127.0.0.1:" + std::to_string(telnet_port_);
}

}  // namespace openframe::test_support
