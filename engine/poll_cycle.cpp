#include "engine/poll_cycle.h"

namespace openframe::engine {

namespace {

// Which setting each first-pass step reads, and what it asks for next.
struct SettingStep {
    std::int8_t step;
    Setting setting;
    char next_query;
};

constexpr std::array<SettingStep, 6> kSettingReads{{
    {4, Setting::Freq, 's'},
    {5, Setting::FastSweep, 'w'},
    {6, Setting::PwmPeriod, 'm'},
    {7, Setting::PwmRatio, 'p'},
    {8, Setting::Power, 'd'},
    {9, Setting::Sweep, 'r'},
}};

// The boxes are refreshed after the sliders in this order.
constexpr std::array<Setting, kSettingCount> kBoxOrder{
    Setting::Freq,     Setting::Power,     Setting::FastSweep, Setting::Sweep,
    Setting::PwmRatio, Setting::PwmPeriod, Setting::TrackRange};

}  // namespace

PollCycle::PollCycle(Link& link, const PanelElements& panel) : link_(link), panel_(panel) {}

void PollCycle::start() {
    panel_.PB->set_colour(kRed);
    panel_.PBP->set_colour(kPhaseBarColour);
    panel_.PBacc->set_colour(kAcCurrentBarColour);
    panel_.PBT->set_colour(kTrackingBarColour);
    poll_step_ = 0;
    show_waiting();
}

void PollCycle::restart() {
    poll_step_ = 0;
    show_waiting();
}

void PollCycle::show_waiting() {
    for (TextElement* box : panel_.boxes) {
        box->set_text(kWaitingText);
    }
}

void PollCycle::setting_changed(Setting s) {
    const std::int32_t v = panel_.sliders[index_of(s)]->position();
    store_.set_value(s, v);
    store_.set_pending(s, true);
    panel_.boxes[index_of(s)]->set_text(setting_text(s, v));
}

void PollCycle::Timer1Timer() {
    buffer_.clear();
    if (!link_.connected()) {
        return;
    }
    panel_.Lcpb->set_visible(false);
    perform_step();  // a failed read leaves here, before the step advances
    ++poll_step_;
    if (poll_step_ > kLastStep) {
        poll_step_ = kFirstLoopStep;
    }
}

std::size_t PollCycle::read() {
    return link_.read(std::span<char>(buffer_.data(), kReadCount));
}

void PollCycle::read_setting(Setting s, char next_query) {
    read();
    if (reply_matches(buffer_.view(), std::string_view(&info(s).letter, 1))) {
        store_.set_value(s, read_field(buffer_.view(), 4));
        answered_.set(index_of(s));
    }
    if (next_query != '\0') {
        send(query_frame(next_query));
    }
}

void PollCycle::send(const std::string& frame) {
    // Stand-in until the cycle's own write path lands.
    try {
        link_.write(frame);
    } catch (const LinkError&) {
    }
}

void PollCycle::perform_step() {
    switch (poll_step_) {
        case 0:
            answered_.reset();
            discard_read();
            send(version_query_frame());
            return;
        case 3:
            read();
            panel_.Esr->set_text(reply_matches(buffer_.view(), "SR") ? version_text(buffer_.view())
                                                                     : kUnknownVersionText);
            if (link_.connected()) {
                send(query_frame('f'));
            }
            return;
        case 10:
            read_setting(Setting::TrackRange, '\0');
            apply_settings();
            return;
        case 11:
        case 12:
        case 13:
            discard_read();
            return;
        case 14:
            for (const Setting s : kAllSettings) {
                if (store_.pending(s)) {
                    send(set_frame(kUnitAddress, info(s).letter, store_.value(s)));
                    store_.set_pending(s, false);
                }
            }
            discard_read();
            return;
        case 15:
            send(query_frame('t'));
            discard_read();
            return;
        case 17:
            read();
            show_potentiometer();
            return;
        case 18:
            send(query_frame('?'));
            discard_read();
            return;
        case 19:
            read();
            show_measurements();
            send(query_frame('b'));
            discard_read();
            return;
        case 20:
            read();
            show_status();
            discard_read();
            return;
        default:
            break;
    }
    for (const SettingStep& step : kSettingReads) {
        if (step.step == poll_step_) {
            read_setting(step.setting, step.next_query);
            return;
        }
    }
    // Steps 1, 2 and 16 wait for a slow reply: nothing to do.
}

void PollCycle::apply_settings() {
    // Moving a slider runs its change handler, which stores the clamped
    // position and marks the setting pending, so the board gets back what the
    // slider can show.
    for (const Setting s : kAllSettings) {
        if (answered_.test(index_of(s))) {
            panel_.sliders[index_of(s)]->set_position(store_.value(s));
        }
    }
    for (const Setting s : kBoxOrder) {
        if (answered_.test(index_of(s))) {
            panel_.boxes[index_of(s)]->set_text(setting_text(s, store_.value(s)));
        }
    }
}

void PollCycle::show_potentiometer() {
    if (!reply_matches(buffer_.view(), "t")) {
        return;
    }
    const std::int32_t v = read_field(buffer_.view(), 4);
    panel_.PB->set_position(v);
    panel_.PB->set_colour(poti_colour(panel_.PB->position()));
    panel_.Epoti->set_text(plain_text(v));
}

void PollCycle::show_measurements() {
    if (!reply_matches(buffer_.view(), "?")) {
        return;
    }
    const Measurements m = read_measurements(buffer_.view());
    panel_.PBP->set_position(m.phase);
    panel_.Ephase->set_text(plain_text(m.phase));
    panel_.PBC->set_position(m.current);
    panel_.Ecurent->set_text(plain_text(m.current));
    panel_.PBT->set_position(m.tracking);
    panel_.Etracking->set_text(tracking_text(m.tracking));
    if (m.form == MeasureForm::Neither) {
        return;
    }
    const bool long_form = m.form == MeasureForm::Long;
    if (long_form) {
        panel_.PBacc->set_position(m.ac_current);
        panel_.Eacc->set_text(plain_text(m.ac_current));
    }
    panel_.PBacc->set_visible(long_form);
    panel_.Eacc->set_visible(long_form);
    panel_.Lacc->set_visible(long_form);
}

void PollCycle::show_status() {
    if (!reply_matches(buffer_.view(), "b")) {
        return;
    }
    if (const auto view = status_view(status_code(buffer_.view()))) {
        panel_.Ls->set_text(view->text);
        panel_.Sh->set_fill(view->fill);
    }
}

}  // namespace openframe::engine
