// Cost of keeping and drawing a long trend: filling the history from the poll
// cycle's readings, thinning it for a plot, and one window refresh.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

#include "trend/decimate.h"
#include "trend/feed.h"
#include "trend/history.h"

#ifdef OPENFRAME_TREND_WINDOW_BENCH
#include <QApplication>

#include "bench/long_recording.h"
#include "trend/replay.h"
#include "ui/replay_window.h"
#include "ui/trend_window.h"
#endif

using namespace openframe;

namespace {

constexpr std::chrono::milliseconds kLoop{350};
constexpr auto kEightHours = std::chrono::hours{8};
constexpr long long kLoops = kEightHours / kLoop;  // 82,285
const trend::Time kStart{std::chrono::sys_days{std::chrono::year{2024} / 3 / 1}};

engine::Reading loop_reading(long long i) {
    engine::Reading r;
    r.pass = engine::Reading::Pass::Loop;
    r.mark(engine::Field::Potentiometer);
    r.mark(engine::Field::Measurements);
    const double x = static_cast<double>(i) / 50.0;
    r.potentiometer = static_cast<std::int32_t>(50 + 40 * std::sin(x));
    r.measurements = {.phase = static_cast<std::int32_t>(500 + 300 * std::sin(x + 1)),
                      .current = static_cast<std::int32_t>(300 + 200 * std::sin(x + 2)),
                      .tracking = static_cast<std::int32_t>(30 + 25 * std::sin(x + 3)),
                      .form = engine::MeasureForm::Long,
                      .ac_current = static_cast<std::int32_t>(600 + 300 * std::sin(x + 4))};
    return r;
}

// Eight hours of loops through the feed, with a written setting every minute.
void fill(trend::History& history) {
    long long i = 0;
    trend::TrendFeed feed(history, [&i] { return kStart + i * kLoop; });
    for (; i < kLoops; ++i) {
        feed.on_reading(loop_reading(i));
        if (i % 171 == 0) {
            feed.on_event({.kind = engine::Event::Kind::SettingWritten,
                           .setting = engine::Setting::Freq,
                           .value = static_cast<std::int32_t>(i % 256)});
        }
    }
}

void BM_AppendEightHours(benchmark::State& state) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        trend::History history;
        fill(history);
        bytes = history.memory_bytes();
        benchmark::DoNotOptimize(history.size());
    }
    state.counters["loops"] = static_cast<double>(kLoops);
    state.counters["history_bytes"] = static_cast<double>(bytes);
    state.counters["bytes_per_loop"] = static_cast<double>(bytes) / static_cast<double>(kLoops);
    state.counters["per_loop"] = benchmark::Counter(
        static_cast<double>(kLoops),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AppendEightHours)->Unit(benchmark::kMillisecond);

void BM_DecimateEightHours(benchmark::State& state) {
    trend::History history;
    fill(history);
    const auto columns = static_cast<std::size_t>(state.range(0));
    std::size_t points = 0;
    for (auto _ : state) {
        const auto out = trend::decimate(history, engine::Meter::Phase, history.earliest(),
                                         history.latest(), columns);
        points = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["points"] = static_cast<double>(points);
}
BENCHMARK(BM_DecimateEightHours)->Arg(1000)->Unit(benchmark::kMicrosecond);

#ifdef OPENFRAME_TREND_WINDOW_BENCH
// One refresh after a new loop, eight hours of history, the whole of it or
// the last minute in view. With paint also counts the chart drawing itself
// on the offscreen platform.
void BM_TrendWindowRefresh(benchmark::State& state) {
    const bool paint = state.range(0) != 0;
    const auto span = static_cast<ui::TrendWindow::Span>(state.range(1));
    trend::History history;
    fill(history);
    ui::TrendWindow window(history);
    window.resize(1200, 600);
    window.set_span(span);
    window.show();
    QApplication::processEvents();
    long long i = kLoops;
    for (auto _ : state) {
        history.append(trend::TrendFeed::sample_of(loop_reading(i), kStart + i * kLoop));
        ++i;
        window.refresh();
        if (paint) {
            // What the window asked to have repainted, as the event loop
            // would paint it.
            QApplication::processEvents();
        }
    }
    state.counters["plot_width"] = window.chart().plot_width();
}
// A redraw when the view has moved (panned, resized, or the end of
// everything-in-view stepped on): the whole range walked and the axes laid
// out again, eight hours in view.
void BM_TrendWindowFullRedraw(benchmark::State& state) {
    trend::History history;
    fill(history);
    ui::TrendWindow window(history);
    window.resize(1200, 600);
    window.set_span(ui::TrendWindow::Span::All);
    window.show();
    QApplication::processEvents();
    long long i = 0;
    for (auto _ : state) {
        window.chart().draw(history.earliest(),
                            history.latest() + std::chrono::milliseconds{++i % 1000});
        window.chart().viewport()->repaint();
    }
}
BENCHMARK(BM_TrendWindowFullRedraw)->Unit(benchmark::kMicrosecond);

// From an eight-hour recording on disk to its window drawn: what the operator
// waits for after File > Open recording.
void BM_OpenEightHourRecording(benchmark::State& state) {
    const bench::LongRecording& recording = bench::long_recording();
    const QString path = QString::fromStdString(recording.path().string());
    for (auto _ : state) {
        auto replay =
            std::make_shared<const trend::Replay>(trend::load_recording(recording.path()));
        ui::ReplayWindow window(std::move(replay), path);
        window.resize(1200, 640);
        window.show();
        QApplication::processEvents();
        window.trend().refresh();
        window.trend().chart().viewport()->repaint();
    }
}
BENCHMARK(BM_OpenEightHourRecording)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(BM_TrendWindowRefresh)
    ->ArgNames({"paint", "span"})
    ->ArgsProduct({{0, 1},
                   {static_cast<int>(ui::TrendWindow::Span::All),
                    static_cast<int>(ui::TrendWindow::Span::Minute)}})
    ->Unit(benchmark::kMicrosecond);
#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef OPENFRAME_TREND_WINDOW_BENCH
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
#endif
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
