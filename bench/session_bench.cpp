// Cost of recording a session. Each row reaches the disk before the poll
// cycle moves on, so the recorded cost is time the GUI thread spends per
// reading; formatting alone and a write without the disk flush show where it
// goes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "session/csv.h"
#include "session/recorder.h"
#include "session/row.h"

using namespace openframe;

namespace {

engine::Reading loop_reading() {
    engine::Reading r;
    r.pass = engine::Reading::Pass::Loop;
    r.potentiometer = 42;
    r.measurements = {.phase = 512,
                      .current = 300,
                      .tracking = 35,
                      .form = engine::MeasureForm::Long,
                      .ac_current = 777};
    r.status = '1';
    for (const engine::Field f :
         {engine::Field::Potentiometer, engine::Field::Measurements, engine::Field::Status}) {
        r.mark(f);
    }
    return r;
}

std::filesystem::path bench_file() {
    // /tmp where there is one: a disk-backed file system on the usual Linux
    // machine, where the flush costs what it costs in the field.
    return std::filesystem::temp_directory_path() /
           ("openframe-session-bench-" + std::to_string(std::random_device{}()) + ".csv");
}

void BM_FormatRow(benchmark::State& state) {
    const engine::Reading reading = loop_reading();
    const session::Stamp stamp{.at = session::system_now(), .start = session::TimePoint{}};
    for (auto _ : state) {
        std::string line = session::csv_line(session::format_row(reading, stamp));
        benchmark::DoNotOptimize(line.data());
    }
}
BENCHMARK(BM_FormatRow);

// The same lines through the C library without waiting for the disk.
void BM_WriteRowWithoutDiskFlush(benchmark::State& state) {
    const auto file = bench_file();
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr) {
        state.SkipWithError("cannot create the file");
        return;
    }
    const engine::Reading reading = loop_reading();
    for (auto _ : state) {
        const std::string line = session::csv_line(session::format_row(
            reading, {.at = session::system_now(), .start = session::TimePoint{}}));
        std::fwrite(line.data(), 1, line.size(), out);
        std::fflush(out);
    }
    std::fclose(out);
    std::filesystem::remove(file);
}
BENCHMARK(BM_WriteRowWithoutDiskFlush);

void BM_RecordRow(benchmark::State& state) {
    const auto file = bench_file();
    {
        session::Recorder recorder(file, session::Overwrite::Yes);
        const engine::Reading reading = loop_reading();
        for (auto _ : state) {
            recorder.on_reading(reading);
        }
        if (recorder.failed()) {
            state.SkipWithError(recorder.error().c_str());
        }
    }
    std::filesystem::remove(file);
}
BENCHMARK(BM_RecordRow)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
