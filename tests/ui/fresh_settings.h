// What the window remembers between runs (the last port, the reconnect
// switch) goes to Qt's test location and starts empty for every test.
#pragma once

#include <QSettings>
#include <QStandardPaths>

namespace openframe::test_support {

inline void use_fresh_settings() {
    QStandardPaths::setTestModeEnabled(true);
    QSettings().clear();
}

}  // namespace openframe::test_support
