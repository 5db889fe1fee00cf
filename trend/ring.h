// A fixed-capacity buffer that keeps the newest values: once full, each new
// value takes the oldest one's slot, so a long session costs no more memory
// than a short one and appending never moves what is stored.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace openframe::trend {

template <class T>
class Ring {
  public:
    explicit Ring(std::size_t capacity) : capacity_(capacity == 0 ? 1 : capacity) {}

    void push(T value) {
        if (items_.size() < capacity_) {
            // Grown by hand so the last step stops at the capacity instead
            // of doubling past it.
            if (items_.size() == items_.capacity()) {
                items_.reserve(std::min(capacity_, std::max<std::size_t>(16, 2 * items_.size())));
            }
            items_.push_back(std::move(value));
            return;
        }
        items_[oldest_] = std::move(value);
        oldest_ = (oldest_ + 1) % capacity_;
    }

    // Oldest first.
    // No division: this sits in the inner loop of every redraw.
    const T& operator[](std::size_t i) const {
        const std::size_t slot = oldest_ + i;
        return items_[slot < items_.size() ? slot : slot - items_.size()];
    }
    const T& back() const { return (*this)[items_.size() - 1]; }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    std::size_t capacity() const { return capacity_; }
    // Grows like a vector up to the capacity, then stays put.
    std::size_t allocated() const { return items_.capacity(); }

    void clear() {
        items_.clear();
        oldest_ = 0;
    }

  private:
    std::size_t capacity_;
    std::vector<T> items_;
    std::size_t oldest_ = 0;
};

}  // namespace openframe::trend
