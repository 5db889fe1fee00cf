// openframe-net-latency: the round trip of one query frame and its reply
// through the panel's own link, for each port named: a local pty, socket://
// and rfc2217:// names through ser2net. No tick in between: the reply is
// taken as soon as it is complete, so the figure is the line's alone. Also
// how long each port took to open; the ports are opened one right after the
// other, so ser2net may still hold the device for the one before.
// Usage: openframe-net-latency [--frames N] PORT...
#include <QCoreApplication>
#include <QEventLoop>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "engine/protocol.h"
#include "link/board_link.h"

namespace {

using Clock = std::chrono::steady_clock;
using Micros = std::chrono::duration<double, std::micro>;
constexpr auto kReplyTimeout = std::chrono::seconds(1);
constexpr auto kIdle = std::chrono::microseconds(50);
constexpr int kWarmUp = 10;

// Milliseconds from asking for the port to holding it open.
double open(openframe::link::BoardLink& link, const std::string& port) {
    const auto start = Clock::now();
    link.set_port_name(port);
    link.open(openframe::link::Diagnose::Yes);
    if (!link.opening()) {
        return Micros(Clock::now() - start).count() / 1000;
    }
    QEventLoop loop;
    QString failed;
    QObject::connect(&link, &openframe::link::BoardLink::opened, &loop, &QEventLoop::quit);
    QObject::connect(&link, &openframe::link::BoardLink::open_failed, &loop,
                     [&](const QString& reason) {
                         failed = reason;
                         loop.quit();
                     });
    loop.exec();
    if (!failed.isEmpty()) {
        throw openframe::engine::LinkError(failed.toStdString());
    }
    return Micros(Clock::now() - start).count() / 1000;
}

// Microseconds from writing the frame to holding the reply's carriage
// return; a negative value when no reply came.
double round_trip(openframe::link::BoardLink& link, const std::string& frame) {
    const auto start = Clock::now();
    link.write(frame);
    std::string reply;
    std::array<char, openframe::engine::kReadCount> buffer{};
    while (reply.find(openframe::engine::kCr) == std::string::npos) {
        QCoreApplication::processEvents();
        const std::size_t got = link.read(buffer);
        reply.append(buffer.data(), got);
        if (Clock::now() - start > kReplyTimeout) {
            return -1.0;
        }
        if (got == 0) {
            std::this_thread::sleep_for(kIdle);
        }
    }
    return Micros(Clock::now() - start).count();
}

double at(std::vector<double>& sorted, double fraction) {
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(sorted.size() - 1));
    return sorted[index];
}

}  // namespace

int main(int argc, char* argv[]) {
    const QCoreApplication app(argc, argv);
    int frames = 300;
    std::vector<std::string> ports;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--frames" && i + 1 < argc) {
            frames = std::max(1, std::stoi(argv[++i]));
        } else {
            ports.push_back(arg);
        }
    }
    const std::string frame = openframe::engine::query_frame('p');
    std::printf("%-36s %9s %8s %8s %8s %8s %6s\n", "port", "open", "median", "p90", "p99", "max",
                "lost");
    for (const std::string& port : ports) {
        openframe::link::BoardLink link;
        try {
            const double open_ms = open(link, port);
            std::vector<double> times;
            int lost = 0;
            for (int i = 0; i < kWarmUp + frames; ++i) {
                const double us = round_trip(link, frame);
                if (i < kWarmUp) {
                    continue;
                }
                if (us < 0) {
                    ++lost;
                } else {
                    times.push_back(us);
                }
            }
            std::sort(times.begin(), times.end());
            if (times.empty()) {
                std::printf("%-36s no replies\n", port.c_str());
                continue;
            }
            std::printf("%-36s %6.1f ms %6.2f ms %5.2f ms %5.2f ms %5.2f ms %6d\n", port.c_str(),
                        open_ms, at(times, 0.5) / 1000, at(times, 0.9) / 1000,
                        at(times, 0.99) / 1000, times.back() / 1000, lost);
        } catch (const openframe::engine::LinkError& error) {
            std::printf("%-36s failed: %s\n", port.c_str(), error.what());
        }
        link.close();
    }
    return 0;
}
