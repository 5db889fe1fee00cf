// Cost of the poll cycle's tick, which runs on the GUI thread every 50 ms.
#include <benchmark/benchmark.h>

#include "engine/poll_cycle.h"
#include "session/wire_trace.h"
#include "tests/fakes/fake_link.h"
#include "tests/fakes/fake_panel.h"

using namespace openframe;

namespace {

// One monitoring pass (steps 14..20) per iteration, with a board that answers
// every query, an operator who moves the power slider once per pass, and the
// panel's view kept up to date from the readings.
// With traced set, every frame and read also goes into the wire trace the
// panel keeps; without, the cycle has no tap, as a command without --trace.
void monitoring_pass(benchmark::State& state, bool traced) {
    fakes::FakeLink link;
    fakes::FakeBoard board;
    engine::PollCycle cycle{link};
    session::WireTrace trace;
    if (traced) {
        cycle.set_wire_tap(&trace);
    }
    struct ViewOnly final : engine::Observer {
        engine::PanelView view = engine::opening_view();
        void on_reading(const engine::Reading& r) override { engine::show(view, r); }
        void on_event(const engine::Event& e) override { engine::show(view, e); }
    } panel;
    cycle.subscribe(panel);
    link.board = [&board](const std::string& frame) { return board(frame); };
    int tick = 0;
    while (cycle.poll_step() != engine::PollCycle::kFirstLoopStep || tick < 14) {
        link.begin_tick(tick++);
        cycle.tick();
    }
    int power = 0;
    for (auto _ : state) {
        cycle.move_setting(engine::Setting::Power, power);
        power = (power + 1) % 101;
        for (int step = 0; step < 7; ++step) {
            link.begin_tick(tick++);
            cycle.tick();
        }
        link.sent.clear();
        benchmark::DoNotOptimize(panel.view.meters.data());
    }
    state.counters["ticks"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 7,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_MonitoringPass(benchmark::State& state) {
    monitoring_pass(state, false);
}
BENCHMARK(BM_MonitoringPass);

void BM_MonitoringPassTraced(benchmark::State& state) {
    monitoring_pass(state, true);
}
BENCHMARK(BM_MonitoringPassTraced);

}  // namespace

BENCHMARK_MAIN();
