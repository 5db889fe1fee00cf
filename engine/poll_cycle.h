// The timer-driven cycle that queries the board, applies its answers and
// writes the settings the operator changed.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>

#include "engine/link.h"
#include "engine/panel.h"
#include "engine/protocol.h"
#include "engine/settings.h"

namespace openframe::engine {

// The panel elements the cycle fills. All pointers must be set; the window
// (or a test) owns the elements.
struct PanelElements {
    std::array<Slider*, kSettingCount> sliders{};     // TBfreq .. TBtrr, in setting order
    std::array<TextElement*, kSettingCount> boxes{};  // Efreq .. Etrr, in setting order
    ProgressBar* PBP = nullptr;
    ProgressBar* PBC = nullptr;
    ProgressBar* PBT = nullptr;
    ProgressBar* PB = nullptr;
    ProgressBar* PBacc = nullptr;
    TextElement* Ephase = nullptr;
    TextElement* Ecurent = nullptr;
    TextElement* Etracking = nullptr;
    TextElement* Epoti = nullptr;
    TextElement* Eacc = nullptr;
    TextElement* Lacc = nullptr;
    TextElement* Esr = nullptr;
    TextElement* Ls = nullptr;
    TextElement* Lcpb = nullptr;
    Shape* Sh = nullptr;
};

class PollCycle {
  public:
    static constexpr std::int8_t kFirstLoopStep = 14;
    static constexpr std::int8_t kLastStep = 20;

    PollCycle(Link& link, const PanelElements& panel);

    // Window creation: bar colours, step 0, "waiting......." in the setting boxes.
    void start();

    // One tick. A read that fails throws LinkError and leaves poll_step as it
    // was, so the next tick tries the same step again.
    void Timer1Timer();

    // The Read button: start a new first pass on the next connected tick.
    void restart();

    // Slider change handlers: store the position, mark pending, refresh the box.
    void setting_changed(Setting s);
    void TBfreqChange() { setting_changed(Setting::Freq); }
    void TBpowerChange() { setting_changed(Setting::Power); }
    void TBpwmpChange() { setting_changed(Setting::PwmPeriod); }
    void TBpwmrChange() { setting_changed(Setting::PwmRatio); }
    void TBsweepChange() { setting_changed(Setting::FastSweep); }
    void TdsChange() { setting_changed(Setting::Sweep); }
    void TBtrrChange() { setting_changed(Setting::TrackRange); }

    std::int8_t poll_step() const { return poll_step_; }
    const SettingStore& store() const { return store_; }

  private:
    void perform_step();
    void send(const std::string& frame);
    std::size_t read();
    void discard_read() { read(); }
    void read_setting(Setting s, char next_query);
    void apply_settings();
    void show_waiting();
    void show_potentiometer();
    void show_measurements();
    void show_status();

    Link& link_;
    PanelElements panel_;
    SettingStore store_;
    ReplyBuffer buffer_;
    std::int8_t poll_step_ = 0;
    // Settings whose reply was recognised in the current first pass; only
    // those are put on the sliders, so a missed reply never invents a value.
    std::bitset<kSettingCount> answered_;
};

}  // namespace openframe::engine
