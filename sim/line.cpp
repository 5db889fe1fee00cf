/*
 * Works out from the time passed in how much of the queued bursts has arrived, keeping its place
 * in the head burst between calls. Callers ask next_due() when to come back and take_due() for the
 * bytes.
 */
#include "sim/line.h"

#include <algorithm>

namespace openframe::sim {

void Line::send(std::string bytes, TimePoint not_before) {
    if (!bytes.empty()) {
        queue_.push_back({std::move(bytes), not_before});
    }
}

Line::TimePoint Line::head_start() const {
    return std::max(queue_.front().not_before, free_at_);
}

std::string Line::take_due(TimePoint now) {
    std::string out;
    while (!queue_.empty()) {
        const Burst& head = queue_.front();
        const TimePoint start = head_start();
        if (now < start) {
            break;
        }
        const auto arrived = static_cast<std::size_t>((now - start) / byte_time_);
        // A group goes out once its last byte has arrived, or with the burst's end.
        const std::size_t complete = std::min(arrived, head.bytes.size());
        // With groups of 8 and a burst of 20, 13 arrived bytes release 8; once all 20 are there,
        // the last 4 go too.
        const std::size_t due =
            complete == head.bytes.size() ? complete : complete - complete % group_;
        if (due > taken_) {
            out.append(head.bytes, taken_, due - taken_);
            taken_ = due;
        }
        if (taken_ < head.bytes.size()) {
            break;
        }
        // Counted from the start, not from now, so a late call does not delay the next burst.
        free_at_ = start + static_cast<std::int64_t>(head.bytes.size()) * byte_time_;
        queue_.pop_front();
        taken_ = 0;
    }
    return out;
}

std::optional<Line::TimePoint> Line::next_due() const {
    if (queue_.empty()) {
        return std::nullopt;
    }
    const std::size_t next = std::min(taken_ + group_, queue_.front().bytes.size());
    return head_start() + static_cast<std::int64_t>(next) * byte_time_;
}

}  // namespace openframe::sim
