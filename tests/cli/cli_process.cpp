/*
 * Starts the program as a child with both output streams on pipes, gathers what it writes and
 * returns that with its exit status. Waiting for output and finishing both draw on pump, which
 * moves what either pipe holds into the shared result_, so text read during a wait is still part
 * of the final result. finish reads until both pipes are closed and reaps the child only then.
 */
#include "tests/cli/cli_process.h"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <csignal>

namespace openframe::cli_test {

using test_support::ChildOptions;
using test_support::ChildProcess;
using test_support::Output;

CliProcess::CliProcess(const std::vector<std::string>& args, const Runner& runner) {
    std::vector<std::string> words = runner.prefix;
    words.push_back(runner.program.empty() ? std::string(OPENFRAME_CLI_PATH) : runner.program);
    words.insert(words.end(), args.begin(), args.end());
    child_ = std::make_unique<ChildProcess>(
        words, ChildOptions{.out = Output::pipe(), .err = Output::pipe()});
}

CliProcess::~CliProcess() = default;

bool CliProcess::pump(std::chrono::milliseconds wait) {
    const int out_fd = child_->stdout_fd();
    const int err_fd = child_->stderr_fd();
    if (out_fd < 0 && err_fd < 0) {
        return false;
    }
    // poll passes over an entry with a negative descriptor and leaves its revents at 0, so one
    // closed stream does not keep the other from being read.
    std::array<pollfd, 2> fds{{{.fd = out_fd, .events = POLLIN, .revents = 0},
                               {.fd = err_fd, .events = POLLIN, .revents = 0}}};
    // A time-out or an interrupted wait counts as still open; the callers check their own
    // deadlines.
    if (::poll(fds.data(), fds.size(), static_cast<int>(wait.count())) <= 0) {
        return true;
    }
    std::array<std::string*, 2> sinks{&result_.out, &result_.err};
    for (std::size_t i = 0; i < fds.size(); ++i) {
        // A hang-up sets revents too, without being asked for; read then gives any remaining bytes
        // first and 0 at the end, which closes the stream.
        if (fds[i].revents == 0) {
            continue;
        }
        std::array<char, 4096> chunk{};
        const ssize_t n = ::read(fds[i].fd, chunk.data(), chunk.size());
        if (n > 0) {
            sinks[i]->append(chunk.data(), static_cast<std::size_t>(n));
        } else if (i == 0) {
            child_->close_stdout();
        } else {
            child_->close_stderr();
        }
    }
    return true;
}

bool CliProcess::wait_for_output(const std::function<bool(const std::string&)>& ready,
                                 std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!ready(result_.out)) {
        if (std::chrono::steady_clock::now() >= deadline || !pump(std::chrono::milliseconds(50))) {
            return ready(result_.out);
        }
    }
    return true;
}

void CliProcess::send_signal(int sig) {
    child_->send_signal(sig);
}

CliResult CliProcess::finish(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool killed = false;
    while (pump(std::chrono::milliseconds(50))) {
        // After the kill the loop goes on until the pipes close, so output written before it is
        // kept; the flag lets the signal go out once.
        if (!killed && std::chrono::steady_clock::now() >= deadline) {
            child_->send_signal(SIGKILL);
            killed = true;
        }
    }
    const test_support::ExitStatus status = child_->reap();
    result_.code = status.code;
    result_.signal = status.signal;
    return result_;
}

CliResult run_cli(const std::vector<std::string>& args, std::chrono::milliseconds timeout) {
    CliProcess process(args);
    return process.finish(timeout);
}

}  // namespace openframe::cli_test
