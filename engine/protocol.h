// The board's wire protocol: frames the panel sends and the replies it reads.
// Pure functions only; nothing here touches a port.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace openframe::engine {

inline constexpr int kUnitAddress = 4;
// Replies carry this address, not the unit's: "#02p060\r" answers "%04p\r".
inline constexpr int kReplyAddress = 2;
inline constexpr char kCr = '\r';

// A tick copies at most this many received bytes into the reply buffer.
inline constexpr std::size_t kReadCount = 20;
inline constexpr std::size_t kReplyBufferSize = 100;

// Zero-filled so that every field offset can be read even after a short read.
struct ReplyBuffer {
    std::array<char, kReplyBufferSize> bytes{};
    void clear() { bytes.fill('\0'); }
    char* data() { return bytes.data(); }
    std::string_view view() const { return {bytes.data(), bytes.size()}; }
};

enum class Action { Write, Start, Stop };

// "%04f\r" for the letters f, p, w, m, s, d, r, t, ?, b.
std::string query_frame(char letter);
// "%@04SR\r": the percent sign in front of the at sign is what the board expects.
std::string version_query_frame();
// "#%02d%c%03d\r": "#04p060\r" for (4, 'p', 60).
std::string set_frame(int address, char letter, std::int32_t value);
// "@04wr\r", "@04start\r", "@04stop\r".
std::string action_frame(Action action);
// "write", "start", "stop": an action as records and people name it.
const char* action_name(Action action);

// True when the bytes begin with "#02" followed by the expected letters. No
// search further in: a stray byte in front of a reply spoils it.
bool reply_matches(std::string_view bytes, std::string_view letters);

// Three characters at offset, read as C's atol reads them (blanks, one sign,
// digits up to the first non-digit). Bytes past the end read as zero.
std::int32_t read_field(std::string_view bytes, std::size_t offset);

// The five characters at offsets 3..7 ("SR1.2"); a zero byte ends it early.
std::string version_text(std::string_view bytes);

// The status code character at offset 6; a reply cut before it reads as a
// zero byte.
inline constexpr std::size_t kStatusOffset = 6;
char status_code(std::string_view bytes);

enum class MeasureForm { Long, Short, Neither };

struct Measurements {
    std::int32_t phase = 0;
    std::int32_t current = 0;
    std::int32_t tracking = 0;
    MeasureForm form = MeasureForm::Neither;
    std::int32_t ac_current = 0;  // meaningful only in the long form
    // Whether the reply carried each field at all: a reply cut short reads
    // its missing fields as 0, which the boxes show as the board's rule has
    // it, but a trend or a recording must not take for a measurement.
    bool phase_arrived = true;
    bool current_arrived = true;
    bool tracking_arrived = true;
};

// Fields of a "#02?" reply; the CR at offset 16 or 13 tells long from short.
Measurements read_measurements(std::string_view bytes);

// Control bytes made visible for logs and test output: "#04p060\r".
std::string escape(std::string_view bytes);

}  // namespace openframe::engine
