// What the poll cycle learns from the board, and what happens on the line, as
// plain values for whoever observes the cycle: the window, a recorder, a
// trend view, a command-line printer.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/protocol.h"
#include "engine/settings.h"

namespace openframe::engine {

// What a reply can teach; a Reading says which of them its pass recognised.
enum class Field : std::uint8_t {
    Version,
    Frequency,  // the seven settings, in setting order
    Power,
    PwmPeriod,
    PwmRatio,
    FastSweep,
    Sweep,
    TrackRange,
    Potentiometer,
    Measurements,  // phase, current, tracking and, in the long form, AC current
    Status,
};
inline constexpr std::size_t kFieldCount = 11;

constexpr Field field_of(Setting s) {
    return static_cast<Field>(1 + index_of(s));
}

// One pass of the cycle: the first pass (version and settings, handed over
// when the settings have been applied) or one monitoring loop (potentiometer,
// measurements and status, handed over at its last step). Values of fields
// this pass did not recognise are those of the last pass that did.
struct Reading {
    enum class Pass : std::uint8_t { First, Loop };

    Pass pass = Pass::First;
    std::uint64_t tick = 0;  // the tick that ended the pass, counted from 0
    std::bitset<kFieldCount> recognised;

    std::string version;  // "SR1.2"; empty when not recognised
    // The settings as the panel holds them after the pass: the board's
    // values, each clamped into its setting's range where it was read.
    std::array<std::int32_t, kSettingCount> settings{};
    std::int32_t potentiometer = 0;
    Measurements measurements;
    char status = '\0';  // the code character; see status_view()

    bool has(Field f) const { return recognised.test(static_cast<std::size_t>(f)); }
    bool has(Setting s) const { return has(field_of(s)); }
    void mark(Field f) { recognised.set(static_cast<std::size_t>(f)); }
};

// What happens on the line and at the panel, in the order it happens.
struct Event {
    enum class Kind : std::uint8_t {
        Connected,       // the first tick on an open link
        Disconnected,    // the link was closed
        ReadStarted,     // Read: a new first pass begins at the next tick
        SettingChanged,  // the operator moved a setting: setting, value (pending)
        SettingWritten,  // a set frame went out: setting, value, frame
        ActionSent,      // Start, Stop or Write went out: action, frame
        ReadFailed,      // error: the link's text; the step is tried again
        WriteFailed,     // error, frame: nothing more is written on this line
    };

    Kind kind = Kind::Connected;
    std::uint64_t tick = 0;  // the tick it happened on or after
    // With Connected: the line came back by itself after it was lost, as
    // the connection tells it. With Disconnected: the port was closed on
    // purpose, not lost.
    bool reconnect = false;
    bool deliberate = false;
    Setting setting = Setting::Freq;
    std::int32_t value = 0;
    Action action = Action::Write;
    std::string frame{};
    std::string error{};
    std::string reason{};  // with error: the system's own words, when known
    // With SettingChanged and ActionSent: who asked, when not the operator
    // ("alarm phase<900", "resonance scan"); empty for the operator.
    std::string origin{};
};

// Observers are told in the order they subscribed. While being told by the
// poll cycle itself they must not call back into it, nor subscribe or leave;
// the connection tells them after the cycle is done, and there they may act.
class Observer {
  public:
    virtual ~Observer() = default;
    virtual void on_reading(const Reading& reading) { (void)reading; }
    virtual void on_event(const Event& event) { (void)event; }
    // On subscribing to a line that is up: what is known of the board so
    // far, in a first pass's form (see known_of()), so that one who joins
    // late starts from the same picture as one who was there.
    virtual void on_joined(const Reading& known) { (void)known; }
};

}  // namespace openframe::engine
