/*
 * Keeps samples and markers in two rings, each sorted by time, and answers time queries over them.
 * Both append overloads pass the stamp through ordered() before pushing, and that order is what
 * lets first_at() search by halves. Appending and clearing also move the revision on, so a view
 * can tell that something changed.
 */
#include "trend/history.h"

#include <algorithm>

namespace openframe::trend {

namespace {

// Binary search over a ring sorted by time.
template <class T>
std::size_t first_at(const Ring<T>& ring, Time t) {
    std::size_t lo = 0;
    std::size_t hi = ring.size();
    // The answer stays within lo..hi. For times 1, 3, 3, 5 and t = 3, hi goes 4, 2, 1 and then lo
    // becomes 1: the first of equal times wins.
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (ring[mid].time < t) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return lo;
}

}  // namespace

History::History(std::size_t sample_bound, std::size_t marker_bound)
    : samples_(sample_bound), markers_(marker_bound) {}

// Compares with the newest entry of both rings, so a sample stamped 10:00:03 after a marker at
// 10:00:05 is stored as 10:00:05. The empty check keeps latest()'s epoch placeholder out of the
// comparison.
Time History::ordered(Time t) const {
    if (!empty()) {
        return std::max(t, latest());
    }
    return t;
}

void History::append(Sample sample) {
    sample.time = ordered(sample.time);
    samples_.push(sample);
    ++revision_;
}

void History::append(Marker marker) {
    marker.time = ordered(marker.time);
    markers_.push(std::move(marker));
    ++revision_;
}

void History::clear() {
    samples_.clear();
    markers_.clear();
    ++revision_;
}

std::size_t History::first_sample_at(Time t) const {
    return first_at(samples_, t);
}

std::size_t History::first_marker_at(Time t) const {
    return first_at(markers_, t);
}

Time History::earliest() const {
    if (samples_.empty()) {
        return markers_.empty() ? Time{} : markers_[0].time;
    }
    return markers_.empty() ? samples_[0].time : std::min(samples_[0].time, markers_[0].time);
}

Time History::latest() const {
    if (samples_.empty()) {
        return markers_.empty() ? Time{} : markers_.back().time;
    }
    return markers_.empty() ? samples_.back().time
                            : std::max(samples_.back().time, markers_.back().time);
}

std::size_t History::memory_bytes() const {
    std::size_t bytes = sizeof(*this) + samples_.allocated() * sizeof(Sample) +
                        markers_.allocated() * sizeof(Marker);
    // Text this short sits inside the string object, which sizeof(Marker) has counted already;
    // longer text adds its heap block with the terminator.
    const std::size_t inline_text = std::string{}.capacity();
    for (std::size_t i = 0; i < markers_.size(); ++i) {
        const std::size_t capacity = markers_[i].text.capacity();
        if (capacity > inline_text) {
            bytes += capacity + 1;
        }
    }
    return bytes;
}

}  // namespace openframe::trend
