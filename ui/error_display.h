// The program's error display: a modal box with an error icon, the error's
// text and an OK button. The program goes on after OK.
#pragma once

#include <string>

class QWidget;

namespace openframe::ui {

void show_error_display(QWidget* parent, const std::string& text);

}  // namespace openframe::ui
