// Contrast between colours as WCAG 2 measures it, so that the panel's fixed
// colours can be checked against whatever palette the desktop hands it.
#pragma once

#include <QColor>

namespace openframe::ui {

// What a graphical object (a bar's chunk, the status shape) needs against
// what it is drawn on, and what text needs against its background.
inline constexpr double kGraphicsContrast = 3.0;
inline constexpr double kTextContrast = 4.5;

// From 1 (the same luminance) to 21 (black on white); the order of the two
// colours does not matter. Alpha is ignored.
double contrast_ratio(const QColor& a, const QColor& b);

// colour itself when it already stands ratio apart from background; else the
// same hue made just light enough (on a dark background) or dark enough (on
// a light one), or white or black when no lightness of that hue gets there.
QColor standing_out(const QColor& colour, const QColor& background, double ratio);

}  // namespace openframe::ui
