#include "tests/support/ser2net_process.h"

#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace openframe::test_support {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kListenTimeout = std::chrono::seconds(10);
constexpr auto kPollStep = std::chrono::milliseconds(10);

// Whether something listens on 127.0.0.1:port, read from the kernel's table
// rather than by connecting, which would start a session on ser2net.
bool listening(std::uint16_t port) {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);
    char wanted[16];
    std::snprintf(wanted, sizeof wanted, "0100007F:%04X", port);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        if (local == wanted && state == "0A") {
            return true;
        }
    }
    return false;
}

}  // namespace

std::optional<std::string> find_ser2net() {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path != nullptr ? path : "/usr/bin:/usr/sbin:/bin:/sbin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const std::string candidate = dir + "/ser2net";
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    for (const char* fallback : {"/usr/sbin/ser2net", "/usr/bin/ser2net"}) {
        if (access(fallback, X_OK) == 0) {
            return fallback;
        }
    }
    return std::nullopt;
}

bool running_in_ci() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && *ci != '\0' && std::strcmp(ci, "false") != 0;
}

std::string ser2net_missing_reason() {
    if (find_ser2net()) {
        return {};
    }
    return "ser2net is not installed (Debian package ser2net; tools/deps.sh installs it)";
}

std::uint16_t free_tcp_port() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        throw Ser2netError(std::string("socket: ") + std::strerror(errno));
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        const int error = errno;
        ::close(fd);
        throw Ser2netError(std::string("bind: ") + std::strerror(error));
    }
    ::close(fd);
    return ntohs(address.sin_port);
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
        config.close();
        try {
            start();
            return;
        } catch (const Ser2netError&) {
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
    const std::string log = (dir_ / "ser2net.err").string();
    std::vector<std::string> args{
        *program, "-n", "-u", "-c", config_.string(), "-P", (dir_ / "ser2net.pid").string()};
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        // A test binary that crashes must not leave ser2net running.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) {
            _exit(127);
        }
        if (std::freopen(log.c_str(), "a", stderr) == nullptr) {
            _exit(127);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (pid_ < 0) {
        throw Ser2netError(std::string("cannot fork: ") + std::strerror(errno));
    }
    const auto deadline = Clock::now() + kListenTimeout;
    while (!(listening(raw_port_) && listening(rfc2217_port_) && listening(telnet_port_))) {
        if (!running() || Clock::now() >= deadline) {
            stop();
            std::ifstream messages(log);
            std::stringstream text;
            text << messages.rdbuf();
            throw Ser2netError("ser2net did not listen on its ports: " + text.str());
        }
        std::this_thread::sleep_for(kPollStep);
    }
}

void Ser2netProcess::stop() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }
}

bool Ser2netProcess::running() {
    if (pid_ <= 0) {
        return false;
    }
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
    }
    return true;
}

void Ser2netProcess::kill_now() {
    stop();
}

void Ser2netProcess::restart() {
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
