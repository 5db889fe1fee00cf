/*
 * Keeps the table of alarm limits in QSettings and turns it into what the engine takes. Loading
 * starts from the default rows and overlays each stored field that passes its check, so a missing
 * or unusable entry costs only that field. enabled_limits() then picks the rows that are switched
 * on, and framed_meter() names the meter that belongs to a watched quantity.
 */
#include "ui/limit_settings.h"

#include <QString>

#include "engine/settings.h"

namespace openframe::ui {

namespace {

// Row 2's value is stored under "limits/2/value". The row number is the only link to the stored
// data, so reordering the default rows would give a stored value to another quantity.
QString key_of(std::size_t row, const char* field) {
    return QStringLiteral("limits/%1/%2").arg(row).arg(QLatin1String(field));
}

}  // namespace

LimitRows default_limit_rows() {
    using engine::Bound;
    using engine::Watched;
    const auto row = [](Watched w, Bound b, std::int32_t v) {
        return LimitRow{.limit = {.watched = w, .bound = b, .value = v}};
    };
    return {row(Watched::Phase, Bound::Below, 300),     row(Watched::Phase, Bound::Above, 700),
            row(Watched::Current, Bound::Above, 600),   row(Watched::Tracking, Bound::Above, 25),
            row(Watched::AcCurrent, Bound::Above, 900), row(Watched::NoAnswer, Bound::Above, 5)};
}

LimitRows load_limit_rows(QSettings& settings) {
    LimitRows rows = default_limit_rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        LimitRow& row = rows[i];
        const int value = settings.value(key_of(i, "value"), row.limit.value).toInt();
        // Both ends of the range are allowed. A value outside it is dropped, not clamped, and the
        // row's default stays.
        if (const auto [low, high] = engine::limit_range(row.limit.watched);
            value >= low && value <= high) {
            row.limit.value = value;
        }
        const int loops = settings.value(key_of(i, "loops"), row.limit.loops).toInt();
        // Text that is no number reads as 0 and so fails this check too, which leaves the default
        // count.
        if (loops >= 1 && loops <= 1000) {
            row.limit.loops = loops;
        }
        // Without a stored choice a row is off and does not stop the output, so alarms start only
        // when asked for.
        row.enabled = settings.value(key_of(i, "on"), false).toBool();
        row.limit.stop_output = settings.value(key_of(i, "stop"), false).toBool();
    }
    return rows;
}

// Rows that are off are written as well, so their numbers are still there when they are switched
// on again.
void save_limit_rows(QSettings& settings, const LimitRows& rows) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        settings.setValue(key_of(i, "on"), rows[i].enabled);
        settings.setValue(key_of(i, "value"), rows[i].limit.value);
        settings.setValue(key_of(i, "loops"), rows[i].limit.loops);
        settings.setValue(key_of(i, "stop"), rows[i].limit.stop_output);
    }
}

// Keeps the order of the rows but not their numbers: with only rows 1 and 4 on, they come out at
// positions 0 and 1.
std::vector<engine::Limit> enabled_limits(const LimitRows& rows) {
    std::vector<engine::Limit> limits;
    for (const LimitRow& row : rows) {
        if (row.enabled) {
            limits.push_back(row.limit);
        }
    }
    return limits;
}

std::optional<engine::Meter> framed_meter(engine::Watched watched) {
    switch (watched) {
        case engine::Watched::Phase:
            return engine::Meter::Phase;
        case engine::Watched::Current:
            return engine::Meter::Current;
        case engine::Watched::Tracking:
            return engine::Meter::Tracking;
        case engine::Watched::AcCurrent:
            return engine::Meter::AcCurrent;
        case engine::Watched::NoAnswer:
            break;
    }
    // A missing answer has no meter of its own to frame.
    return std::nullopt;
}

}  // namespace openframe::ui
