/*
 * Runs a real mosquitto as a child process, along with the mosquitto_sub clients that watch it.
 * The constructor makes the certificates, then the password file, then starts the broker, because
 * the config written by start() names those files. start() settles the ports and the config, and
 * restart() uses both again unchanged. Waiting is done by polling the ports or a client's output
 * file up to a deadline. The directory passed in must already exist and holds the keys, the config
 * and the broker's output.
 */
#include "tests/publish/broker.h"

#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "tests/support/child_process.h"

namespace openframe::publish_test {

namespace {

using test_support::Output;

using Clock = std::chrono::steady_clock;
constexpr auto kListenTimeout = std::chrono::seconds(15);
// Its count() is handed to mosquitto_sub as seconds, so the unit has to stay seconds.
constexpr auto kRetainedTimeout = std::chrono::seconds(10);
constexpr auto kPollStep = std::chrono::milliseconds(20);

// A mosquitto started as root switches to an account of its own unless the config names a user,
// and might then be unable to read the test's files. Naming the current user keeps it as it is.
// The name is copied into the returned string, as getpwuid() reuses its storage.
std::string self_user() {
    const passwd* entry = getpwuid(geteuid());
    return entry != nullptr ? entry->pw_name : "root";
}

}  // namespace

std::string broker_missing_reason() {
    for (const char* tool : {"mosquitto", "mosquitto_sub", "mosquitto_passwd", "openssl"}) {
        if (!test_support::find_tool(tool)) {
            return std::string(tool) +
                   " is not installed (Debian packages mosquitto, mosquitto-clients, openssl; "
                   "tools/deps.sh installs them)";
        }
    }
    return {};
}

Broker::Broker(const std::filesystem::path& dir) : dir_(dir) {
    make_certificates();
    // -c creates the password file anew and -b takes the password from the command line, so
    // nothing is prompted for.
    test_support::run_tool(
        {"mosquitto_passwd", "-b", "-c", (dir_ / "passwd").string(), kUser, kPassword}, dir_);
    start();
}

Broker::~Broker() = default;

void Broker::make_certificates() {
    const auto d = [&](const char* name) { return (dir_ / name).string(); };
    // -nodes leaves the keys unencrypted, so neither openssl nor mosquitto stops to ask for a
    // passphrase.
    const std::vector<std::string> ec{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                      "-nodes"};
    // Both CAs are self-signed and made alike, but only the first signs the server's certificate
    // below. A client given the second one must therefore reject the broker.
    for (const char* ca : {"ca", "other-ca"}) {
        std::vector<std::string> args{"openssl", "req", "-x509"};
        args.insert(args.end(), ec.begin(), ec.end());
        args.insert(args.end(), {"-keyout", d(ca) + ".key", "-out", d(ca) + ".crt", "-days", "2",
                                 "-subj", std::string("/CN=openframe test ") + ca});
        test_support::run_tool(args, dir_);
    }
    std::vector<std::string> request{"openssl", "req"};
    request.insert(request.end(), ec.begin(), ec.end());
    request.insert(request.end(),
                   {"-keyout", d("server.key"), "-out", d("server.csr"), "-subj", "/CN=127.0.0.1"});
    test_support::run_tool(request, dir_);
    // Clients connect to an IP address, which is matched against the certificate's alternative
    // names. The extension is given in a file at signing time because openssl x509 -req does not
    // by default copy extensions from the request.
    std::ofstream(dir_ / "san.ext") << "subjectAltName=IP:127.0.0.1\n";
    test_support::run_tool({"openssl", "x509", "-req", "-in", d("server.csr"), "-CA", d("ca.crt"),
                            "-CAkey", d("ca.key"), "-CAcreateserial", "-out", d("server.crt"),
                            "-days", "2", "-extfile", d("san.ext")},
                           dir_);
}

void Broker::start() {
    // A port found free may be taken by another process before mosquitto binds it, so each attempt
    // picks new ones. Attempts 0, 1 and 2 are made; the third failure throws.
    for (int attempt = 0;; ++attempt) {
        plain_port_ = test_support::free_tcp_port();
        tls_port_ = test_support::free_tcp_port();
        std::ofstream config(dir_ / "mosquitto.conf");
        config << "user " << self_user() << "\n"
               << "persistence false\n"
               << "allow_anonymous false\n"
               << "password_file " << (dir_ / "passwd").string() << "\n"
               << "log_dest stderr\n"
               << "listener " << plain_port_ << " 127.0.0.1\n"
               << "listener " << tls_port_ << " 127.0.0.1\n"
               << "cafile " << ca().string() << "\n"
               << "certfile " << (dir_ / "server.crt").string() << "\n"
               << "keyfile " << (dir_ / "server.key").string() << "\n";
        // Closed before the child starts, so that mosquitto reads the whole config and not what
        // has been flushed so far.
        config.close();
        process_ = run_mosquitto();
        const auto deadline = Clock::now() + kListenTimeout;
        while (
            process_->running() && Clock::now() < deadline &&
            !(test_support::listening_on(plain_port_) && test_support::listening_on(tls_port_))) {
            std::this_thread::sleep_for(kPollStep);
        }
        // The loop above also ends when the child has died or the time is up, so the ports are
        // asked once more to tell success from failure.
        if (test_support::listening_on(plain_port_) && test_support::listening_on(tls_port_)) {
            return;
        }
        process_.reset();
        if (attempt == 2) {
            throw std::runtime_error("mosquitto did not listen: " +
                                     read_text(dir_ / "mosquitto.err"));
        }
    }
}

void Broker::kill_now() {
    if (process_) {
        process_->kill_now();
    }
}

// On the same ports, so the publisher finds it where it was.
void Broker::restart() {
    // Harmless to the retained check only because persistence is off: the new broker starts with
    // no retained messages, so whatever is found after a restart was published again.
    kill_now();
    process_ = run_mosquitto();
    const auto deadline = Clock::now() + kListenTimeout;
    // There is no retry on other ports here, unlike in start(), since the clients already know
    // these.
    while (!(test_support::listening_on(plain_port_) && test_support::listening_on(tls_port_))) {
        if (!process_->running() || Clock::now() >= deadline) {
            throw std::runtime_error("mosquitto did not listen again: " +
                                     read_text(dir_ / "mosquitto.err"));
        }
        std::this_thread::sleep_for(kPollStep);
    }
}

std::unique_ptr<ChildProcess> Broker::run_mosquitto() const {
    return std::make_unique<ChildProcess>(
        std::vector<std::string>{"mosquitto", "-c", (dir_ / "mosquitto.conf").string()},
        test_support::ChildOptions{.out = Output::append_to(dir_ / "mosquitto.out"),
                                   .err = Output::append_to(dir_ / "mosquitto.err")});
}

std::unique_ptr<ChildProcess> Broker::subscribe(const std::string& topic,
                                                const std::filesystem::path& out) const {
    // -d adds the client's own lines ("Client (null) received SUBACK"), so
    // the test knows when the broker will pass it what is published next;
    // stdbuf has them written out as they come, not when a buffer fills.
    auto sub = std::make_unique<ChildProcess>(
        std::vector<std::string>{"stdbuf", "-oL", "mosquitto_sub", "-h", "127.0.0.1", "-p",
                                 std::to_string(plain_port_), "-u", kUser, "-P", kPassword, "-t",
                                 topic, "-v", "-d"},
        test_support::ChildOptions{.out = Output::append_to(out),
                                   .err = Output::append_to(out.string() + ".err")});
    const auto deadline = Clock::now() + kListenTimeout;
    // The output file is appended to, so it must be a fresh one for each subscription: an older
    // confirmation in it would end this wait at once.
    while (read_text(out).find("received SUBACK") == std::string::npos) {
        if (!sub->running() || Clock::now() >= deadline) {
            throw std::runtime_error("mosquitto_sub did not subscribe to " + topic + ": " +
                                     read_text(out.string() + ".err"));
        }
        std::this_thread::sleep_for(kPollStep);
    }
    return sub;
}

std::string Broker::retained(const std::string& topic) const {
    const auto out = dir_ / "retained.out";
    // The output is appended, so an earlier answer would otherwise be returned again. The file is
    // shared by all calls, which therefore must not overlap.
    std::filesystem::remove(out);
    ChildProcess sub(
        {"mosquitto_sub", "-h", "127.0.0.1", "-p", std::to_string(plain_port_), "-u", kUser, "-P",
         kPassword, "-t", topic, "-C", "1", "--retained-only", "-W",
         std::to_string(kRetainedTimeout.count())},
        {.out = Output::append_to(out), .err = Output::append_to(dir_ / "retained.err")});
    // The client leaves after one message, or after 10 s when nothing is retained, which makes an
    // empty answer slow. The extra 5 s let it end by its own limit first.
    sub.wait_for_exit(kRetainedTimeout + std::chrono::seconds(5));
    std::string text = read_text(out);
    // mosquitto_sub ends the payload with a newline; without it callers can compare the text
    // exactly.
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

}  // namespace openframe::publish_test
