// Records a session to a CSV file: one row per pass of the poll cycle and one
// per event on the line, each on the disk as soon as it is written.
#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>

#include "engine/reading.h"
#include "session/durable_file.h"
#include "session/row.h"

namespace openframe::session {

using Clock = std::function<TimePoint()>;

inline TimePoint system_now() {
    return std::chrono::system_clock::now();
}

// The wall clock's time when made, carried on by the steady clock: rows
// stamped with it never run back, however the system's clock is set while
// recording (NTP, daylight saving on a machine kept in local time, an
// operator's correction), so every recording written opens again.
class SteadyWallClock {
  public:
    using Steady = std::function<std::chrono::steady_clock::time_point()>;
    explicit SteadyWallClock(const Clock& wall = system_now,
                             Steady steady = &std::chrono::steady_clock::now);
    TimePoint operator()() const;

  private:
    Steady steady_;
    TimePoint wall_start_;
    std::chrono::steady_clock::time_point steady_start_;
};

class Recorder final : public engine::Observer {
  public:
    // Creates the file and writes the header row. Throws RecordError when the
    // file exists (and overwrite is not set) or cannot be written.
    Recorder(const std::filesystem::path& file, Overwrite overwrite,
             Clock clock = SteadyWallClock{});

    // Never throw into the poll cycle: a failed write stops the recording and
    // is kept for the owner to ask about through failed() and error().
    void on_reading(const engine::Reading& reading) override;
    void on_event(const engine::Event& event) override;
    void on_joined(const engine::Reading& known) override;
    // An event the cycle does not know of ("alarm current>650"), as a row of
    // its own. Fails as the other rows do.
    void note(std::string text);

    bool failed() const { return failed_; }
    // The operator's text for the failure; empty while recording goes well.
    const std::string& error() const { return error_; }
    // Data rows on the disk, the header not counted.
    std::uint64_t rows() const { return rows_; }
    const std::filesystem::path& path() const { return path_; }

  private:
    void write(const Row& row);
    void stop(const std::exception& e);

    std::filesystem::path path_;
    Clock clock_;
    DurableFile file_;
    TimePoint start_;
    std::uint64_t rows_ = 0;
    bool failed_ = false;
    std::string error_;
};

}  // namespace openframe::session
