/*
 * Shows an error in a message box; exec() returns only once the box is closed, while its own event
 * loop keeps timers and signals running.
 */
#include "ui/error_display.h"

#include <QApplication>
#include <QMessageBox>

namespace openframe::ui {

void show_error_display(QWidget* parent, const std::string& text) {
    const QString title =
        parent != nullptr ? parent->windowTitle() : QApplication::applicationDisplayName();
    QMessageBox box(QMessageBox::Critical, title, QString::fromStdString(text), QMessageBox::Ok,
                    parent);
    box.setObjectName(QStringLiteral("ErrorDisplay"));
    box.exec();
}

}  // namespace openframe::ui
