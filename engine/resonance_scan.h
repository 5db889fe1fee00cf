// The resonance scan: steps the frequency through a plan at a capped power
// and takes the measurements, then puts the board back as it was. It acts
// only through the board's door, with the same moves and actions as any
// other actor, so every frame still goes out at the cycle's own slots and
// the cycle keeps its timing, and a Stop from anyone else ends it.
//
// The scan only notes what it is told; its owner calls step() after every
// tick, and that is where it acts.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/board.h"
#include "engine/poll_cycle.h"
#include "engine/reading.h"
#include "engine/scan_plan.h"

namespace openframe::engine {

// Ticks per index: the loop the frequency is written in, and the loop after
// it, whose measurement is taken.
inline constexpr int kLoopTicks = PollCycle::kLastStep - PollCycle::kFirstLoopStep + 1;
inline constexpr int kScanTicksPerIndex = 2 * kLoopTicks;

// Ticks a whole scan of plan takes at the cycle's pace: preparing, two loops
// per index, then the restore and the loop that confirms it.
std::int64_t scan_ticks(const ScanPlan& plan);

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
        Done,       // restored, or the restore is owed (restore_owed())
    };
    enum class End : std::uint8_t {
        None,       // still running
        Finished,   // every index measured
        Cancelled,  // by the operator
        Abandoned,  // its owner went away (a window closed, a program ending)
        Status,     // the board reported a status other than ON (or OFF before the start)
        NoReply,    // measurements or status missing for two loops in a row
        ReadFailed,
        WriteFailed,
        Disconnected,
        Stopped,  // someone else sent Stop: stopped_by() says who
    };

    // Who the scan's own moves and actions come from, as events name it.
    static constexpr std::string_view kOrigin = "resonance scan";

    // Takes the frequency, power and tracking range the cycle holds as the
    // ones to put back: the board's settings must have been read. Subscribes
    // to the cycle; do not construct or destroy it while the cycle is telling
    // its observers. Throws ScanPlanError for a plan it cannot run.
    ResonanceScan(Board& board, ScanPlan plan);
    ~ResonanceScan() override;
    ResonanceScan(const ResonanceScan&) = delete;
    ResonanceScan& operator=(const ResonanceScan&) = delete;

    // After every tick of the cycle.
    void step();
    // The operator stops the scan: the output is stopped at once if the scan
    // started it, and the settings go back at the next write slot.
    void cancel();
    // As cancel(), when whoever runs the scan goes away.
    void abandon();

    Phase phase() const { return phase_; }
    bool done() const { return phase_ == Phase::Done; }
    End end() const { return end_; }
    // Done, and everything changed went back to the board: the frames went
    // out and the board answered after them.
    bool restored() const { return restored_; }

    const ScanPlan& plan() const { return plan_; }
    const std::vector<std::int32_t>& indices() const { return indices_; }
    const std::vector<ScanPoint>& points() const { return points_; }
    ScanSummary summary() const { return summarise(points_); }
    // The index to apply: only a scan that measured its whole range
    // suggests one, as a part of the range may miss the resonance.
    std::optional<std::int32_t> suggestion() const;
    std::int32_t before(Setting s) const;
    bool was_on() const { return was_on_; }
    bool started_output() const { return started_output_; }
    // The scan started the output and has not been able to stop it.
    bool output_left_on() const { return started_output_ && !stop_sent_; }
    // The board may still be driving at the scan's settings: the output was
    // on or started and the board has not confirmed that it is back.
    bool may_be_driving() const { return (was_on_ || started_output_) && !restored_; }
    // The scan had changed the board's power and tracking range.
    bool prepared() const { return prepared_; }
    // The last frequency index that went out, while stepping.
    std::int32_t last_frequency() const { return last_frequency_; }
    // The line was lost before everything went back. A new connection reads
    // the board before it writes anything; once that first pass has read the
    // scan's settings, the scan puts them back (and stops an output it
    // started), restoring again. Keep calling step() while this holds.
    bool restore_owed() const { return owed_; }
    // The status code that ended the scan, with End::Status.
    char status_seen() const { return status_seen_; }
    // The link's text, with End::ReadFailed or End::WriteFailed.
    const std::string& failure() const { return failure_; }
    // Who stopped the output, with End::Stopped: an event's origin ("alarm
    // Phase below 900"), empty for the operator.
    const std::string& stopped_by() const { return stopped_by_; }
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
            Reread,   // a first pass read the scan's settings
            Stopped,  // someone else's Stop went out
        };
        Kind kind = Kind::Loop;
        bool answered = false;  // any reply recognised
        bool has_measurements = false;
        bool has_status = false;
        Measurements measurements{};
        char status = '\0';
        std::int32_t value = 0;  // the frequency written
        std::string error{};     // or who stopped the output
    };

    void take(const Seen& seen);
    void take_loop(const Seen& seen);
    void prepare();
    void start_output_when_prepared();
    void move_to_index();
    // Ends the scan for why and starts putting the board back.
    void stop(End why);
    // Stops an output the scan started and moves its settings back.
    void put_back();
    void check_restore();
    void line_lost();

    Board& door_;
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
    bool prepared_ = false;
    bool connected_ = true;
    bool owed_ = false;
    // Every restore frame went out; a loop the board answers after them
    // confirms that the line carried them.
    bool restore_written_ = false;
    std::int32_t last_frequency_ = -1;
    std::size_t next_ = 0;  // into indices_
    bool frequency_pending_ = false;
    int loops_since_write_ = 0;
    int missing_in_row_ = 0;
    int restore_ticks_ = 0;
    char status_seen_ = '\0';
    std::string failure_;
    std::string stopped_by_;
    std::vector<ScanPoint> points_;
};

// Whether whoever reports a lost line's restore opens the line again and so
// can still carry it out (the panel), or ends (a command).
enum class Reconnects : std::uint8_t { Yes, No };

// "Resonance scan finished", "... cancelled", "... aborted: the board
// reported Status - Overcurrent": what ended it, without the restore.
std::string end_text(const ResonanceScan& scan);
// What became of the settings and the output: restored, or what is left and
// whether the board may still be driving.
std::string restore_text(const ResonanceScan& scan, Reconnects reconnects = Reconnects::Yes);
// Both, as one message.
std::string outcome_text(const ResonanceScan& scan, Reconnects reconnects = Reconnects::Yes);

}  // namespace openframe::engine
