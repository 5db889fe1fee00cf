#include "engine/resonance_scan.h"

#include <algorithm>

namespace openframe::engine {

namespace {

// The settings go back at the next write slot; a cycle that has not written
// them within three loops will not.
constexpr int kRestoreTicks = 3 * kLoopTicks;

constexpr char kStatusOn = '1';
constexpr char kStatusOff = '0';

}  // namespace

ResonanceScan::ResonanceScan(PollCycle& cycle, ScanPlan plan)
    : cycle_(cycle), plan_(plan), indices_(plan.indices()) {
    check_plan(plan_);
    for (std::size_t i = 0; i < kScanSettings.size(); ++i) {
        before_[i] = cycle_.position(kScanSettings[i]);
    }
    cycle_.subscribe(*this);
}

ResonanceScan::~ResonanceScan() {
    cycle_.unsubscribe(*this);
}

std::int32_t ResonanceScan::before(Setting s) const {
    const auto at = std::find(kScanSettings.begin(), kScanSettings.end(), s);
    return at == kScanSettings.end()
               ? cycle_.position(s)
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
    Seen seen{.kind = Seen::Kind::Loop,
              .has_measurements = reading.has(Field::Measurements),
              .has_status = reading.has(Field::Status),
              .measurements = reading.measurements,
              .status = reading.status};
    seen_.push_back(std::move(seen));
}

void ResonanceScan::on_event(const Event& event) {
    switch (event.kind) {
        case Event::Kind::SettingWritten:
            if (event.letter == info(Setting::Freq).letter) {
                seen_.push_back({.kind = Seen::Kind::FrequencyWritten});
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
        default:
            break;
    }
}

void ResonanceScan::step() {
    while (!seen_.empty() && phase_ != Phase::Done) {
        const Seen seen = std::move(seen_.front());
        seen_.pop_front();
        take(seen);
    }
    if (owed_ && std::any_of(seen_.begin(), seen_.end(),
                             [](const Seen& s) { return s.kind == Seen::Kind::Reread; })) {
        restore_after_reconnect();
    }
    seen_.clear();
    if (phase_ == Phase::Preparing) {
        start_output_when_prepared();
    } else if (phase_ == Phase::Restoring) {
        finish_if_restored();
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
            if (phase_ == Phase::Stepping && frequency_pending_) {
                frequency_pending_ = false;
                loops_since_write_ = 0;
            }
            break;
        case Seen::Kind::ReadFailed:
            // While restoring, the cycle tries the step again; its owner
            // decides whether the port is given up.
            if (phase_ != Phase::Restoring) {
                failure_ = seen.error;
                cancel(End::ReadFailed);
            }
            break;
        case Seen::Kind::WriteFailed:
            failure_ = seen.error;
            end_at_once(End::WriteFailed);
            break;
        case Seen::Kind::Lost:
            connected_ = false;
            if (phase_ == Phase::Restoring) {
                // What was still pending is dropped with the old line.
                phase_ = Phase::Done;
                owed_ = true;
            } else {
                cancel(End::Disconnected);
            }
            break;
        case Seen::Kind::Reread:
            break;
    }
}

void ResonanceScan::take_loop(const Seen& seen) {
    if (phase_ == Phase::Restoring) {
        return;
    }
    missing_in_row_ = seen.has_measurements && seen.has_status ? 0 : missing_in_row_ + 1;
    if (missing_in_row_ >= 2) {
        cancel(End::NoReply);
        return;
    }
    if (seen.has_status) {
        if (phase_ == Phase::Waiting) {
            if (seen.status != kStatusOn && seen.status != kStatusOff) {
                status_seen_ = seen.status;
                cancel(End::Status);
                return;
            }
            was_on_ = seen.status == kStatusOn;
            prepare();
            return;
        }
        if ((was_on_ || started_output_) && seen.status != kStatusOn) {
            status_seen_ = seen.status;
            cancel(End::Status);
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
        cancel(End::Finished);
    } else {
        move_to_index();
    }
}

void ResonanceScan::prepare() {
    phase_ = Phase::Preparing;
    // Tracking off first, so the board stays on the frequencies written, and
    // the power down to the cap before the output is started.
    cycle_.move_setting(Setting::TrackRange, 0);
    cycle_.move_setting(Setting::Power, plan_.power);
    start_output_when_prepared();
}

void ResonanceScan::start_output_when_prepared() {
    const SettingStore& store = cycle_.store();
    if (store.pending(Setting::Power) || store.pending(Setting::TrackRange)) {
        return;
    }
    if (!was_on_) {
        cycle_.send_action(Action::Start);
        if (cycle_.write_failed()) {
            return;  // the WriteFailed event ends the scan at the next step
        }
        started_output_ = true;
    }
    phase_ = Phase::Stepping;
    move_to_index();
}

void ResonanceScan::move_to_index() {
    cycle_.move_setting(Setting::Freq, indices_[next_]);
    // A frequency the cycle already holds goes out nowhere: its loops count
    // from the next one.
    frequency_pending_ = cycle_.store().pending(Setting::Freq);
    loops_since_write_ = 0;
}

void ResonanceScan::cancel(End why) {
    if (phase_ == Phase::Restoring || phase_ == Phase::Done) {
        return;
    }
    end_ = why;
    phase_ = Phase::Restoring;
    restore_ticks_ = 0;
    // The output first: a board the scan started must not go on being driven
    // while the settings wait for their write slot.
    if (started_output_ && connected_ && !cycle_.write_failed()) {
        cycle_.send_action(Action::Stop);
        stop_sent_ = !cycle_.write_failed();
    }
    // Even on a closed port: held pending, they go out once it is open again.
    for (std::size_t i = 0; i < kScanSettings.size(); ++i) {
        cycle_.move_setting(kScanSettings[i], before_[i]);
    }
    if (!connected_ || cycle_.write_failed()) {
        phase_ = Phase::Done;
        owed_ = !connected_ && !cycle_.write_failed();
        return;
    }
    finish_if_restored();
}

void ResonanceScan::restore_after_reconnect() {
    owed_ = false;
    connected_ = true;
    phase_ = Phase::Restoring;
    restore_ticks_ = 0;
    if (started_output_ && !stop_sent_) {
        cycle_.send_action(Action::Stop);
        stop_sent_ = !cycle_.write_failed();
    }
    for (std::size_t i = 0; i < kScanSettings.size(); ++i) {
        cycle_.move_setting(kScanSettings[i], before_[i]);
    }
    if (cycle_.write_failed()) {
        phase_ = Phase::Done;
        return;
    }
    finish_if_restored();
}

void ResonanceScan::finish_if_restored() {
    const SettingStore& store = cycle_.store();
    if (std::none_of(kScanSettings.begin(), kScanSettings.end(),
                     [&](Setting s) { return store.pending(s); })) {
        phase_ = Phase::Done;
        restored_ = !started_output_ || stop_sent_;
    }
}

void ResonanceScan::end_at_once(End why) {
    if (end_ == End::None) {
        end_ = why;
    }
    phase_ = Phase::Done;
    restored_ = false;
}

std::int64_t ResonanceScan::ticks_left() const {
    const auto remaining = static_cast<std::int64_t>(indices_.size() - next_);
    switch (phase_) {
        case Phase::Waiting:
        case Phase::Preparing:
            return (remaining + 1) * kScanTicksPerIndex + kLoopTicks;
        case Phase::Stepping:
            return remaining * kScanTicksPerIndex + kLoopTicks;
        case Phase::Restoring:
            return kLoopTicks;
        case Phase::Done:
            break;
    }
    return 0;
}

}  // namespace openframe::engine
