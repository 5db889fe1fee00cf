#pragma once

#include <QPixmap>

namespace openframe::ui {

// The 445 x 68 banner under the buttons, drawn by the program itself, with
// as many pixels to a point as the screen has.
QPixmap draw_banner(qreal device_pixel_ratio = 1.0);

}  // namespace openframe::ui
