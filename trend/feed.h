// Fills a History from the poll cycle: a sample per monitoring loop, a marker
// per action, written setting, read error and return of a lost line, as the
// connection names it.
#pragma once

#include <functional>

#include "engine/reading.h"
#include "trend/history.h"

namespace openframe::trend {

// The wall clock, to the millisecond.
Time wall_clock_now();

class TrendFeed final : public engine::Observer {
  public:
    using Clock = std::function<Time()>;

    // The clock stamps each entry as it arrives; tests hand in their own.
    explicit TrendFeed(History& history, Clock clock = wall_clock_now);

    void on_reading(const engine::Reading& reading) override;
    void on_event(const engine::Event& event) override;

    // What one loop contributes; values the loop did not recognise stay missing.
    static Sample sample_of(const engine::Reading& reading, Time time);

  private:
    History& history_;
    Clock clock_;
};

}  // namespace openframe::trend
