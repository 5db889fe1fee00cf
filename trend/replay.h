// A recorded session as a trend history: the same samples and markers the
// live view would have gathered, so a recording is looked at with the same
// chart, and kept within the same bound however long it ran.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>

#include "session/recording_reader.h"
#include "trend/history.h"

namespace openframe::trend {

// The marker an event row stands for, by the text the recorder gave it;
// nothing for events the live view does not mark either ("connected",
// "disconnected", "read started", "write failed: ...").
std::optional<Marker::Kind> marker_kind_of(std::string_view event_text);

struct Replay {
    History history;
    // The whole recording's span and loops, also when the history holds only
    // a part of it: a run longer than the bound (about 9.7 h of loops) is
    // shown a part at a time.
    std::optional<Time> first_time;
    std::optional<Time> last_time;
    std::size_t loops = 0;
    bool whole() const { return loops <= history.size(); }
    // When the generator was first started, also when the bound has since
    // pushed that marker out of the history.
    std::optional<Time> first_start;
    // The line of a last row cut off by a crash, which is left out.
    std::optional<std::size_t> incomplete_line;
    std::size_t rows = 0;  // rows read, the header not counted
};

// Which part of a long recording to keep: by default its end; with from,
// as much as the bound holds from that time on.
struct ReplayPart {
    std::optional<Time> from;
};

// Throws session::RecordingError when the file is no recording, and
// session::RecordingCancelled when progress returns false.
Replay load_recording(const std::filesystem::path& file, const session::Progress& progress = {},
                      const session::ReadOptions& options = {}, const ReplayPart& part = {});

}  // namespace openframe::trend
