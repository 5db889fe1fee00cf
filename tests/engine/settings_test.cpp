/*
 * Checks how raw board values become what the panel shows: setting texts with their units, status
 * texts with their fill colours, and the potentiometer's warning colour. The tests call free
 * functions with fixed inputs and share no state, so they can run in any order.
 */
#include "engine/settings.h"
#include "engine/meters.h"

#include <gtest/gtest.h>

using namespace openframe;

namespace {

using engine::Setting;

TEST(SettingTexts, FormatsPerSetting) {
    struct Case {
        Setting setting;
        std::int32_t value;
        const char* text;
    };
    // An index outside 0..255 yields a message in place of a frequency. The PWM period counts in
    // tens of milliseconds, so 37 reads 370 ms. Settings without a unit still end in a space.
    const Case cases[] = {
        {Setting::Freq, 0, "19.020 kHz"},
        {Setting::Freq, 255, "46.728 kHz"},
        {Setting::Freq, 49, "20.447 kHz"},
        {Setting::Freq, 256, "index 256 out of range"},
        {Setting::Freq, -1, "index -1 out of range"},
        {Setting::Power, 60, "60 %"},
        {Setting::Power, 100, "100 %"},
        {Setting::PwmPeriod, 37, "370 ms"},
        {Setting::PwmPeriod, 1, "10 ms"},
        {Setting::PwmRatio, 0, "0 %"},
        {Setting::FastSweep, 7, "7 "},
        {Setting::Sweep, 3, "3 "},
        {Setting::TrackRange, -5, "-5 "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(engine::setting_text(c.setting, c.value), c.text)
            << "setting " << engine::info(c.setting).letter << " value " << c.value;
    }
    // The tracking text is the raw value less 30, so 0 reads -30 and 60 reads 30.
    EXPECT_EQ(engine::tracking_text(0), "-30");
    EXPECT_EQ(engine::tracking_text(60), "30");
    EXPECT_EQ(engine::plain_text(-99), "-99");
}

TEST(StatusView, KnownCodesAndTheRest) {
    const engine::Rgb green{0, 128, 0}, yellow{255, 255, 0};
    struct Case {
        char code;
        const char* text;
        engine::Rgb fill;
    };
    const Case known[] = {{'0', "Status - OFF", engine::kRed},
                          {'1', "Status - ON", green},
                          {'2', "Status - Blocking", yellow},
                          {'3', "Status - Overvoltage", yellow},
                          {'4', "Status - Overcurrent", yellow}};
    for (const auto& c : known) {
        const auto view = engine::status_view(c.code);
        // Has to be fatal, since the lines below dereference the view.
        ASSERT_TRUE(view) << c.code;
        EXPECT_STREQ(view->text, c.text);
        EXPECT_EQ(view->fill, c.fill) << c.code;
    }
    // An unknown code gives no view at all, so callers must test the result before using it.
    for (const char other : {'5', '9', 'a', '\0', ' '}) {
        EXPECT_FALSE(engine::status_view(other)) << int{other};
    }
}

TEST(PotentiometerColour, RedFromEightyUp) {
    const engine::Rgb low{0, 128, 64};
    EXPECT_EQ(engine::potentiometer_colour(79), low);
    EXPECT_EQ(engine::potentiometer_colour(0), low);
    EXPECT_EQ(engine::potentiometer_colour(80), engine::kRed);
    EXPECT_EQ(engine::potentiometer_colour(100), engine::kRed);
}

}  // namespace
