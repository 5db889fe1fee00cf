// Runs the built openframe-cli as a child with its output captured; the
// child is killed and reaped at the latest when this object goes.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace openframe::cli_test {

struct CliResult {
    int code = -1;   // -1 when a signal ended it
    int signal = 0;  // SIGKILL when it ran out of time
    std::string out;
    std::string err;
};

inline constexpr std::chrono::seconds kRunTimeout{20};

// How the program is started: as built, or another copy of it, behind a
// command such as setpriv (given by absolute path).
struct Runner {
    std::vector<std::string> prefix{};
    std::string program{};  // empty: the openframe-cli built with the tests
};

class CliProcess {
  public:
    explicit CliProcess(const std::vector<std::string>& args, const Runner& runner = {});
    ~CliProcess();
    CliProcess(const CliProcess&) = delete;
    CliProcess& operator=(const CliProcess&) = delete;

    // Collects output until what stdout holds so far satisfies ready.
    bool wait_for_output(const std::function<bool(const std::string&)>& ready,
                         std::chrono::milliseconds timeout);
    void send_signal(int sig);
    // Collects the rest of the output and the exit status; kills the child
    // when it has not ended within timeout.
    CliResult finish(std::chrono::milliseconds timeout = kRunTimeout);

  private:
    // Waits up to wait for output and appends it; false once both pipes closed.
    bool pump(std::chrono::milliseconds wait);

    std::unique_ptr<test_support::ChildProcess> child_;
    CliResult result_;
};

CliResult run_cli(const std::vector<std::string>& args,
                  std::chrono::milliseconds timeout = kRunTimeout);

}  // namespace openframe::cli_test
