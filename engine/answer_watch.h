// Whether the board still answers: monitoring loops in a row without any
// recognised reply. From kStaleAfterLoops on, the readouts in view are the
// board's last answer, not its present state.
#pragma once

#include "engine/reading.h"

namespace openframe::engine {

inline constexpr int kStaleAfterLoops = 3;

class AnswerWatch {
  public:
    enum class Change : std::uint8_t { None, WentStale, CameBack };

    // A loop without any recognised reply counts; one with any resets.
    Change on_loop(const Reading& loop) {
        if (loop.recognised.any()) {
            unanswered_ = 0;
            if (stale_) {
                stale_ = false;
                return Change::CameBack;
            }
            return Change::None;
        }
        if (++unanswered_ >= kStaleAfterLoops && !stale_) {
            stale_ = true;
            return Change::WentStale;
        }
        return Change::None;
    }
    // A new line starts answering afresh.
    void reset() {
        unanswered_ = 0;
        stale_ = false;
    }
    bool stale() const { return stale_; }

  private:
    int unanswered_ = 0;
    bool stale_ = false;
};

}  // namespace openframe::engine
