#include "engine/resonance_scan.h"

#include <algorithm>

namespace openframe::engine {

namespace {

// The settings go back at the next write slot and the board answers in the
// loop after it; a restore not confirmed within three loops will not be.
constexpr int kRestoreTicks = 3 * kLoopTicks;

constexpr std::int64_t kRestoreAndConfirmTicks = 2 * kLoopTicks;

}  // namespace

std::int64_t scan_ticks(const ScanPlan& plan) {
    const auto count = static_cast<std::int64_t>(plan.indices().size());
    return (count + 1) * kScanTicksPerIndex + kRestoreAndConfirmTicks;
}

ResonanceScan::ResonanceScan(Board& board, ScanPlan plan)
    : door_(board), plan_(plan), indices_(plan.indices()) {
    check_plan(plan_);
    for (std::size_t i = 0; i < kScanSettings.size(); ++i) {
        before_[i] = door_.board().value(kScanSettings[i]);
    }
    door_.subscribe(*this);
}

ResonanceScan::~ResonanceScan() {
    door_.unsubscribe(*this);
}

std::optional<std::int32_t> ResonanceScan::suggestion() const {
    if (end_ != End::Finished) {
        return std::nullopt;
    }
    return summary().suggested_index;
}

std::int32_t ResonanceScan::before(Setting s) const {
    const auto at = std::find(kScanSettings.begin(), kScanSettings.end(), s);
    return at == kScanSettings.end()
               ? door_.board().value(s)
               : before_[static_cast<std::size_t>(at - kScanSettings.begin())];
}

void ResonanceScan::on_reading(const Reading& reading) {
    if (reading.pass != Reading::Pass::Loop) {
        if (std::all_of(kScanSettings.begin(), kScanSettings.end(),
                        [&](Setting s) { return reading.has(s); })) {
            seen_.push_back({.kind = Seen::Kind::Reread});
        }
        return;
    }
    seen_.push_back({.kind = Seen::Kind::Loop,
                     .answered = reading.recognised.any(),
                     .has_measurements = reading.has(Field::Measurements),
                     .has_status = reading.has(Field::Status),
                     .measurements = reading.measurements,
                     .status = reading.status});
}

void ResonanceScan::on_event(const Event& event) {
    switch (event.kind) {
        case Event::Kind::SettingWritten:
            if (event.setting == Setting::Freq) {
                seen_.push_back({.kind = Seen::Kind::FrequencyWritten, .value = event.value});
            }
            break;
        case Event::Kind::ReadFailed:
            seen_.push_back({.kind = Seen::Kind::ReadFailed, .error = event.error});
            break;
        case Event::Kind::WriteFailed:
            seen_.push_back({.kind = Seen::Kind::WriteFailed, .error = event.error});
            break;
        case Event::Kind::Disconnected:
            seen_.push_back({.kind = Seen::Kind::Lost});
            break;
        case Event::Kind::ActionSent:
            if (event.action == Action::Stop && event.origin != kOrigin) {
                seen_.push_back({.kind = Seen::Kind::Stopped, .error = event.origin});
            }
            break;
        default:
            break;
    }
}

void ResonanceScan::step() {
    while (!seen_.empty()) {
        const Seen seen = std::move(seen_.front());
        seen_.pop_front();
        take(seen);
    }
    if (phase_ == Phase::Preparing) {
        start_output_when_prepared();
    } else if (phase_ == Phase::Restoring) {
        check_restore();
        if (phase_ == Phase::Restoring && ++restore_ticks_ > kRestoreTicks) {
            phase_ = Phase::Done;
        }
    }
}

void ResonanceScan::take(const Seen& seen) {
    switch (seen.kind) {
        case Seen::Kind::Loop:
            take_loop(seen);
            break;
        case Seen::Kind::FrequencyWritten:
            last_frequency_ = seen.value;
            if (phase_ == Phase::Stepping && frequency_pending_) {
                frequency_pending_ = false;
                loops_since_write_ = 0;
            }
            break;
        case Seen::Kind::ReadFailed:
        case Seen::Kind::WriteFailed:
        case Seen::Kind::Lost:
            if (phase_ == Phase::Done && !owed_) {
                break;  // over and done with before the line went
            }
            if (seen.kind == Seen::Kind::Lost) {
                stop(End::Disconnected);
                line_lost();
                break;
            }
            // The line is as good as lost: nothing the cycle writes on it now
            // can be trusted to arrive. Whoever owns the line closes it.
            if (end_ == End::None) {
                failure_ = seen.error;
            }
            stop(seen.kind == Seen::Kind::ReadFailed ? End::ReadFailed : End::WriteFailed);
            if (seen.kind == Seen::Kind::WriteFailed) {
                line_lost();
            }
            break;
        case Seen::Kind::Stopped:
            if (phase_ == Phase::Restoring || phase_ == Phase::Done) {
                break;
            }
            // The output is off whoever stopped it: the scan measures
            // nothing more, and its own Stop is not needed.
            stop_sent_ = started_output_;
            stopped_by_ = seen.error;
            stop(End::Stopped);
            break;
        case Seen::Kind::Reread:
            if (owed_) {
                // The new line's first pass has read the board as the scan
                // left it; now the old settings can go out.
                owed_ = false;
                connected_ = true;
                phase_ = Phase::Restoring;
                restore_ticks_ = 0;
                put_back();
            }
            break;
    }
}

void ResonanceScan::take_loop(const Seen& seen) {
    if (phase_ == Phase::Restoring) {
        if (restore_written_ && seen.answered) {
            phase_ = Phase::Done;
            restored_ = !started_output_ || stop_sent_;
        }
        return;
    }
    if (phase_ == Phase::Done) {
        return;
    }
    missing_in_row_ = seen.has_measurements && seen.has_status ? 0 : missing_in_row_ + 1;
    if (missing_in_row_ >= 2) {
        stop(End::NoReply);
        return;
    }
    if (seen.has_status) {
        if (phase_ == Phase::Waiting) {
            if (seen.status != kStatusOn && seen.status != kStatusOff) {
                status_seen_ = seen.status;
                stop(End::Status);
                return;
            }
            was_on_ = seen.status == kStatusOn;
            prepare();
            return;
        }
        if ((was_on_ || started_output_) && seen.status != kStatusOn) {
            status_seen_ = seen.status;
            stop(End::Status);
            return;
        }
    }
    if (phase_ != Phase::Stepping || frequency_pending_) {
        return;
    }
    // The loop the frequency went out in is waited; the one after it counts.
    ++loops_since_write_;
    if (loops_since_write_ < 2 || !seen.has_measurements) {
        return;
    }
    points_.push_back({.index = indices_[next_], .measurements = seen.measurements});
    ++next_;
    if (next_ == indices_.size()) {
        stop(End::Finished);
    } else {
        move_to_index();
    }
}

void ResonanceScan::prepare() {
    phase_ = Phase::Preparing;
    prepared_ = true;
    // Tracking off first, so the board stays on the frequencies written, and
    // the power down to the cap before the output is started.
    if (door_.move_setting(Setting::TrackRange, 0, kOrigin) == Outcome::Refused ||
        door_.move_setting(Setting::Power, plan_.power, kOrigin) == Outcome::Refused) {
        stop(End::Disconnected);
        return;
    }
    start_output_when_prepared();
}

void ResonanceScan::start_output_when_prepared() {
    const BoardState& board = door_.board();
    if (board.pending(Setting::Power) || board.pending(Setting::TrackRange)) {
        return;
    }
    if (!was_on_) {
        if (door_.send_action(Action::Start, kOrigin) == Outcome::Refused) {
            return;  // the line's failure ends the scan at the next step
        }
        started_output_ = true;
    }
    phase_ = Phase::Stepping;
    move_to_index();
}

void ResonanceScan::move_to_index() {
    door_.move_setting(Setting::Freq, indices_[next_], kOrigin);
    // A frequency the cycle already holds goes out nowhere: its loops count
    // from the next one.
    frequency_pending_ = door_.board().pending(Setting::Freq);
    loops_since_write_ = 0;
}

void ResonanceScan::cancel() {
    stop(End::Cancelled);
}

void ResonanceScan::abandon() {
    stop(End::Abandoned);
}

void ResonanceScan::stop(End why) {
    if (end_ == End::None) {
        end_ = why;
    }
    if (phase_ == Phase::Restoring || phase_ == Phase::Done) {
        return;
    }
    phase_ = Phase::Restoring;
    restore_ticks_ = 0;
    if (!connected_ || !door_.takes_commands()) {
        line_lost();
        return;
    }
    put_back();
}

void ResonanceScan::put_back() {
    restore_written_ = false;
    // The output first: a board the scan started must not go on being driven
    // while the settings wait for their write slot.
    if (started_output_ && !stop_sent_) {
        stop_sent_ = door_.send_action(Action::Stop, kOrigin) == Outcome::Done;
        if (!stop_sent_) {
            line_lost();
            return;
        }
    }
    for (std::size_t i = 0; i < kScanSettings.size(); ++i) {
        if (door_.move_setting(kScanSettings[i], before_[i], kOrigin) == Outcome::Refused) {
            line_lost();
            return;
        }
    }
    check_restore();
}

void ResonanceScan::check_restore() {
    const BoardState& board = door_.board();
    if (std::none_of(kScanSettings.begin(), kScanSettings.end(),
                     [&](Setting s) { return board.pending(s); })) {
        restore_written_ = true;
    }
}

void ResonanceScan::line_lost() {
    // Whatever went out on the failing line may not have arrived, a Stop
    // included; the next connection's first pass tells where the board stands.
    connected_ = false;
    owed_ = true;
    restored_ = false;
    restore_written_ = false;
    stop_sent_ = false;
    phase_ = Phase::Done;
}

std::int64_t ResonanceScan::ticks_left() const {
    const auto remaining = static_cast<std::int64_t>(indices_.size() - next_);
    switch (phase_) {
        case Phase::Waiting:
        case Phase::Preparing:
            return (remaining + 1) * kScanTicksPerIndex + kRestoreAndConfirmTicks;
        case Phase::Stepping:
            return remaining * kScanTicksPerIndex + kRestoreAndConfirmTicks;
        case Phase::Restoring:
            return kRestoreAndConfirmTicks;
        case Phase::Done:
            break;
    }
    return 0;
}

}  // namespace openframe::engine
