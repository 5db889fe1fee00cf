// Reaching the panel's controls by their object names, as the panel's control
// table names them.
#pragma once

#include <QObject>
#include <QString>

template <typename T = QWidget>
T* control(const QObject& window, const char* name) {
    auto* found = window.findChild<T*>(QString::fromLatin1(name));
    if (found == nullptr) {
        qFatal("no control %s", name);
    }
    return found;
}
