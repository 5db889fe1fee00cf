// How the board's measurements respond to its settings: a transducer with
// one resonance in the band, driven through the power setting.
#pragma once

#include <chrono>
#include <cstdint>

namespace openframe::sim {

inline constexpr std::int32_t kResonanceHz = 28000;

struct Drive {
    std::int32_t frequency_hz = 0;  // from the frequency index, before tracking
    std::int32_t power = 0;         // 0..100
    std::int32_t track_range = 0;   // 0..30 steps either way
    bool on = false;
};

// Field values before noise. Phase is 0..999 with 500 at resonance, tracking
// 0..60 with 30 meaning "no correction", current and AC current zero while off.
struct Reading {
    std::int32_t phase = 0;
    std::int32_t current = 0;
    std::int32_t tracking = 0;
    std::int32_t ac_current = 0;
};

Reading measure(const Drive& drive);

// The potentiometer: a slow triangle over 0..100 and back.
std::int32_t potentiometer(std::chrono::milliseconds uptime);

}  // namespace openframe::sim
