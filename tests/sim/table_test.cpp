// Where the board's tables meet the panel's: the simulator keeps its own so
// that a letter, a range or a frequency the panel gets wrong fails here
// instead of being agreed with everywhere else.
#include <gtest/gtest.h>

#include <string>

#include "engine/frequency.h"
#include "engine/settings.h"
#include "sim/oscillator.h"
#include "sim/setting_table.h"

using namespace openframe;

namespace {

TEST(SimTables, SettingsAgreeWithThePanelsLetterForLetter) {
    ASSERT_EQ(sim::kSettings.size(), engine::kSettings.size());
    for (const engine::Setting s : engine::kAllSettings) {
        const engine::SettingInfo& panel = engine::info(s);
        const sim::BoardSetting& board = sim::kSettings[engine::index_of(s)];
        SCOPED_TRACE(panel.caption);
        EXPECT_EQ(board.letter, panel.letter);
        EXPECT_EQ(board.minimum, panel.minimum);
        EXPECT_EQ(board.maximum, panel.maximum);
    }
}

TEST(SimTables, OscillatorDrivesWhatThePanelShows) {
    ASSERT_EQ(sim::kOscillatorHz.size(), engine::kFrequencyCount);
    for (std::size_t i = 0; i < sim::kOscillatorHz.size(); ++i) {
        EXPECT_EQ(sim::kOscillatorHz[i], engine::frequency_table[i]) << "index " << i;
    }
}

}  // namespace
