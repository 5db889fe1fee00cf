#include "tests/support/sim_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

namespace openframe::test_support {

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kPollStep{10};

std::filesystem::path make_temp_dir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "boardsim-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw SimProcessError(std::string("cannot create a temp directory: ") +
                              std::strerror(errno));
    }
    return pattern;
}

std::optional<LogLine> parse_log_line(const std::string& line) {
    const auto space = line.find(' ');
    if (space == std::string::npos || space == 0) {
        return std::nullopt;
    }
    LogLine parsed;
    try {
        parsed.ms = std::stoll(line.substr(0, space));
    } catch (const std::exception&) {
        return std::nullopt;
    }
    parsed.frame = line.substr(space + 1);
    return parsed;
}

int remaining_ms(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::max<long long>(0, left.count()));
}

}  // namespace

std::string default_boardsim_program() {
#ifdef OPENFRAME_BOARDSIM_PATH
    return OPENFRAME_BOARDSIM_PATH;
#else
    return "openframe-boardsim";
#endif
}

SimProcess::SimProcess(std::vector<std::string> extra_args, std::string program,
                       std::chrono::milliseconds startup_timeout)
    : SimProcess(std::move(extra_args), ChildSetup{}, std::move(program), startup_timeout) {}

SimProcess::SimProcess(std::vector<std::string> extra_args, ChildSetup setup, std::string program,
                       std::chrono::milliseconds startup_timeout)
    : program_(std::move(program)),
      temp_dir_(make_temp_dir()),
      log_path_(temp_dir_ / "frames.log") {
    std::vector<std::string> args{program_};
    args.insert(args.end(), extra_args.begin(), extra_args.end());
    args.push_back("--log");
    args.push_back(log_path_.string());
    // Built before fork: the child may only make async-signal-safe calls.
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);

    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        std::filesystem::remove_all(temp_dir_);
        throw SimProcessError(std::string("cannot create a pipe: ") + std::strerror(errno));
    }
    // A pipe, not a file: a file would come under the size limit as well.
    int err[2] = {-1, -1};
    if (setup.capture_stderr && pipe2(err, O_CLOEXEC) != 0) {
        const int error = errno;
        close(out[0]);
        close(out[1]);
        std::filesystem::remove_all(temp_dir_);
        throw SimProcessError(std::string("cannot create a pipe: ") + std::strerror(error));
    }
    rlimit file_size{};
    getrlimit(RLIMIT_FSIZE, &file_size);
    if (setup.file_size_limit) {
        file_size.rlim_cur = static_cast<rlim_t>(*setup.file_size_limit);
    }
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        // A test binary that crashes must not leave the simulator running.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) {
            _exit(127);
        }
        dup2(out[1], STDOUT_FILENO);
        if (err[1] >= 0) {
            dup2(err[1], STDERR_FILENO);
        }
        if (setup.file_size_limit) {
            signal(SIGXFSZ, SIG_IGN);
            setrlimit(RLIMIT_FSIZE, &file_size);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    const int fork_error = errno;
    close(out[1]);
    if (err[1] >= 0) {
        close(err[1]);
        fcntl(err[0], F_SETFL, O_NONBLOCK);
        stderr_fd_ = err[0];
    }
    if (pid_ < 0) {
        close(out[0]);
        if (stderr_fd_ >= 0) {
            close(stderr_fd_);
        }
        std::filesystem::remove_all(temp_dir_);
        throw SimProcessError(std::string("cannot fork: ") + std::strerror(fork_error));
    }
    try {
        read_device_line(out[0], startup_timeout);
    } catch (...) {
        close(out[0]);
        kill_and_reap();
        if (stderr_fd_ >= 0) {
            close(stderr_fd_);
        }
        std::filesystem::remove_all(temp_dir_);
        throw;
    }
    // The simulator writes nothing more to stdout.
    close(out[0]);
}

SimProcess::~SimProcess() {
    kill_and_reap();
    if (stderr_fd_ >= 0) {
        close(stderr_fd_);
    }
    std::error_code ignored;
    std::filesystem::remove_all(temp_dir_, ignored);
}

void SimProcess::read_device_line(int fd, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    std::string line;
    for (;;) {
        pollfd pfd{fd, POLLIN, 0};
        const int ready = poll(&pfd, 1, remaining_ms(deadline));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            throw SimProcessError("no device path from " + program_ + " within " +
                                  std::to_string(timeout.count()) + " ms");
        }
        char c = '\0';
        const ssize_t n = read(fd, &c, 1);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            throw SimProcessError(program_ + " ended before naming its device (bad arguments?)");
        }
        if (c == '\n') {
            break;
        }
        line += c;
    }
    if (line.empty()) {
        throw SimProcessError("the simulator printed an empty device path");
    }
    device_ = line;
}

std::vector<LogLine> SimProcess::log_lines() const {
    std::vector<LogLine> lines;
    std::ifstream in(log_path_, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t begin = 0;
    for (auto end = text.find('\n'); end != std::string::npos; end = text.find('\n', begin)) {
        if (auto parsed = parse_log_line(text.substr(begin, end - begin))) {
            lines.push_back(std::move(*parsed));
        }
        begin = end + 1;
    }
    return lines;
}

bool SimProcess::has_logged(const std::string& frame, std::size_t from) const {
    const auto lines = log_lines();
    return std::any_of(lines.begin() + static_cast<long>(std::min(from, lines.size())), lines.end(),
                       [&](const LogLine& line) { return line.frame == frame; });
}

std::optional<LogLine> SimProcess::wait_for_log(const std::function<bool(const LogLine&)>& match,
                                                std::chrono::milliseconds timeout) const {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        for (const auto& line : log_lines()) {
            if (match(line)) {
                return line;
            }
        }
        if (Clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(kPollStep);
    }
}

std::string SimProcess::stderr_text() {
    char buffer[4096];
    for (;;) {
        const ssize_t n = stderr_fd_ >= 0 ? read(stderr_fd_, buffer, sizeof buffer) : 0;
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return stderr_text_;
        }
        stderr_text_.append(buffer, static_cast<std::size_t>(n));
    }
}

bool SimProcess::reap(bool block) {
    if (exit_) {
        return true;
    }
    int status = 0;
    pid_t got = 0;
    do {
        got = waitpid(pid_, &status, block ? 0 : WNOHANG);
    } while (got < 0 && errno == EINTR);
    if (got != pid_) {
        return false;
    }
    ExitStatus e;
    if (WIFEXITED(status)) {
        e.code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        e.signal = WTERMSIG(status);
    }
    exit_ = e;
    return true;
}

bool SimProcess::running() {
    return pid_ > 0 && !reap(false);
}

std::optional<ExitStatus> SimProcess::wait_for_exit(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (running()) {
        if (Clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(kPollStep);
    }
    return exit_;
}

ExitStatus SimProcess::stop(int sig, std::chrono::milliseconds grace) {
    if (running()) {
        kill(pid_, sig);
        if (!wait_for_exit(grace)) {
            kill_and_reap();
        }
    }
    return exit_.value_or(ExitStatus{});
}

void SimProcess::kill_and_reap() {
    if (pid_ > 0 && !exit_) {
        kill(pid_, SIGKILL);
        reap(true);
    }
}

}  // namespace openframe::test_support
