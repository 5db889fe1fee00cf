/*
 * Turns a reading or an event into the texts of one row, a cell per column. format_row and
 * event_row both start from stamped_row, which makes a full-width row with just the times filled,
 * and then write the cells they have something for. Cells are addressed through Column, whose
 * order has to match kColumns, since header_row copies those names as they stand.
 */
#include "session/row.h"

#include <utility>

#include "engine/duration_text.h"
#include "engine/frequency.h"
#include "engine/protocol.h"
#include "engine/settings.h"

namespace openframe::session {

namespace {

using engine::Field;

enum class Column : std::size_t {
    Time,
    Seconds,
    FirstSetting,  // f, p, w, m, s, d, r in setting order
    FrequencyKhz = FirstSetting + 1,
    Potentiometer = FirstSetting + 1 + engine::kSettingCount,
    Phase,
    Current,
    Tracking,
    AcCurrent,
    StatusCode,
    StatusText,
    Event,
};
// Checks the count alone: with 7 settings Potentiometer is 2 + 1 + 7 = 10 and Event is 17, which
// makes 18. Two columns swapped here but not in kColumns would still compile.
static_assert(static_cast<std::size_t>(Column::Event) + 1 == kColumnCount);

std::string& at(Row& row, Column c) {
    return row[static_cast<std::size_t>(c)];
}

// Frequency sits before its kHz column; the other settings after it.
std::size_t setting_column(engine::Setting s) {
    const std::size_t first = static_cast<std::size_t>(Column::FirstSetting);
    // The setting with index 1 lands in 2 + 1 + 1 = 4, just past the kHz column at 3. This relies
    // on Freq having index 0; another setting there would overwrite the kHz cell.
    return s == engine::Setting::Freq ? first : first + 1 + engine::index_of(s);
}

Row stamped_row(const Stamp& stamp) {
    Row row(kColumnCount);
    at(row, Column::Time) = utc_millis_text(stamp.at);
    at(row, Column::Seconds) = engine::seconds_in_millis_text(stamp.at - stamp.start);
    return row;
}

// A control or non-ASCII byte would break the line or the file's UTF-8.
std::string code_text(char code) {
    const auto u = static_cast<unsigned char>(code);
    if (u >= 0x20 && u < 0x7f) {
        return std::string(1, code);
    }
    return engine::escape(std::string_view{&code, 1});
}

void fill_settings(Row& row, const engine::Reading& reading) {
    for (const engine::Setting s : engine::kAllSettings) {
        if (!reading.has(s)) {
            continue;
        }
        const std::int32_t v = reading.settings[engine::index_of(s)];
        row[setting_column(s)] = std::to_string(v);
        if (s == engine::Setting::Freq) {
            at(row, Column::FrequencyKhz) = engine::khz_text(v);
        }
    }
}

void fill_loop(Row& row, const engine::Reading& reading) {
    if (reading.has(Field::Potentiometer)) {
        at(row, Column::Potentiometer) = std::to_string(reading.potentiometer);
    }
    if (reading.has(Field::Measurements)) {
        const engine::Measurements& m = reading.measurements;
        // A field the reply did not carry stays empty, never a 0.
        if (m.phase_arrived) {
            at(row, Column::Phase) = std::to_string(m.phase);
        }
        if (m.current_arrived) {
            at(row, Column::Current) = std::to_string(m.current);
        }
        if (m.tracking_arrived) {
            at(row, Column::Tracking) = engine::tracking_text(m.tracking);
        }
        // The form decides here, where the fields above have a flag of their own.
        if (m.form == engine::MeasureForm::Long) {
            at(row, Column::AcCurrent) = std::to_string(m.ac_current);
        }
    }
    if (reading.has(Field::Status)) {
        at(row, Column::StatusCode) = code_text(reading.status);
        // A code without a view still fills its code cell and leaves the text empty.
        if (const auto view = engine::status_view(reading.status)) {
            at(row, Column::StatusText) = view->text;
        }
    }
}

}  // namespace

Row header_row() {
    return Row(kColumns.begin(), kColumns.end());
}

Row format_row(const engine::Reading& reading, const Stamp& stamp) {
    Row row = stamped_row(stamp);
    // The pass alone picks the columns: loop fields in a first-pass reading are not written, nor
    // settings in a later one.
    if (reading.pass == engine::Reading::Pass::First) {
        fill_settings(row, reading);
    } else {
        fill_loop(row, reading);
    }
    return row;
}

Row event_row(std::string text, const Stamp& stamp) {
    Row row = stamped_row(stamp);
    at(row, Column::Event) = std::move(text);
    return row;
}

}  // namespace openframe::session
