// The panel's controls as the connection tells them the board: each reading
// and event becomes the next panel view, and only what changed is redrawn.
#pragma once

#include <QColor>
#include <QProgressBar>

#include "engine/panel_view.h"
#include "engine/reading.h"
#include "ui/panel_layout.h"

namespace openframe::ui {

class PanelDisplay final {
  public:
    // Puts the opening view on the controls.
    explicit PanelDisplay(const PanelWidgets& widgets);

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
    void draw(const engine::PanelView& next, bool everything);

    PanelWidgets widgets_;
    engine::PanelView shown_;
};

QColor to_qcolor(engine::Rgb colour);

// The bar colour goes into a style sheet: native styles ignore the palette
// for the chunk, and the operator reads these exact colours. A colour too
// close to the bar's background gets an edge that stands out from it.
void set_bar_colour(QProgressBar& bar, const QColor& colour);

}  // namespace openframe::ui
