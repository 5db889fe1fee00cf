// The hertz the board's oscillator drives at each frequency index: the
// board's physics, kept here so that a wrong entry in the panel's kHz texts
// does not move the simulated resonance along with it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace openframe::sim {

inline constexpr std::size_t kFrequencyCount = 256;

extern const std::array<std::int32_t, kFrequencyCount> kOscillatorHz;

}  // namespace openframe::sim
