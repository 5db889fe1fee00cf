// The operator's limits as the Limits dialog shows them: one row per limit the
// panel offers, each on or off, kept across restarts.
#pragma once

#include <QSettings>

#include <array>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "engine/alarms.h"

namespace openframe::ui {

struct LimitRow {
    engine::Limit limit;
    bool enabled = false;
    friend bool operator==(const LimitRow&, const LimitRow&) = default;
};

// Phase low and high, current, tracking, AC current, no answer: in this order.
inline constexpr std::size_t kLimitRowCount = 6;
using LimitRows = std::array<LimitRow, kLimitRowCount>;

// All off, at values a bench would start from.
LimitRows default_limit_rows();
// What the settings hold, row by row; a row missing or out of range there
// keeps its default.
LimitRows load_limit_rows(QSettings& settings);
void save_limit_rows(QSettings& settings, const LimitRows& rows);
// The limits that are on, for the alarm monitor.
std::vector<engine::Limit> enabled_limits(const LimitRows& rows);
// The meter a limit's alarm frames, none for silence.
std::optional<engine::Meter> framed_meter(engine::Watched watched);

}  // namespace openframe::ui
