// The cycle against random operators and boards: whatever happens, a set
// frame carries the value the panel shows for its setting, always inside the
// setting's range, and an operator's move either goes out as shown or gives
// way to a value the panel visibly took from the board.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "engine/poll_cycle.h"
#include "tests/fakes/fake_link.h"
#include "tests/fakes/fake_panel.h"

using namespace openframe;

namespace {

using engine::Event;
using engine::Reading;
using engine::Setting;

constexpr std::string_view kLetters = "fpwmsdr";

class Model final : public engine::Observer {
  public:
    explicit Model(fakes::FakePanel& panel) : panel_(panel) {}

    // The operator's moves not yet written: setting -> value shown.
    std::map<Setting, std::int32_t> owed;
    std::vector<std::string> faults;

    void on_reading(const Reading& reading) override {
        if (reading.pass != Reading::Pass::First) {
            return;
        }
        // The board's value takes the slider; whatever is written from now
        // on is what the slider shows.
        for (const Setting s : engine::kAllSettings) {
            if (reading.has(s)) {
                owed.erase(s);
            }
        }
    }
    void on_event(const Event& event) override {
        switch (event.kind) {
            case Event::Kind::SettingChanged:
                owed[event.setting] = event.value;
                break;
            case Event::Kind::Disconnected:
            case Event::Kind::Connected:
                owed.clear();  // a new line reads before it writes
                break;
            case Event::Kind::SettingWritten: {
                const auto& row = engine::info(event.setting);
                const int shown = panel_.slider(event.setting);
                if (event.value != shown || event.value < row.minimum ||
                    event.value > row.maximum) {
                    faults.push_back(engine::escape(event.frame) + " while the slider shows " +
                                     std::to_string(shown));
                }
                if (const auto it = owed.find(event.setting);
                    it != owed.end() && it->second != event.value) {
                    faults.push_back(engine::escape(event.frame) + " after a move to " +
                                     std::to_string(it->second));
                }
                owed.erase(event.setting);
                break;
            }
            default:
                break;
        }
    }

  private:
    fakes::FakePanel& panel_;
};

TEST(PollCycleModel, WritesAreAlwaysWhatThePanelShows) {
    for (unsigned seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        const auto chance = [&](int percent) {
            return std::uniform_int_distribution(0, 99)(random) < percent;
        };
        const auto any = [&](int low, int high) {
            return std::uniform_int_distribution(low, high)(random);
        };
        fakes::FakeLink link;
        fakes::FakeBoard board;
        fakes::FakePanel panel;
        Model model(panel);
        engine::PollCycle cycle(link);
        cycle.subscribe(panel);
        cycle.subscribe(model);
        link.board = [&](const std::string& frame) {
            // Replies go missing or arrive garbled now and then.
            return chance(15) ? std::string() : board(frame);
        };
        for (int tick = 0; tick < 400 && model.faults.empty(); ++tick) {
            if (chance(10)) {
                const char letter = kLetters[static_cast<std::size_t>(any(0, 6))];
                board.values[letter] = any(-99, 300);
            }
            if (chance(8)) {
                cycle.move_setting(engine::kAllSettings[static_cast<std::size_t>(any(0, 6))],
                                   any(-10, 300));
            }
            if (chance(3)) {
                cycle.read_again();
            }
            if (chance(1)) {
                cycle.drop_link();
            }
            link.is_connected = link.is_connected || chance(20);
            const bool write_slot = cycle.poll_step() == engine::PollCycle::kFirstLoopStep;
            const auto owed_before = model.owed;
            link.begin_tick(tick);
            cycle.tick();
            // Past a write slot, every move made before it has gone out or
            // given way to the board's value.
            if (write_slot && link.is_connected) {
                for (const auto& [s, v] : owed_before) {
                    if (model.owed.count(s) != 0 && model.owed.at(s) == v) {
                        model.faults.push_back(std::string("a move of ") + engine::info(s).letter +
                                               " to " + std::to_string(v) + " was not written");
                    }
                }
            }
        }
        ASSERT_TRUE(model.faults.empty()) << model.faults.front();
    }
}

// Read pressed twice while the board reports a value the slider cannot show,
// then a reply missed: nothing raw ever reaches the line.
TEST(PollCycleModel, ACutPassNeverWritesARawValue) {
    fakes::FakeLink link;
    fakes::FakeBoard board;
    fakes::FakePanel panel;
    engine::PollCycle cycle(link);
    cycle.subscribe(panel);
    board.values['f'] = -1;
    link.board = [&](const std::string& frame) { return board(frame); };
    int tick = 0;
    const auto run = [&](int ticks) {
        for (int i = 0; i < ticks; ++i) {
            link.begin_tick(tick++);
            cycle.tick();
        }
    };
    run(11);  // f read as -1, held as 0 and pending
    EXPECT_EQ(panel.slider(Setting::Freq), 0);
    cycle.read_again();
    run(6);  // the new pass reads f again
    cycle.read_again();
    link.board = [&](const std::string& frame) {
        return frame == "%04f\r" ? std::string() : board(frame);
    };
    run(15);
    std::vector<std::string> frequency_frames;
    for (const auto& f : link.sent) {
        if (f.frame.rfind("#04f", 0) == 0) {
            frequency_frames.push_back(engine::escape(f.frame));
        }
    }
    EXPECT_EQ(frequency_frames, (std::vector<std::string>{"#04f000\\r"}));
    EXPECT_EQ(panel.slider(Setting::Freq), 0);
}

}  // namespace
