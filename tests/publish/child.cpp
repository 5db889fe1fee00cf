/*
 * Starts a program with its output sent to two files, follows it to its end, and offers small
 * helpers for finding tools and reading files. The constructor forks, and the child half either
 * becomes the program or exits with 127. From then on pid_ says whether there is still a process
 * to reap: running() and kill_now() both set it to -1 once waitpid has collected it, leaving the
 * result in status_ for wait() to decode.
 */
#include "tests/publish/child.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace openframe::publish_test {

namespace {
constexpr auto kToolTimeout = std::chrono::seconds(60);
constexpr auto kPollStep = std::chrono::milliseconds(10);
}  // namespace

Child::Child(const std::vector<std::string>& args, const std::filesystem::path& out,
             const std::filesystem::path& err) {
    // execvp wants writable char pointers, so the strings are copied; argv points into the copy,
    // which must not change afterwards.
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (auto& a : copy) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The death signal covers only a parent that dies after prctl; one that died between fork
        // and prctl shows up as a changed parent id.
        if (getppid() != parent) {
            _exit(127);
        }
        // O_CLOEXEC closes these descriptors at exec, while the dup2 copies on 1 and 2 stay open.
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) {
            _exit(127);
        }
        execvp(argv[0], argv.data());
        // Reached only when exec fails, so a missing program appears as exit code 127, not as an
        // exception from the constructor.
        _exit(127);
    }
    if (pid_ < 0) {
        throw std::runtime_error("cannot fork");
    }
}

Child::~Child() {
    kill_now();
}

bool Child::running() {
    if (pid_ <= 0) {
        return false;
    }
    if (waitpid(pid_, &status_, WNOHANG) == pid_) {
        // Once reaped, the number may be reused by the system, so it must not be signalled again.
        pid_ = -1;
        return false;
    }
    return true;
}

void Child::kill_now() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        while (waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }
}

std::optional<int> Child::wait(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The state is checked before the deadline, so a zero timeout still polls once.
    while (running()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(kPollStep);
    }
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

void run_tool(const std::vector<std::string>& args, const std::filesystem::path& dir) {
    const auto err = dir / "tool.err";
    Child child(args, dir / "tool.out", err);
    const auto code = child.wait(kToolTimeout);
    // An empty optional also differs from 0, so a timeout throws just like a bad exit code or -1
    // for a signal.
    if (code != 0) {
        throw std::runtime_error(args.front() + " failed: " + read_text(err));
    }
}

std::optional<std::string> find_tool(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path != nullptr ? path : "/usr/bin:/usr/sbin:/bin:/sbin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const std::string candidate = dir + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    // Second look for when PATH leaves these out; an empty PATH gives the loop above nothing and
    // lands here directly.
    for (const std::string dir2 : {"/usr/sbin", "/usr/bin"}) {
        if (access((dir2 + "/" + name).c_str(), X_OK) == 0) {
            return dir2 + "/" + name;
        }
    }
    return std::nullopt;
}

// A file that cannot be opened reads as empty text.
std::string read_text(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace openframe::publish_test
