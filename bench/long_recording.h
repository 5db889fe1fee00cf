// An eight-hour recording as the panel writes it, made once per benchmark
// program in the temporary directory and removed at exit: what opening a
// long recording is measured on.
#pragma once

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "engine/reading.h"
#include "session/csv.h"
#include "session/recorder.h"
#include "session/row.h"

namespace openframe::bench {

inline engine::Reading loop_reading() {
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

inline std::filesystem::path bench_file() {
    // /tmp where there is one: a disk-backed file system on the usual Linux
    // machine, where the flush costs what it costs in the field.
    return std::filesystem::temp_directory_path() /
           ("openframe-session-bench-" + std::to_string(std::random_device{}()) + ".csv");
}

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
                                        "alarm current>650",
                                        "alarm cleared current>650"};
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

inline const LongRecording& long_recording() {
    static const LongRecording recording;
    return recording;
}

}  // namespace openframe::bench
