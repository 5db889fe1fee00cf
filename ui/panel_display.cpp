#include "ui/panel_display.h"

#include <QAccessible>
#include <QSignalBlocker>

#include <optional>
#include <string>

#include "ui/contrast.h"
#include "ui/language.h"

namespace openframe::ui {

namespace {

void set_text(QLineEdit& box, const QString& text) {
    box.setText(text);
    box.setCursorPosition(0);
    // The box's own name stands in until the board has said its value. The
    // note goes once the value is there; another description (an alarm's)
    // stays.
    const QString note = QObject::tr("Not read from the board yet");
    if (box.text() == box.objectName()) {
        box.setToolTip(note);
        box.setAccessibleDescription(note);
    } else if (box.accessibleDescription() == note) {
        box.setToolTip(QString());
        box.setAccessibleDescription(QString());
    }
}

// QProgressBar::setValue repaints at once when the bar moves far enough; with
// updates held off the paint joins the window's next flush instead, so a
// monitoring loop costs one flush, not one per bar.
void set_bar(QProgressBar& bar, int value) {
    bar.setUpdatesEnabled(false);
    bar.setValue(value);
    bar.setUpdatesEnabled(true);
}

}  // namespace

QColor to_qcolor(engine::Rgb colour) {
    return QColor(colour.r, colour.g, colour.b);
}

void set_bar_colour(QProgressBar& bar, const QColor& colour) {
    // The chunk keeps its colour, which the operator knows it by. Where that
    // colour all but vanishes against the bar's background (black on a dark
    // palette, pink on white) the chunk gets an edge of the same hue that
    // stands out, so the bar's length can still be read. The background is
    // the Base the panel hands down: the bar's own palette is the one its
    // last style sheet was polished with, stale after a palette change.
    const QPalette& palette = bar.parentWidget()->palette();
    const QColor edge = standing_out(colour, palette.color(QPalette::Base), kGraphicsContrast);
    const QString chunk_edge =
        edge == colour ? QString() : QStringLiteral(" border: 1px solid %1;").arg(edge.name());
    bar.setStyleSheet(QStringLiteral("QProgressBar { border: 1px solid palette(mid); background: "
                                     "palette(base); }"
                                     "QProgressBar::chunk { background-color: %1;%2 }"
                                     "QProgressBar::chunk:disabled { background-color: "
                                     "palette(mid); border: none; }")
                          .arg(colour.name(), chunk_edge));
}

bool PanelDisplay::default_listened() {
    return QAccessible::isActive();
}

PanelDisplay::PanelDisplay(const PanelWidgets& widgets, Listened listened)
    : widgets_(widgets),
      listened_(std::move(listened)),
      shown_(engine::opening_view()),
      wanted_(shown_) {
    pace_timer_.setSingleShot(true);
    QObject::connect(&pace_timer_, &QTimer::timeout, &pace_timer_,
                     [this] { draw(wanted_, false); });
    colour_bars();
    draw(shown_, true);
}

void PanelDisplay::colour_bars() {
    for (std::size_t i = 0; i < engine::kMeterCount; ++i) {
        QProgressBar& bar = *widgets_.meter_bars[i];
        const std::optional<engine::Rgb> colour =
            i == engine::index_of(engine::Meter::Potentiometer)
                ? std::optional(shown_.potentiometer_colour)
                : engine::kMeters[i].colour;
        set_bar_colour(bar, colour ? to_qcolor(*colour)
                                   : bar.parentWidget()->palette().color(QPalette::Highlight));
    }
}

void PanelDisplay::on_reading(const engine::Reading& reading) {
    engine::PanelView next = wanted_;
    engine::show(next, reading);
    draw(next, false);
}

void PanelDisplay::on_event(const engine::Event& event) {
    engine::PanelView next = wanted_;
    engine::show(next, event);
    draw(next, false);
}

void PanelDisplay::show_setting_again(engine::Setting s) {
    QSlider* slider = widgets_.sliders[engine::index_of(s)];
    const QSignalBlocker quiet(slider);
    slider->setValue(shown_.sliders[engine::index_of(s)]);
}

void PanelDisplay::set_stale(bool stale) {
    engine::PanelView next = wanted_;
    next.readouts_stale = stale;
    draw(next, false);
}

void PanelDisplay::hold_paced_readouts(engine::PanelView& next) {
    const auto now = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration wait = std::chrono::steady_clock::duration::max();
    for (std::size_t i = 0; i < engine::kMeterCount; ++i) {
        if (next.meters[i] == shown_.meters[i]) {
            continue;
        }
        const auto due = readout_shown_at_[i] + kListenedPace;
        if (now >= due) {
            readout_shown_at_[i] = now;
        } else {
            next.meters[i] = shown_.meters[i];
            wait = std::min(wait, due - now);
        }
    }
    if (wait != std::chrono::steady_clock::duration::max() && !pace_timer_.isActive()) {
        pace_timer_.start(std::chrono::ceil<std::chrono::milliseconds>(wait));
    }
}

void PanelDisplay::draw(const engine::PanelView& wanted, bool everything) {
    wanted_ = wanted;
    engine::PanelView next = wanted;
    if (!everything && listened_()) {
        hold_paced_readouts(next);
    }
    const auto changed = [&](const auto& before, const auto& after) {
        return everything || before != after;
    };
    for (std::size_t i = 0; i < engine::kSettingCount; ++i) {
        if (changed(shown_.sliders[i], next.sliders[i])) {
            // The cycle already knows: the slider's change handler is for the operator.
            const QSignalBlocker quiet(widgets_.sliders[i]);
            widgets_.sliders[i]->setValue(next.sliders[i]);
        }
        if (changed(shown_.sliders_enabled[i], next.sliders_enabled[i])) {
            widgets_.sliders[i]->setEnabled(next.sliders_enabled[i]);
        }
        if (changed(shown_.setting_texts[i], next.setting_texts[i])) {
            set_text(*widgets_.setting_boxes[i], shown_value(next.setting_texts[i]));
        }
    }
    for (std::size_t i = 0; i < engine::kMeterCount; ++i) {
        const engine::MeterView& before = shown_.meters[i];
        const engine::MeterView& after = next.meters[i];
        if (changed(before.bar, after.bar)) {
            set_bar(*widgets_.meter_bars[i], after.bar);
        }
        if (changed(before.text, after.text)) {
            set_text(*widgets_.meter_boxes[i], shown_value(after.text));
        }
    }
    if (changed(shown_.readouts_stale, next.readouts_stale)) {
        for (std::size_t i = 0; i < engine::kMeterCount; ++i) {
            widgets_.meter_bars[i]->setEnabled(!next.readouts_stale);
            widgets_.meter_boxes[i]->setEnabled(!next.readouts_stale);
        }
        // The status is a reading like the others: greyed when it is old.
        widgets_.status_label->setEnabled(!next.readouts_stale);
        widgets_.status_shape->setEnabled(!next.readouts_stale);
    }
    if (changed(shown_.potentiometer_colour, next.potentiometer_colour)) {
        set_bar_colour(*widgets_.meter_bars[engine::index_of(engine::Meter::Potentiometer)],
                       to_qcolor(next.potentiometer_colour));
    }
    if (changed(shown_.ac_current_shown, next.ac_current_shown)) {
        widgets_.meter_bars[engine::index_of(engine::Meter::AcCurrent)]->setVisible(
            next.ac_current_shown);
        widgets_.meter_boxes[engine::index_of(engine::Meter::AcCurrent)]->setVisible(
            next.ac_current_shown);
        widgets_.ac_current_label->setVisible(next.ac_current_shown);
    }
    if (changed(shown_.version, next.version)) {
        set_text(*widgets_.version_box, shown_text(next.version));
    }
    if (changed(shown_.status, next.status)) {
        widgets_.status_label->setText(shown_text(next.status));
    }
    if (changed(shown_.status_fill, next.status_fill)) {
        widgets_.status_shape->set_fill(to_qcolor(next.status_fill));
    }
    if (changed(shown_.port_busy_shown, next.port_busy_shown)) {
        widgets_.busy_label->setVisible(next.port_busy_shown);
    }
    if (changed(shown_.actions_enabled, next.actions_enabled)) {
        // Read too: with no port open there is nobody to ask.
        for (QPushButton* button : {widgets_.start_button, widgets_.stop_button,
                                    widgets_.write_button, widgets_.read_button}) {
            button->setEnabled(next.actions_enabled);
        }
    }
    shown_ = next;
}

}  // namespace openframe::ui
