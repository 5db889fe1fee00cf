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

#include "session/csv.h"
#include "session/recorder.h"
#include "session/recording_reader.h"
#include "session/row.h"
#include "trend/replay.h"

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

// Eight hours of loops at 350 ms with values drifting as a generator's do,
// a short reply now and then, and an event every few hundred loops: made
// once, removed at exit.
class LongRecording {
  public:
    static constexpr int kLoops = 82'000;

    LongRecording() : path_(bench_file()) {
        std::ofstream out(path_, std::ios::binary);
        const session::TimePoint start =
            std::chrono::sys_days{std::chrono::year{2026} / 12 / 16} + std::chrono::hours{6};
        session::TimePoint now = start;
        const auto event = [&](std::string text) {
            now += std::chrono::milliseconds{5};
            out << session::csv_line(session::event_row(std::move(text), {now, start}));
        };
        out << session::csv_line(session::header_row());
        std::mt19937 random(7);
        std::uniform_int_distribution<int> jitter(-6, 6);
        engine::Reading reading = loop_reading();
        for (int i = 0; i < kLoops; ++i) {
            now += std::chrono::milliseconds{350};
            const double wave = std::sin(i / 500.0);
            reading.potentiometer = 50 + static_cast<int>(30 * wave);
            reading.measurements.phase = 500 + static_cast<int>(80 * wave) + jitter(random);
            reading.measurements.current = 300 + static_cast<int>(60 * wave) + jitter(random);
            reading.measurements.tracking = 30 + jitter(random);
            reading.measurements.ac_current = 780 + jitter(random);
            reading.measurements.form =
                i % 97 == 0 ? engine::MeasureForm::Short : engine::MeasureForm::Long;
            out << session::csv_line(session::format_row(reading, {now, start}));
            if (i % 300 == 150) {
                const char* events[] = {"set f=128",
                                        "start",
                                        "stop",
                                        "write",
                                        "read error: No reply, \"?\" timed out",
                                        "alarm current>800",
                                        "alarm cleared current>800"};
                event(events[static_cast<std::size_t>(i / 300) % std::size(events)]);
            }
        }
        size_ = static_cast<std::int64_t>(out.tellp());
    }
    ~LongRecording() {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    LongRecording(const LongRecording&) = delete;
    LongRecording& operator=(const LongRecording&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::int64_t size() const { return size_; }

  private:
    std::filesystem::path path_;
    std::int64_t size_ = 0;
};

const LongRecording& long_recording() {
    static const LongRecording recording;
    return recording;
}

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
