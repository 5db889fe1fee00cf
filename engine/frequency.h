// The board's frequency indices: the hertz each one drives, and the one way
// an index is written in kilohertz wherever it is shown.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace openframe::engine {

inline constexpr std::size_t kFrequencyCount = 256;
inline constexpr std::int32_t kLastFrequencyIndex = static_cast<std::int32_t>(kFrequencyCount) - 1;
extern const std::array<std::int32_t, kFrequencyCount> frequency_table;

// An index's frequency in kHz as a number, for a plot's axis or a JSON
// field; nothing for an index outside the table.
std::optional<double> khz(std::int32_t index);

// "28.060" for index 172: the kHz without the unit, as the recordings' and
// the scan's columns write it; empty for an index outside the table.
std::string khz_text(std::int32_t index);

// "19.020 kHz" for index 0, as the boxes and messages show it; an index
// outside the table says so instead.
std::string frequency_text(std::int32_t index);

}  // namespace openframe::engine
