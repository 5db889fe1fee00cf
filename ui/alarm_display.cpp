/*
 * Turns the alarm monitor's signals into what the user sees and what is kept. A trip frames the
 * meter, is marked in the history and the recording, and then takes the status bar; a clear undoes
 * the frame and hands the bar to an alarm that is still on. Limits travel as indexes into
 * alarms_.limits(), and stopped_ runs parallel to that list. All four outlets are called
 * unchecked, so each must hold a callable.
 */
#include "ui/alarm_display.h"

#include <QAccessible>

#include <optional>

#include "trend/feed.h"
#include "ui/language.h"
#include "ui/limit_settings.h"

namespace openframe::ui {

AlarmDisplay::AlarmDisplay(connection::AlarmMonitor& alarms, ControlPanel& panel,
                           trend::History& history, Outlets outlets, QObject* parent)
    : QObject(parent),
      alarms_(alarms),
      panel_(panel),
      history_(history),
      outlets_(std::move(outlets)) {
    using connection::AlarmMonitor;
    connect(&alarms_, &AlarmMonitor::tripped, this,
            [this](std::size_t limit, const QDateTime&) { on_tripped(limit); });
    connect(&alarms_, &AlarmMonitor::cleared, this, &AlarmDisplay::on_cleared);
    connect(&alarms_, &AlarmMonitor::stopped_output, this, [this](std::size_t limit) {
        // Sized to the current limits before indexing, since stopped_ starts out empty.
        stopped_.resize(alarms_.limits().size());
        stopped_[limit] = true;
        outlets_.show_status(text_of(limit));
    });
}

QString AlarmDisplay::text_of(std::size_t limit) const {
    const engine::Limit& l = alarms_.limits()[limit];
    // Passing both values to one arg() call fills them in a single pass, so a percent sign in the
    // first is not taken for a placeholder.
    QString text =
        tr("%1 since %2")
            .arg(shown_limit(l), alarms_.since(limit).toString(QStringLiteral("hh:mm:ss")));
    // The range check covers a call made before stopped_ has been sized.
    if (limit < stopped_.size() && stopped_[limit]) {
        text += tr(": the alarm stopped the output");
    }
    return text;
}

void AlarmDisplay::on_tripped(std::size_t limit) {
    stopped_.resize(alarms_.limits().size());
    // Cleared before frame() and the status text, because both use text_of() and would otherwise
    // repeat that an earlier trip stopped the output.
    stopped_[limit] = false;
    frame(limit, true);
    // The "alarm " prefix, here and in on_cleared(), is what marker_kind_of() looks for when a
    // recording is loaded; with another prefix the event would lose its marker there.
    const std::string text = "alarm " + engine::limit_text(alarms_.limits()[limit]);
    mark(text);
    outlets_.show_status(text_of(limit));
}

void AlarmDisplay::on_cleared(std::size_t limit) {
    frame(limit, false);
    mark("alarm cleared " + engine::limit_text(alarms_.limits()[limit]));
    // Another alarm still on keeps the status bar; else say this one ended.
    for (std::size_t i = 0; i < alarms_.limits().size(); ++i) {
        if (alarms_.active(i)) {
            outlets_.show_status(text_of(i));
            return;
        }
    }
    outlets_.show_status(tr("Alarm cleared: %1").arg(shown_limit(alarms_.limits()[limit])));
}

void AlarmDisplay::frame(std::size_t limit, bool on) {
    const auto meter = framed_meter(alarms_.limits()[limit].watched);
    if (!meter) {
        return;
    }
    // Another limit on the same meter (phase low and high) may still hold it.
    std::optional<std::size_t> holder;
    if (on) {
        holder = limit;
    }
    // Runs only when switching off: the first other active limit on the same meter keeps the frame
    // and supplies the description. On a trip the new limit is the holder at once.
    for (std::size_t i = 0; i < alarms_.limits().size() && !holder; ++i) {
        if (i != limit && alarms_.active(i) && framed_meter(alarms_.limits()[i].watched) == meter) {
            holder = i;
        }
    }
    QLineEdit& box = panel_.meter_box(*meter);
    box.setStyleSheet(holder ? QString::fromLatin1(kAlarmFrameStyle) : QString());
    // The frame is colour only: a reader gets the alarm as the readout's
    // description, and the status bar's text changing says it aloud.
    box.setAccessibleDescription(holder ? text_of(*holder) : QString());
    if (on) {
        // Sent after the description is set, so a screen reader that reacts to the alert finds the
        // new text.
        QAccessibleEvent alert(&box, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
}

void AlarmDisplay::mark(const std::string& text) {
    history_.append(trend::Marker{trend::wall_clock_now(), trend::Marker::Kind::Alarm, text});
    // A null pointer means there is no recording to note the event in.
    if (Recording* recording = outlets_.recording()) {
        recording->note(text);
    }
    outlets_.markers_changed();
    // Collected afresh from the monitor each time, so the receiver gets the full list and not a
    // difference.
    std::vector<std::string> active;
    for (std::size_t i = 0; i < alarms_.limits().size(); ++i) {
        if (alarms_.active(i)) {
            active.push_back(engine::limit_text(alarms_.limits()[i]));
        }
    }
    outlets_.alarms_changed(std::move(active), text);
}

}  // namespace openframe::ui
