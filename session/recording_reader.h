// Reading back a session recording, as the panel's recorder or
// `openframe-cli monitor --csv` wrote it, to replay it in a trend view. The
// file is streamed block by block, so an eight-hour recording costs no more
// memory than a short one; a file that is not a recording is refused with
// the line and the reason an operator can check in an editor.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace openframe::session {

// The file cannot be read as a recording. what() is the whole text for the
// operator: the file, the line where that applies, and what is wrong, as in
// "run.csv, line 7: 17 cells where a recording row has 18".
class RecordingError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The progress callback asked to stop. A RecordingError as well, so a caller
// that does not tell it apart still shows a sensible text.
class RecordingCancelled : public RecordingError {
  public:
    using RecordingError::RecordingError;
};

struct RecordedRow {
    // What wrote the row: the first pass's settings, a monitoring loop (also
    // one that recognised nothing, which is a gap in the readings), or an
    // event such as "start".
    enum class Kind : std::uint8_t { Settings, Loop, Event };

    std::size_t line = 0;  // where the row begins; the header is line 1
    std::chrono::sys_time<std::chrono::milliseconds> time{};
    Kind kind = Kind::Loop;
    // The meters as the file holds them: tracking already as shown.
    std::optional<std::int32_t> potentiometer;
    std::optional<std::int32_t> phase;
    std::optional<std::int32_t> current;
    std::optional<std::int32_t> tracking;
    std::optional<std::int32_t> ac_current;
    bool has_status = false;
    // Empty when the row is no event. Points into the reader's buffer: valid
    // until the handler returns.
    std::string_view event;
};

using RowHandler = std::function<void(const RecordedRow&)>;

// Called once per block read with the bytes read so far and the file's size
// when it was opened. Returning false stops the reading: read_recording then
// throws RecordingCancelled, and the rows handed over so far are all there is.
using Progress = std::function<bool(std::uint64_t read, std::uint64_t total)>;

struct ReadOptions {
    // Bytes per read, and so how often progress is called.
    std::size_t block_size = 256 * 1024;
};

struct RecordingSummary {
    std::size_t rows = 0;  // rows handed to the handler, the header not counted
    // A last line without its line end, as a crash while writing leaves it:
    // where it begins. Its row is never handed over, as any of its cells may
    // be cut short.
    std::optional<std::size_t> incomplete_line;
};

// Hands each whole row, in file order, to on_row. Throws RecordingError when
// the file is anything but a regular file, empty, not CSV, without the
// recorder's header, has a row of the wrong width, a time that is no time or
// runs backwards, a number cell that is no number, or grew while it was read.
// Whatever on_row throws passes through.
RecordingSummary read_recording(const std::filesystem::path& file, const RowHandler& on_row,
                                const Progress& progress = {}, const ReadOptions& options = {});

}  // namespace openframe::session
