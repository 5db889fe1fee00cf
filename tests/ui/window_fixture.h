// The main window as each window test begins with it, and Connect pressed on a
// port the way the operator presses it.
#pragma once

#include <QComboBox>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

#include <memory>
#include <string>

#include "tests/ui/panel_controls.h"
#include "ui/main_window.h"

namespace openframe::test_support {

// A new window, shown. What the window remembers between runs (the last port,
// the reconnect switch) goes to Qt's test location and starts empty, so no
// test sees another's port or the developer's own.
inline std::unique_ptr<ui::MainWindow> fresh_window() {
    QStandardPaths::setTestModeEnabled(true);
    QSettings().clear();
    auto window = std::make_unique<ui::MainWindow>();
    window->show();
    return window;
}

// Lets the connection tick n more times, the window running meanwhile: the
// landmark for "nothing happened", which a loaded machine can only make
// slower, never shorter than the ticks it names. A tick held up under a box
// counts when it comes.
inline bool let_ticks_pass(connection::Connection& connection, int n, int timeout_ms = 30000) {
    int seen = 0;
    const QMetaObject::Connection counting =
        QObject::connect(&connection, &connection::Connection::ticked, [&seen] { ++seen; });
    const bool passed = QTest::qWaitFor([&] { return seen >= n; }, timeout_ms);
    QObject::disconnect(counting);
    return passed;
}

// Puts the port name into the port box and clicks Connect.
inline void press_connect(ui::MainWindow& window, const std::string& port) {
    control<QComboBox>(window, "CB")->setCurrentText(QString::fromStdString(port));
    QTest::mouseClick(control<QPushButton>(window, "BO"), Qt::LeftButton);
}

}  // namespace openframe::test_support
