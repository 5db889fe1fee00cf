// The resonance scan: steps the frequency through a plan at a capped power
// and takes the measurements, then puts the board back as it was. It drives
// the poll cycle only through the operator's moves and actions, so every
// frame still goes out at the cycle's own slots and the cycle keeps its
// timing.
//
// Observers may not call into the cycle while being told, so the scan only
// notes what it is told; its owner calls step() after every tick, and that is
// where it acts.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "engine/poll_cycle.h"
#include "engine/reading.h"
#include "engine/scan_plan.h"

namespace openframe::engine {

// Ticks per index: the loop the frequency is written in, and the loop after
// it, whose measurement is taken.
inline constexpr int kLoopTicks = PollCycle::kLastStep - PollCycle::kFirstLoopStep + 1;
inline constexpr int kScanTicksPerIndex = 2 * kLoopTicks;

// The settings a scan changes and puts back.
inline constexpr std::array<Setting, 3> kScanSettings{Setting::Freq, Setting::Power,
                                                      Setting::TrackRange};

class ResonanceScan final : public Observer {
  public:
    enum class Phase : std::uint8_t {
        Waiting,    // for a loop that says whether the output is on
        Preparing,  // tracking range 0 and the power cap on their way out
        Stepping,
        Restoring,  // the settings before the scan on their way back
        Done,
    };
    enum class End : std::uint8_t {
        None,          // still running
        Finished,      // every index measured
        Cancelled,     // by the operator
        WindowClosed,  // the operator closed the scan's window
        Status,        // the board reported a status other than ON (or OFF before the start)
        NoReply,       // measurements or status missing for two loops in a row
        ReadFailed,
        WriteFailed,
        Disconnected,
    };

    // Takes the frequency, power and tracking range the cycle holds as the
    // ones to put back: the board's settings must have been read. Subscribes
    // to the cycle; do not construct or destroy it while the cycle is telling
    // its observers. Throws ScanPlanError for a plan it cannot run.
    ResonanceScan(PollCycle& cycle, ScanPlan plan);
    ~ResonanceScan() override;
    ResonanceScan(const ResonanceScan&) = delete;
    ResonanceScan& operator=(const ResonanceScan&) = delete;

    // After every tick of the cycle.
    void step();
    // The operator stops the scan: the output is stopped at once if the scan
    // started it, and the settings go back at the next write slot.
    void cancel(End why = End::Cancelled);

    Phase phase() const { return phase_; }
    bool done() const { return phase_ == Phase::Done; }
    End end() const { return end_; }
    // Done, and everything changed went back to the board.
    bool restored() const { return restored_; }

    const ScanPlan& plan() const { return plan_; }
    const std::vector<std::int32_t>& indices() const { return indices_; }
    const std::vector<ScanPoint>& points() const { return points_; }
    ScanSummary summary() const { return summarise(points_); }
    std::int32_t before(Setting s) const;
    bool was_on() const { return was_on_; }
    // The scan started the output and has not been able to stop it.
    bool output_left_on() const { return started_output_ && !stop_sent_; }
    // The port closed before everything went back. A new connection reads
    // the board before it writes anything; once that first pass has read the
    // scan's settings, the scan puts them back (and stops an output it
    // started), restoring again. Keep calling step() while this holds.
    bool restore_owed() const { return owed_; }
    // The status code that ended the scan, with End::Status.
    char status_seen() const { return status_seen_; }
    // The link's text, with End::ReadFailed or End::WriteFailed.
    const std::string& failure() const { return failure_; }
    // Ticks still to come at the cycle's pace, restoring included.
    std::int64_t ticks_left() const;

    void on_reading(const Reading& reading) override;
    void on_event(const Event& event) override;

  private:
    // What the cycle told since the last step, in order.
    struct Seen {
        enum class Kind : std::uint8_t {
            Loop,
            FrequencyWritten,
            ReadFailed,
            WriteFailed,
            Lost,
            Reread,  // a first pass read the scan's settings
        };
        Kind kind = Kind::Loop;
        bool has_measurements = false;
        bool has_status = false;
        Measurements measurements{};
        char status = '\0';
        std::string error{};
    };

    void take(const Seen& seen);
    void take_loop(const Seen& seen);
    void prepare();
    void start_output_when_prepared();
    void move_to_index();
    void finish_if_restored();
    void end_at_once(End why);
    void restore_after_reconnect();

    PollCycle& cycle_;
    ScanPlan plan_;
    std::vector<std::int32_t> indices_;
    std::array<std::int32_t, kScanSettings.size()> before_{};
    std::deque<Seen> seen_;
    Phase phase_ = Phase::Waiting;
    End end_ = End::None;
    bool restored_ = false;
    bool was_on_ = false;
    bool started_output_ = false;  // the scan sent Start
    bool stop_sent_ = false;
    bool connected_ = true;
    bool owed_ = false;
    std::size_t next_ = 0;  // into indices_
    bool frequency_pending_ = false;
    int loops_since_write_ = 0;
    int missing_in_row_ = 0;
    int restore_ticks_ = 0;
    char status_seen_ = '\0';
    std::string failure_;
    std::vector<ScanPoint> points_;
};

// "Resonance scan finished", "... cancelled", "... aborted: the board
// reported Status - Overcurrent": what ended it, without the restore.
std::string end_text(const ResonanceScan& scan);
// What became of the settings and the output: restored, or what is left.
std::string restore_text(const ResonanceScan& scan);

}  // namespace openframe::engine
