// Hours of polling with the trend view open, on a clock that runs as fast as
// the machine can draw: each monitoring loop goes into the history through
// the feed, the open view refreshes and paints as the panel's does, and the
// process's resident memory and the heap in use are printed every simulated
// half hour. A footprint that keeps climbing after the history is full is a
// leak; one that levels off is the bound the README gives.
//
// Usage: openframe-trend-soak [hours] [1min|10min|1h|all]
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include <QApplication>

#include <malloc.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "engine/reading.h"
#include "trend/feed.h"
#include "trend/history.h"
#include "ui/trend_window.h"

using namespace openframe;

namespace {

constexpr std::chrono::milliseconds kLoop{350};
const trend::Time kStart{std::chrono::sys_days{std::chrono::year{2024} / 3 / 1}};

long kib_of(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0) {
            return std::strtol(line.c_str() + key.size(), nullptr, 10);
        }
    }
    return -1;
}

long heap_kib() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<long>((m.uordblks + m.hblkhd) / 1024);
}

// A monitoring loop with values that wander, and now and then one the board
// did not answer, so the view draws broken lines too.
engine::Reading loop_reading(long long i) {
    engine::Reading r;
    r.pass = engine::Reading::Pass::Loop;
    r.mark(engine::Field::Potentiometer);
    if (i % 97 != 0) {
        r.mark(engine::Field::Measurements);
    }
    const double x = static_cast<double>(i) / 50.0;
    r.potentiometer = static_cast<std::int32_t>(50 + 40 * std::sin(x));
    r.measurements = {.phase = static_cast<std::int32_t>(500 + 300 * std::sin(x + 1)),
                      .current = static_cast<std::int32_t>(300 + 200 * std::sin(x + 2)),
                      .tracking = static_cast<std::int32_t>(30 + 25 * std::sin(x + 3)),
                      .form = engine::MeasureForm::Long,
                      .ac_current = static_cast<std::int32_t>(600 + 300 * std::sin(x + 4))};
    return r;
}

ui::TrendWindow::Span span_named(const std::string& name) {
    if (name == "10min") {
        return ui::TrendWindow::Span::TenMinutes;
    }
    if (name == "1h") {
        return ui::TrendWindow::Span::Hour;
    }
    if (name == "all") {
        return ui::TrendWindow::Span::All;
    }
    return ui::TrendWindow::Span::Minute;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const double hours = argc > 1 ? std::atof(argv[1]) : 8.0;
    const std::string span = argc > 2 ? argv[2] : "1min";
    const auto loops = static_cast<long long>(hours * 3600'000.0 / kLoop.count());
    const long long report_every = std::chrono::minutes{30} / kLoop;

    trend::History history;
    long long i = 0;
    trend::TrendFeed feed(history, [&i] { return kStart + i * kLoop; });
    ui::TrendWindow window(history);
    window.set_span(span_named(span));
    window.show();
    QApplication::processEvents();

    std::printf("%8s %10s %10s %10s %12s\n", "hours", "rss_kib", "hwm_kib", "heap_kib",
                "history_kib");
    const auto report = [&] {
        std::printf("%8.2f %10ld %10ld %10ld %12zu\n",
                    static_cast<double>(i) * kLoop.count() / 3600'000.0, kib_of("VmRSS"),
                    kib_of("VmHWM"), heap_kib(), history.memory_bytes() / 1024);
        std::fflush(stdout);
    };
    report();
    for (; i < loops; ++i) {
        feed.on_reading(loop_reading(i));
        // A written setting every minute, a Start and a Stop every hour.
        if (i % 171 == 0) {
            feed.on_event({.kind = engine::Event::Kind::SettingWritten,
                           .setting = engine::Setting::Freq,
                           .value = static_cast<std::int32_t>(i % 256)});
        }
        if (i % 10'285 == 0) {
            feed.on_event(
                {.kind = engine::Event::Kind::ActionSent, .action = engine::Action::Start});
        }
        if (i % 10'285 == 5'000) {
            feed.on_event(
                {.kind = engine::Event::Kind::ActionSent, .action = engine::Action::Stop});
        }
        window.refresh();
        window.chart().viewport()->repaint();
        QApplication::processEvents();
        if ((i + 1) % report_every == 0) {
            ++i;
            report();
            --i;
        }
    }
    return 0;
}
