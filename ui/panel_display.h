// The panel's controls as the connection tells them the board: each reading
// and event becomes the next panel view, and only what changed is redrawn.
#pragma once

#include <QColor>
#include <QProgressBar>
#include <QTimer>

#include <array>
#include <chrono>
#include <functional>

#include "engine/panel_view.h"
#include "engine/reading.h"
#include "ui/panel_layout.h"

namespace openframe::ui {

class PanelDisplay final {
  public:
    // True while a screen reader or another assistive tool listens.
    using Listened = std::function<bool()>;
    // A listened readout changes at most this often: a reader announces
    // each change, and one every loop would drown everything else.
    static constexpr std::chrono::milliseconds kListenedPace{1000};

    // Puts the opening view on the controls.
    explicit PanelDisplay(const PanelWidgets& widgets, Listened listened = default_listened);

    void on_reading(const engine::Reading& reading);
    void on_event(const engine::Event& event);
    // A slider the connection did not take a move from goes back to the
    // value shown.
    void show_setting_again(engine::Setting s);
    // The board stopped answering (the readouts grey out) or answers again.
    void set_stale(bool stale);
    // The bars' colours weighed again against the panel's palette.
    void colour_bars();

    const engine::PanelView& shown() const { return shown_; }

  private:
    static bool default_listened();
    void draw(const engine::PanelView& next, bool everything);
    // The readouts that wait for their pace keep what they show, and a
    // timer brings their latest value when it is up.
    void hold_paced_readouts(engine::PanelView& next);

    PanelWidgets widgets_;
    Listened listened_;
    engine::PanelView shown_;
    engine::PanelView wanted_;  // shown_ with the readouts not yet due
    std::array<std::chrono::steady_clock::time_point, engine::kMeterCount> readout_shown_at_{};
    QTimer pace_timer_;
};

QColor to_qcolor(engine::Rgb colour);

// The bar colour goes into a style sheet: native styles ignore the palette
// for the chunk, and the operator reads these exact colours. A colour too
// close to the bar's background gets an edge that stands out from it.
void set_bar_colour(QProgressBar& bar, const QColor& colour);

}  // namespace openframe::ui
