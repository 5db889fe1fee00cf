/*
 * Starts a child program with its output sent to files or pipes, and makes sure it is ended and
 * reaped. The constructor prepares arguments and streams, forks and execs; after that every
 * question about the child goes through reap_once, which collects the exit status one time and
 * remembers it. Stopping goes from a signal through a grace period to SIGKILL, and the destructor
 * kills whatever still runs. The free functions build on this to run a tool to its end, or help
 * tests find programs and TCP ports.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace openframe::test_support {

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kPollStep{10};

std::string system_error(const char* what, int error) {
    return std::string(what) + ": " + std::strerror(error);
}

void close_fd(int& fd) {
    // Setting the descriptor to -1 makes a second call harmless, so close_stdout may come before
    // the destructor.
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// The child's end of one stream: a file opened or a pipe made before fork,
// so that the child itself only calls dup2.
struct Stream {
    // A child_end of -1 leaves the child's stream as inherited. Only a pipe has a parent_end.
    int child_end = -1;
    int parent_end = -1;
};

Stream open_stream(const Output& output) {
    Stream s;
    if (output.to == Output::To::File) {
        // O_APPEND lets several runs add to one file. O_CLOEXEC closes this descriptor at exec,
        // while the copy made by dup2 stays open.
        s.child_end = ::open(output.file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (s.child_end < 0) {
            throw ChildError(system_error(output.file.c_str(), errno));
        }
    } else if (output.to == Output::To::Pipe) {
        std::array<int, 2> ends{};
        if (::pipe2(ends.data(), O_CLOEXEC) != 0) {
            throw ChildError(system_error("pipe", errno));
        }
        s.parent_end = ends[0];
        s.child_end = ends[1];
    }
    return s;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& args, const ChildOptions& options) {
    if (args.empty()) {
        throw ChildError("no program to start");
    }
    // Everything the child needs is built before fork: in between fork and
    // exec it may only make async-signal-safe calls.
    std::vector<std::string> words = args;
    // execv does not search PATH, so a bare name is resolved here, where a missing program can
    // still be reported as an exception.
    if (words[0].find('/') == std::string::npos) {
        const auto found = find_tool(words[0]);
        if (!found) {
            throw ChildError(words[0] + " is not installed");
        }
        words[0] = *found;
    }
    std::vector<char*> argv;
    for (std::string& word : words) {
        // argv points into the strings of words, so words must neither change nor go away before
        // the exec.
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    Stream out = open_stream(options.out);
    Stream err;
    // The destructor does not run for an object whose constructor throws, so the first stream has
    // to be closed by hand.
    try {
        err = open_stream(options.err);
    } catch (...) {
        close_fd(out.child_end);
        close_fd(out.parent_end);
        throw;
    }
    rlimit file_size{};
    ::getrlimit(RLIMIT_FSIZE, &file_size);
    if (options.file_size_limit) {
        // Only the soft limit is lowered; the hard limit stays as getrlimit found it.
        file_size.rlim_cur = static_cast<rlim_t>(*options.file_size_limit);
    }
    const bool limit = options.file_size_limit.has_value();
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Had the parent died before prctl took effect, its death signal would never come. A
        // changed parent id reveals that, and the child leaves by itself.
        if (::getppid() != parent) {
            ::_exit(127);
        }
        if ((out.child_end >= 0 && ::dup2(out.child_end, STDOUT_FILENO) < 0) ||
            (err.child_end >= 0 && ::dup2(err.child_end, STDERR_FILENO) < 0)) {
            ::_exit(127);
        }
        // SIGXFSZ would kill the child at the limit. Ignored, which lasts across exec, it lets the
        // write fail with EFBIG, so the program can report the error.
        if (limit) {
            ::signal(SIGXFSZ, SIG_IGN);
            ::setrlimit(RLIMIT_FSIZE, &file_size);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    // Saved at once, since the close calls below may change errno.
    const int fork_error = errno;
    // The parent must give up its copy of the write end, or reading the pipe would never reach end
    // of file.
    close_fd(out.child_end);
    close_fd(err.child_end);
    out_fd_ = out.parent_end;
    err_fd_ = err.parent_end;
    if (pid_ < 0) {
        close_fd(out_fd_);
        close_fd(err_fd_);
        throw ChildError(system_error("fork", fork_error));
    }
}

ChildProcess::~ChildProcess() {
    kill_now();
    close_fd(out_fd_);
    close_fd(err_fd_);
}

void ChildProcess::close_stdout() {
    close_fd(out_fd_);
}

void ChildProcess::close_stderr() {
    close_fd(err_fd_);
}

// Returns true when there is nothing left to wait for. waitpid hands out a status only once, so it
// is kept in exit_ and later calls answer from there.
bool ChildProcess::reap_once(bool block) {
    if (exit_) {
        return true;
    }
    if (pid_ <= 0) {
        return true;
    }
    int status = 0;
    pid_t got = 0;
    do {
        got = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
    } while (got < 0 && errno == EINTR);
    // Without blocking, waitpid returns 0 while the child is still running.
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

bool ChildProcess::running() {
    return !reap_once(false);
}

void ChildProcess::send_signal(int sig) {
    // An ended child keeps its process id until it is reaped. Checking here means that no signal
    // goes to an id already reaped, which another process might have taken over.
    if (running()) {
        ::kill(pid_, sig);
    }
}

std::optional<ExitStatus> ChildProcess::wait_for_exit(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (running()) {
        // The child is looked at before the clock, so even a timeout of 0 finds one that has
        // already ended.
        if (Clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(kPollStep);
    }
    return exit_;
}

ExitStatus ChildProcess::reap() {
    reap_once(true);
    return exit_.value_or(ExitStatus{});
}

ExitStatus ChildProcess::stop(int sig, std::chrono::milliseconds grace) {
    send_signal(sig);
    if (!wait_for_exit(grace)) {
        // A child that outlasts the grace period is killed, and its status then shows SIGKILL
        // instead of an exit code.
        return kill_now();
    }
    return exit_.value_or(ExitStatus{});
}

ExitStatus ChildProcess::kill_now() {
    if (running()) {
        ::kill(pid_, SIGKILL);
    }
    return reap();
}

std::optional<std::string> find_tool(const std::string& name) {
    const char* path = std::getenv("PATH");
    // The system directories are added at the end, so tools in sbin are found even if the user's
    // PATH lacks them, while PATH itself goes first.
    std::istringstream dirs(std::string(path != nullptr ? path : "") + ":/usr/sbin:/usr/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        // A shell takes an empty PATH entry as the current directory; here it is skipped.
        if (dir.empty()) {
            continue;
        }
        const std::string candidate = dir + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return std::nullopt;
}

void run_tool(const std::vector<std::string>& args, const std::filesystem::path& dir,
              std::chrono::milliseconds timeout) {
    const auto err = dir / "tool.err";
    // Output is appended, so runs that share a directory collect in the same two files, and a
    // failure quotes all of tool.err, earlier runs included.
    ChildProcess child(args,
                       {.out = Output::append_to(dir / "tool.out"), .err = Output::append_to(err)});
    const auto status = child.wait_for_exit(timeout);
    if (!status) {
        child.kill_now();
        throw ChildError(args.front() + " did not end within " + std::to_string(timeout.count()) +
                         " ms");
    }
    if (!status->clean()) {
        throw ChildError(args.front() + " failed: " + read_text(err));
    }
}

std::string read_text(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool listening_on(std::uint16_t port) {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    // The first line holds the column headings.
    std::getline(table, line);
    char wanted[16];
    std::snprintf(wanted, sizeof wanted, "0100007F:%04X", port);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        // State 0A is LISTEN, so a mere connection from that port does not count.
        if (local == wanted && state == "0A") {
            return true;
        }
    }
    return false;
}

std::uint16_t free_tcp_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        throw ChildError(system_error("socket", errno));
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The port was left at 0, which makes the kernel pick a free one; getsockname then tells
    // which.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        const int error = errno;
        ::close(fd);
        throw ChildError(system_error("bind", error));
    }
    ::close(fd);
    // The socket is closed by now, so the program under test can bind the port itself. The number
    // is stored in network byte order and is converted for the caller.
    return ntohs(address.sin_port);
}

}  // namespace openframe::test_support
