#pragma once

#include <QPixmap>

namespace openframe::ui {

// The 445 x 68 banner under the buttons, drawn by the program itself.
QPixmap draw_banner();

}  // namespace openframe::ui
