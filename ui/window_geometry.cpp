/*
 * Round-trips a window's geometry through the application's QSettings; both functions must get the
 * same key.
 */
#include "ui/window_geometry.h"

#include <QSettings>

namespace openframe::ui {

void restore_geometry(QWidget& window, const QString& key) {
    const QByteArray saved = QSettings().value(key).toByteArray();
    // A key never saved yields an empty array, and the window stays as it is.
    if (!saved.isEmpty()) {
        window.restoreGeometry(saved);
    }
}

void save_geometry(const QWidget& window, const QString& key) {
    QSettings().setValue(key, window.saveGeometry());
}

}  // namespace openframe::ui
