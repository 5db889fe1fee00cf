// A window's place and size, kept across runs so that a bench's layout of
// panel and trend comes back as the operator left it.
#pragma once

#include <QString>
#include <QWidget>

namespace openframe::ui {

// Puts window where it was when save_geometry last ran for key; a place on a
// screen that is gone is moved back onto one that is there.
void restore_geometry(QWidget& window, const QString& key);
void save_geometry(const QWidget& window, const QString& key);

}  // namespace openframe::ui
