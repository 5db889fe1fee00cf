// Cost of recording a session. Each row reaches the disk before the poll
// cycle moves on, so the recorded cost is time the GUI thread spends per
// reading; formatting alone and a write without the disk flush show where it
// goes. Then the other way: an eight-hour recording loaded for the trend
// view, which the operator waits for.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "bench/long_recording.h"
#include "session/csv.h"
#include "session/recorder.h"
#include "session/recording_reader.h"
#include "session/row.h"
#include "trend/replay.h"

using namespace openframe;

namespace {

using bench::bench_file;
using bench::long_recording;
using bench::LongRecording;
using bench::loop_reading;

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

// The reader alone: splitting, checking and parsing every row.
void BM_ReadLongRecording(benchmark::State& state) {
    const LongRecording& recording = long_recording();
    std::size_t loops = 0;
    for (auto _ : state) {
        const auto summary =
            session::read_recording(recording.path(), [&loops](const session::RecordedRow& row) {
                loops += row.kind == session::RecordedRow::Kind::Loop ? 1 : 0;
            });
        benchmark::DoNotOptimize(summary.rows);
    }
    state.SetBytesProcessed(state.iterations() * recording.size());
    benchmark::DoNotOptimize(loops);
}
BENCHMARK(BM_ReadLongRecording)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the trend view waits for: the file to a history.
void BM_LoadLongRecording(benchmark::State& state) {
    const LongRecording& recording = long_recording();
    for (auto _ : state) {
        const trend::Replay replay = trend::load_recording(recording.path());
        benchmark::DoNotOptimize(replay.history.size());
        state.counters["samples"] = static_cast<double>(replay.history.size());
        state.counters["markers"] = static_cast<double>(replay.history.marker_count());
    }
    state.counters["MB"] = static_cast<double>(recording.size()) / 1e6;
    state.SetBytesProcessed(state.iterations() * recording.size());
}
BENCHMARK(BM_LoadLongRecording)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
