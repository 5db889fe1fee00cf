/*
 * Turns readings, events and notes into CSV rows and appends them to one file, after a header
 * written on construction. The rows share the start time taken there. The first exception while
 * making or writing a row sets failed_, and later calls then return without writing.
 */
#include "session/recorder.h"

#include <utility>

#include "engine/event_text.h"
#include "session/csv.h"

namespace openframe::session {

SteadyWallClock::SteadyWallClock(const Clock& wall, Steady steady)
    : steady_(std::move(steady)), wall_start_(wall()), steady_start_(steady_()) {}

TimePoint SteadyWallClock::operator()() const {
    // Only the steady clock's advance is added: made at 12:00:00 and asked five seconds later, it
    // gives 12:00:05 even if the system clock was set to 11:00 in between.
    return wall_start_ + std::chrono::duration_cast<TimePoint::duration>(steady_() - steady_start_);
}

Recorder::Recorder(const std::filesystem::path& file, Overwrite overwrite, Clock clock)
    : path_(file), clock_(std::move(clock)), file_(file, overwrite) {
    try {
        start_ = clock_();
        file_.append(csv_line(header_row()));
    } catch (...) {
        // Leave no empty file behind to be refused as existing on the retry.
        if (overwrite == Overwrite::No) {
            file_.discard();
        }
        throw;
    }
}

void Recorder::on_reading(const engine::Reading& reading) {
    if (failed()) {
        return;
    }
    try {
        write(format_row(reading, Stamp{.at = clock_(), .start = start_}));
    } catch (const std::exception& e) {
        stop(e);
    }
}

void Recorder::on_event(const engine::Event& event) {
    if (failed()) {
        return;
    }
    try {
        // An event without a text adds no row.
        if (auto text = engine::event_text(event)) {
            write(event_row(std::move(*text), Stamp{.at = clock_(), .start = start_}));
        }
    } catch (const std::exception& e) {
        stop(e);
    }
}

void Recorder::on_joined(const engine::Reading& known) {
    // A recording begun on a live line starts from what the board is known
    // to hold, as one begun before the first pass would.
    if (known.recognised.any()) {
        on_reading(known);
    }
}

void Recorder::note(std::string text) {
    if (failed()) {
        return;
    }
    try {
        write(event_row(std::move(text), Stamp{.at = clock_(), .start = start_}));
    } catch (const std::exception& e) {
        stop(e);
    }
}

void Recorder::write(const Row& row) {
    file_.append(csv_line(row));
    // Counted after the append has returned, so a row whose append throws is left out.
    ++rows_;
}

void Recorder::stop(const std::exception& e) {
    failed_ = true;
    // A RecordError's text is shown as it stands; other exceptions get the file's name put in
    // front.
    if (dynamic_cast<const RecordError*>(&e) != nullptr) {
        error_ = e.what();
    } else {
        error_ = "Cannot write " + display_name(path_) + ": " + e.what();
    }
}

}  // namespace openframe::session
