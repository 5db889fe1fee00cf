// The program's window: a menu bar above the control panel and a status bar
// below it that says what is going on without a dialog.
#pragma once

#include <QLabel>
#include <QMainWindow>
#include <QString>

#include "ui/control_panel.h"

namespace openframe::ui {

inline constexpr const char* kWindowTitle = "Open frame control panel";

class MainWindow final : public QMainWindow {
    Q_OBJECT
  public:
    explicit MainWindow(QWidget* parent = nullptr);

    ControlPanel& panel() { return *panel_; }
    const ControlPanel& panel() const { return *panel_; }

  private:
    void build_menus();
    void show_about();
    void show_status(const QString& text);

    ControlPanel* panel_ = nullptr;
    QLabel* status_ = nullptr;
};

}  // namespace openframe::ui
