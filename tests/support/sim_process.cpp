/*
 * Runs the board simulator as a child process and lets tests watch it. Construction makes a
 * temporary directory, starts the program with its frame log there and waits for the first line on
 * standard output, which names the device. Questions about frames are answered by reading the log
 * file afresh each time, while standard error is gathered piece by piece in stderr_text_. The
 * process is ended before the directory is removed.
 */
#include "tests/support/sim_process.h"

#include <fcntl.h>
#include <poll.h>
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
    // Only the first space splits: "120 02 41" gives ms 120 and frame "02 41".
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
    // Clamped at 0, because poll takes a negative timeout as no limit.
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
    try {
        // A pipe, not a file, for standard error: a file would come under the
        // size limit as well.
        child_ = std::make_unique<ChildProcess>(
            args, ChildOptions{.out = Output::pipe(),
                               .err = setup.capture_stderr ? Output::pipe() : Output::inherit(),
                               .file_size_limit = setup.file_size_limit});
        // Lets stderr_text() return with what is there instead of waiting for the simulator to
        // write more.
        if (child_->stderr_fd() >= 0) {
            fcntl(child_->stderr_fd(), F_SETFL, O_NONBLOCK);
        }
        read_device_line(child_->stdout_fd(), startup_timeout);
    } catch (const std::exception& e) {
        // A constructor that throws gets no destructor call, so the same clean-up happens here,
        // the child first, as it writes into the directory.
        child_.reset();
        std::filesystem::remove_all(temp_dir_);
        // Keeps a SimProcessError as it is and turns others, such as ChildError, into one, so
        // callers catch a single type.
        if (dynamic_cast<const SimProcessError*>(&e) != nullptr) {
            throw;
        }
        throw SimProcessError(e.what());
    }
    // The simulator writes nothing more to stdout.
    child_->close_stdout();
}

SimProcess::~SimProcess() {
    child_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(temp_dir_, ignored);
}

void SimProcess::read_device_line(int fd, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    std::string line;
    for (;;) {
        pollfd pfd{fd, POLLIN, 0};
        // One deadline covers the whole line, so bytes that trickle in cannot stretch the wait,
        // and polling before each read keeps read from waiting past it.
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
    // Text after the last newline may still be in the middle of being written and is left for a
    // later call: with "5 AB" finished and "7 C" not, one line comes back. A missing file reads as
    // empty.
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
    // from is an index into log_lines(), so a size taken earlier restricts the search to newer
    // lines; the clamp turns an index past the end into an empty range.
    return std::any_of(lines.begin() + static_cast<long>(std::min(from, lines.size())), lines.end(),
                       [&](const LogLine& line) { return line.frame == frame; });
}

std::size_t SimProcess::count_logged(const std::string& frame, std::size_t from) const {
    const auto lines = log_lines();
    return static_cast<std::size_t>(
        std::count_if(lines.begin() + static_cast<long>(std::min(from, lines.size())), lines.end(),
                      [&](const LogLine& line) { return line.frame == frame; }));
}

std::optional<LogLine> SimProcess::wait_for_log(const std::function<bool(const LogLine&)>& match,
                                                std::chrono::milliseconds timeout) const {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        // Starts at the first line each round, so a frame logged before the call matches too, and
        // match may see the same line many times. The log is read before the clock, so a zero
        // timeout still looks once.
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
        const int fd = child_->stderr_fd();
        const ssize_t n = fd >= 0 ? read(fd, buffer, sizeof buffer) : 0;
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // No pipe, end of file and nothing to read right now all end here; the result is
        // everything since the start, not only the new bytes.
        if (n <= 0) {
            return stderr_text_;
        }
        stderr_text_.append(buffer, static_cast<std::size_t>(n));
    }
}

bool SimProcess::running() {
    return child_->running();
}

std::optional<ExitStatus> SimProcess::wait_for_exit(std::chrono::milliseconds timeout) {
    return child_->wait_for_exit(timeout);
}

// The temporary directory stays until destruction, so the log can still be read after this.
ExitStatus SimProcess::stop(int sig, std::chrono::milliseconds grace) {
    return child_->stop(sig, grace);
}

}  // namespace openframe::test_support
