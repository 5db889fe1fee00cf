// Cost of the poll cycle's tick, which runs on the GUI thread every 50 ms.
#include <benchmark/benchmark.h>

#include "engine/poll_cycle.h"
#include "tests/fakes/fake_link.h"
#include "tests/fakes/fake_panel.h"

using namespace openframe;

namespace {

// One monitoring pass (steps 14..20) per iteration, with a board that answers
// every query and an operator who moves the power slider once per pass.
void BM_MonitoringPass(benchmark::State& state) {
    fakes::FakeLink link;
    fakes::FakePanel panel;
    fakes::FakeBoard board;
    engine::PollCycle cycle{link, panel.elements()};
    panel.wire(cycle);
    link.board = [&board](const std::string& frame) { return board(frame); };
    cycle.start();
    int tick = 0;
    while (cycle.poll_step() != engine::PollCycle::kFirstLoopStep || tick < 14) {
        link.begin_tick(tick++);
        cycle.Timer1Timer();
    }
    int power = 0;
    for (auto _ : state) {
        panel.slider(engine::Setting::Power).set_position(power);
        power = (power + 1) % 101;
        for (int step = 0; step < 7; ++step) {
            link.begin_tick(tick++);
            cycle.Timer1Timer();
        }
        link.sent.clear();
        benchmark::DoNotOptimize(panel.Ephase.text.data());
    }
    state.counters["ticks"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 7,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MonitoringPass);

}  // namespace

BENCHMARK_MAIN();
