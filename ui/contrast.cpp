#include "ui/contrast.h"

#include <algorithm>
#include <cmath>

namespace openframe::ui {

namespace {

double linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& c) {
    const QColor rgb = c.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) +
           0.0722 * linear(rgb.blueF());
}

}  // namespace

double contrast_ratio(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor standing_out(const QColor& colour, const QColor& background, double ratio) {
    if (contrast_ratio(colour, background) >= ratio) {
        return colour;
    }
    // Towards the end of the lightness scale that leaves more room: white on
    // a dark background, black on a light one.
    const bool lighter =
        contrast_ratio(Qt::white, background) >= contrast_ratio(Qt::black, background);
    const QColor end = lighter ? QColor(Qt::white) : QColor(Qt::black);
    if (contrast_ratio(end, background) < ratio) {
        return end;
    }
    const QColor hsl = colour.toHsl();
    const float hue = std::max(0.0F, hsl.hslHueF());
    const float saturation = hsl.hslSaturationF();
    // In 8 bits a channel, as a style sheet or an image holds the colour.
    const auto at = [&](float lightness) {
        const QColor c = QColor::fromHslF(hue, saturation, lightness);
        return QColor(c.red(), c.green(), c.blue());
    };
    // Contrast grows steadily as lightness moves away from the background's;
    // halving finds the least move that is enough.
    float near = hsl.lightnessF();
    float far = lighter ? 1.0F : 0.0F;
    for (int step = 0; step < 24; ++step) {
        const float middle = (near + far) / 2;
        (contrast_ratio(at(middle), background) >= ratio ? far : near) = middle;
    }
    // The halving ends on the side that reaches the ratio.
    return at(far);
}

}  // namespace openframe::ui
