/*
 * Triggers the stop action from its key in two ways: as an application shortcut, and through an
 * event filter on the application for the time a modal widget is open.
 */
#include "ui/stop_key.h"

#include <QApplication>
#include <QKeyEvent>

namespace openframe::ui {

StopKey::StopKey(QAction& stop, QObject* parent) : QObject(parent), stop_(stop) {
    stop_.setShortcut(kStopKey);
    stop_.setShortcutContext(Qt::ApplicationShortcut);
    qApp->installEventFilter(this);
}

StopKey::~StopKey() {
    qApp->removeEventFilter(this);
}

bool StopKey::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || QApplication::activeModalWidget() == nullptr) {
        return QObject::eventFilter(watched, event);
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    // The combination includes modifiers, so Shift+F12 does not count, and a key held down
    // triggers only once.
    if (key->keyCombination() != kStopKey[0] || key->isAutoRepeat()) {
        return QObject::eventFilter(watched, event);
    }
    // A disabled Stop (no line) ignores the trigger, as its button would.
    stop_.trigger();
    return true;
}

}  // namespace openframe::ui
