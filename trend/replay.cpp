/*
 * Rebuilds a history from a recording by turning each row the reader delivers into a sample, a
 * marker or nothing. The row callback first updates the span and the loop count, then decides
 * whether the row belongs to the wanted part, and only then appends. Event rows are classified by
 * their text through marker_kind_of().
 */
#include "trend/replay.h"

#include <string>

namespace openframe::trend {

namespace {

using engine::Meter;
using session::RecordedRow;

// An absent value leaves kMissing in place, so a gap in the file stays a gap in the sample.
void put(Sample& sample, Meter m, const std::optional<std::int32_t>& value) {
    if (value) {
        sample.values[engine::index_of(m)] = static_cast<float>(*value);
    }
}

}  // namespace

std::optional<Marker::Kind> marker_kind_of(std::string_view event_text) {
    using Kind = Marker::Kind;
    // A remote client's "remote set p=70 from 127.0.0.1:51234" marks as a set.
    if (event_text.starts_with("remote ")) {
        event_text.remove_prefix(7);
        // Cuts at the last " from ", which leaves "set p=70" in the example. Without a " from ",
        // rfind gives npos and substr keeps the whole text.
        event_text = event_text.substr(0, event_text.rfind(" from "));
    }
    if (event_text == "start") {
        return Kind::Start;
    }
    if (event_text == "stop") {
        return Kind::Stop;
    }
    if (event_text == "write") {
        return Kind::Write;
    }
    if (event_text == "reconnected") {
        return Kind::Reconnect;
    }
    if (event_text.starts_with("set ")) {
        return Kind::SettingWritten;
    }
    if (event_text.starts_with("read error: ")) {
        return Kind::ReadError;
    }
    // Both the trip ("alarm current>650") and its end ("alarm cleared ...").
    if (event_text.starts_with("alarm ")) {
        return Kind::Alarm;
    }
    return std::nullopt;
}

Replay load_recording(const std::filesystem::path& file, const session::Progress& progress,
                      const session::ReadOptions& options, const ReplayPart& part) {
    Replay replay;
    const auto on_row = [&replay, &part](const RecordedRow& row) {
        const Time at = std::chrono::time_point_cast<std::chrono::milliseconds>(row.time);
        if (!replay.first_time) {
            replay.first_time = at;
        }
        replay.last_time = at;
        if (row.kind == RecordedRow::Kind::Loop) {
            ++replay.loops;
        }
        // From a chosen time on, until the history is full; the rest of the
        // file is still read for its span.
        if (part.from && (at < *part.from || replay.history.size() >= replay.history.bound())) {
            // Fullness is judged by samples alone, and once it is reached later markers are left
            // out too, so the kept part ends where its samples end. A start in a skipped row still
            // counts as the first start of the recording.
            if (row.kind == RecordedRow::Kind::Event && !replay.first_start &&
                marker_kind_of(row.event) == Marker::Kind::Start) {
                replay.first_start = at;
            }
            return;
        }
        // Without part.from all rows get here, and the rings drop their oldest entries, which
        // leaves the end of the recording.
        switch (row.kind) {
            case RecordedRow::Kind::Settings:
                // Settings rows count towards the time span but add nothing to the history.
                break;
            case RecordedRow::Kind::Loop: {
                Sample sample{.time = row.time};
                put(sample, Meter::Potentiometer, row.potentiometer);
                put(sample, Meter::Phase, row.phase);
                put(sample, Meter::Current, row.current);
                // The file holds tracking as the panel shows it already.
                put(sample, Meter::Tracking, row.tracking);
                put(sample, Meter::AcCurrent, row.ac_current);
                replay.history.append(sample);
                break;
            }
            case RecordedRow::Kind::Event:
                if (const auto kind = marker_kind_of(row.event)) {
                    // Noted apart from the marker, because later markers may push this one out of
                    // the ring.
                    if (*kind == Marker::Kind::Start && !replay.first_start) {
                        replay.first_start = row.time;
                    }
                    replay.history.append(Marker{row.time, *kind, std::string(row.event)});
                }
                break;
        }
    };
    // An exception from the reader passes straight through, so the caller never gets a partly
    // filled Replay.
    const session::RecordingSummary summary =
        session::read_recording(file, on_row, progress, options);
    replay.incomplete_line = summary.incomplete_line;
    replay.rows = summary.rows;
    return replay;
}

}  // namespace openframe::trend
