#include "sim/resonance.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace openframe::sim {

namespace {

constexpr double kHalfWidthHz = 1500.0;
// One tracking step moves the working frequency this far towards resonance.
constexpr double kTrackStepHz = 40.0;
constexpr double kFullCurrent = 680.0;
// A little current flows far from resonance too; a bar that drops to zero
// would look like a dead board.
constexpr double kOffResonanceShare = 0.05;
constexpr double kAcShare = 0.6;
constexpr std::chrono::milliseconds kPotentiometerPeriod{20000};

std::int32_t rounded(double v) {
    return static_cast<std::int32_t>(std::lround(v));
}

}  // namespace

Reading measure(const Drive& drive) {
    Reading r;
    std::int32_t steps = 0;
    if (drive.on) {
        const double wanted = (kResonanceHz - drive.frequency_hz) / kTrackStepHz;
        steps = std::clamp(rounded(wanted), -drive.track_range, drive.track_range);
    }
    r.tracking = 30 + steps;

    const double working_hz = drive.frequency_hz + steps * kTrackStepHz;
    const double detuning = (working_hz - kResonanceHz) / kHalfWidthHz;
    const double response = 1.0 / (1.0 + detuning * detuning);

    // Below resonance the load looks capacitive, above it inductive.
    r.phase = 500 + rounded(480.0 * std::atan(detuning) / (std::numbers::pi / 2.0));

    if (drive.on) {
        const double share = kOffResonanceShare + (1.0 - kOffResonanceShare) * response;
        r.current = rounded(kFullCurrent * drive.power / 100.0 * share);
        r.ac_current = rounded(r.current * kAcShare);
    }
    return r;
}

std::int32_t potentiometer(std::chrono::milliseconds uptime) {
    const auto period = kPotentiometerPeriod.count();
    const auto half = period / 2;
    const auto t = uptime.count() % period;
    const auto rising = t < half ? t : period - t;
    return static_cast<std::int32_t>(rising * 100 / half);
}

}  // namespace openframe::sim
