// The errors a SCPI client reads with SYSTem:ERRor?: standard codes with
// their standard texts, and a detail saying what was wrong.
#pragma once

#include <cstddef>
#include <string>

namespace openframe::remote {

namespace scpi_code {
inline constexpr int kNoError = 0;
inline constexpr int kSyntax = -102;
inline constexpr int kDataType = -104;
inline constexpr int kParameterNotAllowed = -108;
inline constexpr int kMissingParameter = -109;
inline constexpr int kUndefinedHeader = -113;
inline constexpr int kInvalidSuffix = -131;
inline constexpr int kCharacterData = -148;
inline constexpr int kDataOutOfRange = -222;
inline constexpr int kIllegalValue = -224;
inline constexpr int kDataStale = -230;
// The board or its line: lost, closed, not answering in time.
inline constexpr int kDeviceSpecific = -300;
// The board came back from a lost line holding other settings than it was
// last known to hold: it was restarted or replaced.
inline constexpr int kConfigurationLost = -315;
inline constexpr int kQueueOverflow = -350;
inline constexpr int kInputOverrun = -363;
}  // namespace scpi_code

struct ScpiError {
    int code = scpi_code::kNoError;
    std::string detail{};
};

// `-222,"Data out of range;POW 200: power is 0 to 100"`, as SYSTem:ERRor?
// answers it; quotes in the detail are doubled, as SCPI strings have them.
// An entry is at most kMaxErrorEntry characters; a longer detail is cut.
inline constexpr std::size_t kMaxErrorEntry = 255;
std::string error_entry(const ScpiError& error);

}  // namespace openframe::remote
