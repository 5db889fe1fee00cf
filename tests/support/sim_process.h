// Starts the simulated board as a child process for tests: its device path,
// its frame log, and an end that never leaves a process behind.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace openframe::test_support {

// The simulator could not be started; what() says why.
class SimProcessError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// One line of the frame log: "1234 #04p060\r".
struct LogLine {
    long long ms = 0;
    std::string frame;  // escaped as engine::escape writes it
    friend bool operator==(const LogLine&, const LogLine&) = default;
};

// The openframe-boardsim built alongside this library.
std::string default_boardsim_program();

// What the child gets besides its arguments.
struct ChildSetup {
    // Bytes any file the simulator writes may grow to, as on a nearly full
    // disk: writes past it fail with EFBIG instead of raising SIGXFSZ.
    std::optional<std::uint64_t> file_size_limit;
    // Its standard error kept for stderr_text() instead of shown with the
    // test's own.
    bool capture_stderr = false;
};

class SimProcess {
  public:
    // Starts the program with extra_args plus "--log <temp file>" and waits
    // up to startup_timeout for the device path on its first line. Throws
    // SimProcessError (after killing the child) when the line does not come.
    explicit SimProcess(std::vector<std::string> extra_args = {},
                        std::string program = default_boardsim_program(),
                        std::chrono::milliseconds startup_timeout = std::chrono::seconds(10));
    SimProcess(std::vector<std::string> extra_args, ChildSetup setup,
               std::string program = default_boardsim_program(),
               std::chrono::milliseconds startup_timeout = std::chrono::seconds(10));
    // Kills and reaps the process if it still runs; removes the temp directory.
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    const std::string& device() const { return device_; }
    pid_t pid() const { return child_->pid(); }
    // A fresh directory the process's files live in, removed at the end;
    // tests may put their own files (e.g. a --link target) there too.
    const std::filesystem::path& temp_dir() const { return temp_dir_; }
    const std::filesystem::path& log_path() const { return log_path_; }

    // The log as written so far; a line still being written is left out.
    std::vector<LogLine> log_lines() const;
    // Whether the board has received frame (escaped as the log writes it)
    // since the log's line number from.
    bool has_logged(const std::string& frame, std::size_t from = 0) const;
    // How often it has received frame since the log's line number from: the
    // N-th "%04b\r" marks the end of a monitoring loop.
    std::size_t count_logged(const std::string& frame, std::size_t from = 0) const;
    // Polls the log until a line matches or the timeout passes.
    std::optional<LogLine> wait_for_log(const std::function<bool(const LogLine&)>& match,
                                        std::chrono::milliseconds timeout) const;

    // What it wrote to standard error so far, when captured.
    std::string stderr_text();

    bool running();
    // Waits for the process to end by itself; nothing when it is still running.
    std::optional<ExitStatus> wait_for_exit(std::chrono::milliseconds timeout);
    // Sends sig, waits up to grace for the process to end, then kills it.
    ExitStatus stop(int sig = SIGTERM, std::chrono::milliseconds grace = std::chrono::seconds(5));

  private:
    void read_device_line(int fd, std::chrono::milliseconds timeout);

    std::string program_;
    std::filesystem::path temp_dir_;
    std::filesystem::path log_path_;
    std::unique_ptr<ChildProcess> child_;
    std::string device_;
    std::string stderr_text_;
};

}  // namespace openframe::test_support
