#include "engine/poll_cycle.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

namespace openframe::engine {

namespace {

enum class Read : std::uint8_t {
    None,
    Reply,    // read into the reply buffer, then look at it
    Discard,  // read and throw away what came
};

enum class Then : std::uint8_t {
    Nothing,
    BeginFirstPass,
    ApplySettings,  // what the pass read becomes what is known; hands it over
    BeginLoop,      // the write slot: every pending setting goes out
    HandOverLoop,
};

}  // namespace

// One row of the cycle, done left to right: read, learn from the reply, then,
// send a query, read once more to throw away what has come meanwhile.
struct PollCycle::Step {
    Read read;
    std::optional<Field> learns;
    Then then;
    std::string_view asks;  // the query letters; "SR" is the version query
    bool discards_after;

    bool learns_status_next() const { return asks == "b"; }
};

// clang-format off
const std::array<PollCycle::Step, PollCycle::kLastStep + 1> PollCycle::kSteps{{
    //  read          learns                     then                   asks   discards after
    {Read::Discard, std::nullopt,           Then::BeginFirstPass, "SR", false},  //  0
    {Read::None,    std::nullopt,           Then::Nothing,        "",   false},  //  1 the version
    {Read::None,    std::nullopt,           Then::Nothing,        "",   false},  //  2 reply is slow
    {Read::Reply,   Field::Version,         Then::Nothing,        "f",  false},  //  3
    {Read::Reply,   Field::Frequency,       Then::Nothing,        "s",  false},  //  4
    {Read::Reply,   Field::FastSweep,       Then::Nothing,        "w",  false},  //  5
    {Read::Reply,   Field::PwmPeriod,       Then::Nothing,        "m",  false},  //  6
    {Read::Reply,   Field::PwmRatio,        Then::Nothing,        "p",  false},  //  7
    {Read::Reply,   Field::Power,           Then::Nothing,        "d",  false},  //  8
    {Read::Reply,   Field::Sweep,           Then::Nothing,        "r",  false},  //  9
    {Read::Reply,   Field::TrackRange,      Then::ApplySettings,  "",   false},  // 10
    {Read::Discard, std::nullopt,           Then::Nothing,        "",   false},  // 11
    {Read::Discard, std::nullopt,           Then::Nothing,        "",   false},  // 12
    {Read::Discard, std::nullopt,           Then::Nothing,        "",   false},  // 13
    {Read::None,    std::nullopt,           Then::BeginLoop,      "",   true},   // 14 write slot
    {Read::None,    std::nullopt,           Then::Nothing,        "t",  true},   // 15
    {Read::None,    std::nullopt,           Then::Nothing,        "",   false},  // 16 t is slow
    {Read::Reply,   Field::Potentiometer,   Then::Nothing,        "",   false},  // 17
    {Read::None,    std::nullopt,           Then::Nothing,        "?",  true},   // 18
    {Read::Reply,   Field::Measurements,    Then::Nothing,        "b",  true},   // 19
    {Read::Reply,   Field::Status,          Then::HandOverLoop,   "",   true},   // 20
}};
// clang-format on

PollCycle::PollCycle(Link& link, OnRead on_read) : link_(link), on_read_(on_read) {}

void PollCycle::subscribe(Observer& observer) {
    observers_.push_back(&observer);
    if (was_connected_ && link_.connected()) {
        observer.on_joined(known_of(board_));
    }
}

void PollCycle::unsubscribe(Observer& observer) {
    std::erase(observers_, &observer);
}

void PollCycle::tick() {
    buffer_.clear();
    ++ticks_;
    if (!link_.connected()) {
        if (was_connected_) {
            was_connected_ = false;
            board_.forget();
            publish({.kind = Event::Kind::Disconnected});
        }
        return;
    }
    if (!was_connected_) {
        begin_connection();
    }
    try {
        perform(kSteps[static_cast<std::size_t>(poll_step_)]);
    } catch (const LinkError& error) {
        // The step is not done: the next tick tries it again.
        publish({.kind = Event::Kind::ReadFailed, .error = error.what(), .reason = error.reason()});
        return;
    }
    ++poll_step_;
    if (poll_step_ > kLastStep) {
        poll_step_ = kFirstLoopStep;
    }
}

void PollCycle::begin_connection() {
    // A new connection may reach a board that was power-cycled or replaced:
    // its values are read afresh before anything is written.
    was_connected_ = true;
    write_failed_ = false;
    poll_step_ = 0;
    board_.forget();
    publish({.kind = Event::Kind::Connected});
}

void PollCycle::perform(const Step& step) {
    if (step.read != Read::None) {
        read_reply();
    }
    if (step.learns) {
        learn(*step.learns);
    }
    switch (step.then) {
        case Then::Nothing:
            break;
        case Then::BeginFirstPass:
            reading_.pass = Reading::Pass::First;
            reading_.recognised.reset();
            reading_.version.clear();
            clamped_.fill(false);
            break;
        case Then::ApplySettings:
            apply_first_pass();
            publish_reading();
            break;
        case Then::BeginLoop:
            reading_.pass = Reading::Pass::Loop;
            reading_.recognised.reset();
            write_pending();
            break;
        case Then::HandOverLoop:
            publish_reading();
            break;
    }
    if (step.asks == "SR") {
        send(version_query_frame());
    } else if (!step.asks.empty()) {
        if (step.learns_status_next() && board_.start_unanswered()) {
            status_asked_after_start_ = true;
        }
        send(query_frame(step.asks.front()));
    }
    if (step.discards_after) {
        read_reply();
    }
}

void PollCycle::read_reply() {
    const std::size_t got = link_.read(std::span<char>(buffer_.data(), kReadCount));
    if (tap_ != nullptr && got > 0) {
        tap_->on_wire(WireDirection::In, std::string_view(buffer_.data(), got), ticks_, poll_step_);
    }
}

void PollCycle::learn(Field field) {
    const std::string_view reply = buffer_.view();
    switch (field) {
        case Field::Version:
            if (!reply_matches(reply, "SR")) {
                return;
            }
            reading_.version = version_text(reply);
            break;
        case Field::Potentiometer:
            if (!reply_matches(reply, "t")) {
                return;
            }
            reading_.potentiometer = read_field(reply, 4);
            break;
        case Field::Measurements:
            if (!reply_matches(reply, "?")) {
                return;
            }
            reading_.measurements = read_measurements(reply);
            break;
        case Field::Status:
            // A reply cut before its code byte carries no status: the zero
            // the buffer holds there, taken as a code, would be recorded and
            // would count as the board leaving ON.
            if (!reply_matches(reply, "b") || status_code(reply) == '\0') {
                return;
            }
            reading_.status = status_code(reply);
            board_.set_status(reading_.status);
            if (status_asked_after_start_) {
                status_asked_after_start_ = false;
                board_.set_start_unanswered(false);
            }
            break;
        default: {
            const auto s = static_cast<Setting>(static_cast<std::size_t>(field) - 1);
            if (!reply_matches(reply, std::string_view(&info(s).letter, 1))) {
                return;
            }
            const std::int32_t value = read_field(reply, 4);
            const std::int32_t clamped = std::clamp(value, info(s).minimum, info(s).maximum);
            reading_.settings[index_of(s)] = clamped;
            clamped_[index_of(s)] = clamped != value;
            break;
        }
    }
    reading_.mark(field);
}

void PollCycle::apply_first_pass() {
    // Only settings the board answered are learnt: a missed reply never
    // invents a value. On the panel a setting whose slider has to move for
    // the board's value writes it back, as does a value outside the setting's
    // range, held clamped, so the board holds what the panel shows.
    if (reading_.has(Field::Version)) {
        board_.set_version(reading_.version);
    }
    for (const Setting s : kAllSettings) {
        if (!reading_.has(s)) {
            continue;
        }
        const std::int32_t read = reading_.settings[index_of(s)];
        if (on_read_ == OnRead::LearnOnly) {
            board_.set_pending(s, false);
            moved_by_[index_of(s)].clear();
        } else if (read != board_.value(s) || clamped_[index_of(s)]) {
            // The panel's own write-back, whoever moved the setting before.
            board_.set_pending(s, true);
            moved_by_[index_of(s)].clear();
        }
        board_.set_value(s, read);
        board_.set_on_board(s, read);
        board_.set_known(s);
    }
}

void PollCycle::write_pending() {
    for (const Setting s : kAllSettings) {
        if (board_.pending(s)) {
            write_setting(s);
        }
    }
}

void PollCycle::write_setting(Setting s) {
    const std::int32_t value = board_.value(s);
    board_.set_pending(s, false);
    std::string origin = std::exchange(moved_by_[index_of(s)], {});
    const std::string frame = set_frame(kUnitAddress, info(s).letter, value);
    if (send(frame)) {
        board_.set_on_board(s, value);
        publish({.kind = Event::Kind::SettingWritten,
                 .setting = s,
                 .value = value,
                 .frame = frame,
                 .origin = std::move(origin)});
    }
}

bool PollCycle::takes_commands() const {
    return link_.connected() && !write_failed_;
}

Outcome PollCycle::read_again() {
    if (!takes_commands()) {
        return Outcome::Refused;
    }
    poll_step_ = 0;
    publish({.kind = Event::Kind::ReadStarted});
    return Outcome::Done;
}

Outcome PollCycle::move_setting(Setting s, std::int32_t position, std::string_view origin) {
    // A move with no line to carry it would be held for a board that is not
    // there, and the next line reads the board before it writes anything.
    if (!takes_commands()) {
        return Outcome::Refused;
    }
    const SettingInfo& row = info(s);
    const std::int32_t clamped = std::clamp(position, row.minimum, row.maximum);
    if (clamped == board_.value(s)) {
        return Outcome::Done;
    }
    if (board_.pending(s) && moved_by_[index_of(s)] != origin && writes_open()) {
        // Replacing another actor's move would leave it unwritten while
        // they take it as done.
        write_setting(s);
        if (write_failed_) {
            return Outcome::Refused;
        }
    }
    board_.set_value(s, clamped);
    board_.set_pending(s, true);
    moved_by_[index_of(s)] = origin;
    publish({.kind = Event::Kind::SettingChanged,
             .setting = s,
             .value = clamped,
             .origin = std::string(origin)});
    return Outcome::Done;
}

Outcome PollCycle::send_action(Action action, std::string_view origin) {
    if (!takes_commands()) {
        return Outcome::Refused;
    }
    if (action != Action::Stop && writes_open()) {
        // A Start runs at the settings moved before it, and a Write keeps them.
        write_pending();
    }
    const std::string frame = action_frame(action);
    if (!send(frame)) {
        return Outcome::Refused;
    }
    if (action != Action::Write) {
        board_.set_start_unanswered(action == Action::Start);
        status_asked_after_start_ = false;
    }
    publish({.kind = Event::Kind::ActionSent,
             .action = action,
             .frame = frame,
             .origin = std::string(origin)});
    return Outcome::Done;
}

void PollCycle::drop_link() {
    link_.close();
    if (was_connected_) {
        was_connected_ = false;
        board_.forget();
        publish({.kind = Event::Kind::Disconnected});
    }
}

bool PollCycle::send(const std::string& frame) {
    // After one failed write the line is lost: nothing more goes out on it,
    // and the failure is told once. A closed link is not written at all.
    if (write_failed_ || !link_.connected()) {
        return false;
    }
    try {
        link_.write(frame);
    } catch (const LinkError& error) {
        write_failed_ = true;
        publish({.kind = Event::Kind::WriteFailed,
                 .frame = frame,
                 .error = error.what(),
                 .reason = error.reason()});
        return false;
    }
    if (tap_ != nullptr) {
        tap_->on_wire(WireDirection::Out, frame, ticks_, poll_step_);
    }
    return true;
}

void PollCycle::publish(Event event) {
    event.tick = ticks_;
    for (Observer* observer : observers_) {
        observer->on_event(event);
    }
}

void PollCycle::publish_reading() {
    reading_.tick = ticks_;
    reading_.settings = board_.values();
    for (Observer* observer : observers_) {
        observer->on_reading(reading_);
    }
}

}  // namespace openframe::engine
