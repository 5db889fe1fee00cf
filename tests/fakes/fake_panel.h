// The panel in memory: an observer that keeps what the window would show,
// plus every reading and event it was told.
#pragma once

#include <vector>

#include "engine/panel_view.h"
#include "engine/reading.h"

namespace openframe::fakes {

class FakePanel final : public engine::Observer {
  public:
    engine::PanelView view = engine::opening_view();
    std::vector<engine::Reading> readings;
    std::vector<engine::Event> events;

    void on_reading(const engine::Reading& reading) override {
        readings.push_back(reading);
        engine::show(view, reading);
    }
    void on_event(const engine::Event& event) override {
        events.push_back(event);
        engine::show(view, event);
    }

    const std::string& box(engine::Setting s) const {
        return view.setting_texts[engine::index_of(s)];
    }
    int slider(engine::Setting s) const { return view.sliders[engine::index_of(s)]; }
    const engine::MeterView& meter(engine::Meter m) const { return view.meter(m); }

    std::vector<engine::Event> events_of(engine::Event::Kind kind) const {
        std::vector<engine::Event> out;
        for (const auto& e : events) {
            if (e.kind == kind) {
                out.push_back(e);
            }
        }
        return out;
    }
};

}  // namespace openframe::fakes
