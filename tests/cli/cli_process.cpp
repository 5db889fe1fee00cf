#include "tests/cli/cli_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <stdexcept>

namespace openframe::cli_test {

namespace {

void close_fd(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

}  // namespace

CliProcess::CliProcess(const std::vector<std::string>& args, const Runner& runner) {
    // Built before fork: the child may only make async-signal-safe calls.
    std::vector<std::string> words = runner.prefix;
    words.push_back(runner.program.empty() ? std::string(OPENFRAME_CLI_PATH) : runner.program);
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    std::array<int, 2> out{};
    std::array<int, 2> err{};
    if (::pipe2(out.data(), O_CLOEXEC) != 0 || ::pipe2(err.data(), O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot make pipes");
    }
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    out_fd_ = out[0];
    err_fd_ = err[0];
    if (pid_ < 0) {
        close_fd(out_fd_);
        close_fd(err_fd_);
        throw std::runtime_error("cannot fork");
    }
}

CliProcess::~CliProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    close_fd(out_fd_);
    close_fd(err_fd_);
}

bool CliProcess::pump(std::chrono::milliseconds wait) {
    std::array<pollfd, 2> fds{{{.fd = out_fd_, .events = POLLIN, .revents = 0},
                               {.fd = err_fd_, .events = POLLIN, .revents = 0}}};
    if (out_fd_ < 0 && err_fd_ < 0) {
        return false;
    }
    if (::poll(fds.data(), fds.size(), static_cast<int>(wait.count())) <= 0) {
        return true;
    }
    std::array<int*, 2> owners{&out_fd_, &err_fd_};
    std::array<std::string*, 2> sinks{&result_.out, &result_.err};
    for (std::size_t i = 0; i < fds.size(); ++i) {
        if (fds[i].revents == 0) {
            continue;
        }
        std::array<char, 4096> chunk{};
        const ssize_t n = ::read(*owners[i], chunk.data(), chunk.size());
        if (n > 0) {
            sinks[i]->append(chunk.data(), static_cast<std::size_t>(n));
        } else {
            close_fd(*owners[i]);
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
    ::kill(pid_, sig);
}

CliResult CliProcess::finish(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool killed = false;
    while (pump(std::chrono::milliseconds(50))) {
        if (!killed && std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid_, SIGKILL);
            killed = true;
        }
    }
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    if (WIFEXITED(status)) {
        result_.code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result_.signal = WTERMSIG(status);
    }
    return result_;
}

CliResult run_cli(const std::vector<std::string>& args, std::chrono::milliseconds timeout) {
    CliProcess process(args);
    return process.finish(timeout);
}

}  // namespace openframe::cli_test
