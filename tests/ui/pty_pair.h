// A pseudo-terminal pair standing in for a board: the window opens the slave
// by its path, the test speaks on the master.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QTest>

#include <string>

class PtyPair {
  public:
    PtyPair() {
        int slave = -1;
        char name[256] = {};
        if (openpty(&master_, &slave, name, nullptr, nullptr) != 0) {
            qFatal("openpty failed");
        }
        termios raw{};
        tcgetattr(slave, &raw);
        cfmakeraw(&raw);
        tcsetattr(slave, TCSANOW, &raw);
        ::close(slave);  // the window opens its own
        path_ = name;
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
    ~PtyPair() { close_master(); }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    const std::string& path() const { return path_; }
    QString qpath() const { return QString::fromStdString(path_); }

    // The board's side hangs up: the window's next read fails.
    void close_master() {
        if (master_ >= 0) {
            ::close(master_);
            master_ = -1;
        }
    }

    void write(const std::string& bytes) {
        [[maybe_unused]] const auto n = ::write(master_, bytes.data(), bytes.size());
    }

    // Everything that has arrived, while keeping the Qt event loop running.
    std::string drain(int wait_ms = 0) {
        std::string out;
        QElapsedTimer t;
        t.start();
        do {
            char buf[256];
            ssize_t n;
            while ((n = ::read(master_, buf, sizeof buf)) > 0) {
                out.append(buf, static_cast<std::size_t>(n));
            }
            if (t.elapsed() >= wait_ms) {
                break;
            }
            QTest::qWait(5);
        } while (true);
        return out;
    }

  private:
    int master_ = -1;
    std::string path_;
};
