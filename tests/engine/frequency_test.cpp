// The frequency table and the one way an index is written in kHz.
#include "engine/frequency.h"

#include <gtest/gtest.h>

using namespace openframe;

namespace {

TEST(FrequencyTable, MatchesTheBoardsOscillatorTable) {
    const auto& t = engine::frequency_table;
    std::int64_t sum = 0;
    std::int64_t weighted = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        sum += t[i];
        weighted += static_cast<std::int64_t>(i) * t[i];
        if (i > 0) {
            EXPECT_GT(t[i], t[i - 1]) << "at index " << i;
        }
    }
    EXPECT_EQ(sum, 6815023);
    EXPECT_EQ(weighted, 992698012);
    EXPECT_EQ(t[0], 19020);
    EXPECT_EQ(t[48], 20441);
    EXPECT_EQ(t[49], 20447);
    EXPECT_EQ(t[50], 20510);
    EXPECT_EQ(t[255], 46728);
}

// An index outside the table has no frequency: no number for a plot, no
// column text, and a box that says so.
TEST(FrequencyTexts, InsideAndOutsideTheTable) {
    struct Case {
        std::int32_t index;
        std::optional<double> khz;
        const char* khz_text;
        const char* frequency_text;
    };
    const Case cases[] = {
        {0, 19.020, "19.020", "19.020 kHz"},
        {49, 20.447, "20.447", "20.447 kHz"},
        {172, 28.060, "28.060", "28.060 kHz"},
        {255, 46.728, "46.728", "46.728 kHz"},
        {256, std::nullopt, "", "index 256 out of range"},
        {-1, std::nullopt, "", "index -1 out of range"},
        {100000, std::nullopt, "", "index 100000 out of range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(engine::khz(c.index), c.khz);
        EXPECT_EQ(engine::khz_text(c.index), c.khz_text);
        EXPECT_EQ(engine::frequency_text(c.index), c.frequency_text);
    }
}

}  // namespace
