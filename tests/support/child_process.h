// One way for every test to start a program (the simulated board, ser2net,
// mosquitto, openframe-cli, openssl): its output where the test wants it, and
// killed and reaped at the latest when this goes, or when the test binary
// dies, so no test leaves a process behind.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace openframe::test_support {

// The program could not be started; what() says why.
class ChildError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct ExitStatus {
    int code = -1;   // the exit code; -1 when a signal ended the process
    int signal = 0;  // the signal that ended it, 0 when it exited
    bool clean() const { return signal == 0 && code == 0; }
};

// Where one of the child's output streams goes.
struct Output {
    enum class To { Inherit, File, Pipe };
    To to = To::Inherit;
    std::filesystem::path file{};  // appended to, for To::File

    static Output inherit() { return {}; }
    static Output append_to(std::filesystem::path f) { return {To::File, std::move(f)}; }
    // A pipe whose read end the test takes with stdout_fd()/stderr_fd().
    static Output pipe() { return {To::Pipe, {}}; }
};

struct ChildOptions {
    Output out{};
    Output err{};
    // Bytes any file the child writes may grow to, as on a nearly full disk:
    // writes past it fail with EFBIG instead of raising SIGXFSZ.
    std::optional<std::uint64_t> file_size_limit{};
};

class ChildProcess {
  public:
    // args[0] is a path or a name looked up on PATH.
    explicit ChildProcess(const std::vector<std::string>& args, const ChildOptions& options = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    // The read ends of piped output, owned by this object; -1 when not piped
    // or after close_stdout()/close_stderr().
    int stdout_fd() const { return out_fd_; }
    int stderr_fd() const { return err_fd_; }
    void close_stdout();
    void close_stderr();

    bool running();
    void send_signal(int sig);
    // Waits for the process to end by itself; nothing when it still runs.
    std::optional<ExitStatus> wait_for_exit(std::chrono::milliseconds timeout);
    // Blocks until it has ended (after the test closed its pipes, say).
    ExitStatus reap();
    // Sends sig, waits up to grace for the process to end, then kills it.
    ExitStatus stop(int sig = SIGTERM, std::chrono::milliseconds grace = std::chrono::seconds(5));
    // SIGKILL, as a crash or a pulled plug would end it.
    ExitStatus kill_now();

  private:
    bool reap_once(bool block);

    pid_t pid_ = -1;
    std::optional<ExitStatus> exit_;
    int out_fd_ = -1;
    int err_fd_ = -1;
};

// Where a tool is on PATH (or in /usr/sbin, which a user's PATH may lack),
// or nothing.
std::optional<std::string> find_tool(const std::string& name);

// Runs a program to its end with its output in dir; throws ChildError with
// its messages when it fails or takes longer than timeout.
void run_tool(const std::vector<std::string>& args, const std::filesystem::path& dir,
              std::chrono::milliseconds timeout = std::chrono::seconds(60));

std::string read_text(const std::filesystem::path& file);

// Whether something listens on 127.0.0.1:port, read from the kernel's table
// rather than by connecting, which would start a session on ser2net.
bool listening_on(std::uint16_t port);

// A port on 127.0.0.1 that nothing listened on a moment ago.
std::uint16_t free_tcp_port();

}  // namespace openframe::test_support
