// In-memory panel elements that behave like the window's controls.
#pragma once

#include <algorithm>
#include <array>
#include <functional>
#include <string>

#include "engine/poll_cycle.h"

namespace openframe::fakes {

class FakeSlider final : public engine::Slider {
  public:
    FakeSlider(int lo, int hi, int start) : lo_(lo), hi_(hi), pos_(start) {}
    int minimum() const override { return lo_; }
    int maximum() const override { return hi_; }
    int position() const override { return pos_; }
    void set_position(int position) override {
        const int clamped = std::clamp(position, lo_, hi_);
        if (clamped == pos_) {
            return;
        }
        pos_ = clamped;
        if (on_change) {
            on_change();
        }
    }
    std::function<void()> on_change;

  private:
    int lo_;
    int hi_;
    int pos_;
};

class FakeBar final : public engine::ProgressBar {
  public:
    explicit FakeBar(int hi) : hi_(hi) {}
    void set_position(int position) override { pos = std::clamp(position, 0, hi_); }
    int position() const override { return pos; }
    void set_colour(engine::Rgb c) override { colour = c; }
    void set_visible(bool v) override { visible = v; }
    int pos = 0;
    engine::Rgb colour{1, 2, 3};  // "system default": anything the engine never sets
    bool visible = true;

  private:
    int hi_;
};

class FakeText final : public engine::TextElement {
  public:
    FakeText() = default;
    explicit FakeText(std::string initial) : text(std::move(initial)) {}
    void set_text(const std::string& t) override { text = t; }
    void set_visible(bool v) override { visible = v; }
    std::string text;
    bool visible = true;
};

class FakeShape final : public engine::Shape {
  public:
    void set_fill(engine::Rgb c) override { fill = c; }
    engine::Rgb fill = engine::kRed;
};

// Every element of the window, at its start state.
struct FakePanel {
    std::array<FakeSlider, engine::kSettingCount> sliders{{{0, 255, 255},
                                                           {0, 100, 100},
                                                           {1, 100, 100},
                                                           {0, 100, 50},
                                                           {0, 255, 7},
                                                           {0, 7, 0},
                                                           {0, 30, 0}}};
    std::array<FakeText, engine::kSettingCount> boxes{};
    FakeBar PBP{1000}, PBC{700}, PBT{60}, PB{100}, PBacc{1000};
    FakeText Ephase{"Ephase"}, Ecurent{"Ecurent"}, Etracking{"Etracking"}, Epoti{"Epoti"},
        Eacc{"Eacc"}, Lacc{"AC current"}, Esr{"Esr"}, Ls{"Status - unknown"}, Lcpb{"COM port busy"};
    FakeShape Sh;

    FakeSlider& slider(engine::Setting s) { return sliders[engine::index_of(s)]; }
    FakeText& box(engine::Setting s) { return boxes[engine::index_of(s)]; }

    engine::PanelElements elements() {
        engine::PanelElements e;
        for (std::size_t i = 0; i < engine::kSettingCount; ++i) {
            e.sliders[i] = &sliders[i];
            e.boxes[i] = &boxes[i];
        }
        e.PBP = &PBP;
        e.PBC = &PBC;
        e.PBT = &PBT;
        e.PB = &PB;
        e.PBacc = &PBacc;
        e.Ephase = &Ephase;
        e.Ecurent = &Ecurent;
        e.Etracking = &Etracking;
        e.Epoti = &Epoti;
        e.Eacc = &Eacc;
        e.Lacc = &Lacc;
        e.Esr = &Esr;
        e.Ls = &Ls;
        e.Lcpb = &Lcpb;
        e.Sh = &Sh;
        return e;
    }

    // The window connects each slider's change signal to its handler.
    void wire(engine::PollCycle& cycle) {
        for (const engine::Setting s : engine::kAllSettings) {
            slider(s).on_change = [&cycle, s] { cycle.setting_changed(s); };
        }
    }
};

}  // namespace openframe::fakes
