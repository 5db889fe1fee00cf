/*
 * Rebuilds one label text from the publisher's current state whenever it sends a message or its
 * dropped count changes. The publisher is held by reference and must outlive the label.
 */
#include "ui/publish_status.h"

#include <cstdio>

namespace openframe::ui {

PublishStatus::PublishStatus(publish::Publisher& publisher, QWidget* parent)
    : QLabel(parent), publisher_(publisher) {
    connect(&publisher_, &publish::Publisher::message, this, &PublishStatus::show_message);
    connect(&publisher_, &publish::Publisher::dropped_changed, this, &PublishStatus::refresh);
    refresh();
}

void PublishStatus::show_message(const QString& text) {
    setToolTip(text);
    std::fprintf(stderr, "openframe-panel: %s\n", text.toLocal8Bit().constData());
    refresh();
}

void PublishStatus::refresh() {
    const QString prefix = QString::fromStdString(publisher_.url().prefix);
    QString text =
        publisher_.broker_up() ? tr("MQTT %1").arg(prefix) : tr("MQTT %1: broker away").arg(prefix);
    // With prefix "bench", the broker away and 3 readings lost, the untranslated text is "MQTT
    // bench: broker away, 3 reading(s) dropped".
    if (publisher_.readings_dropped() > 0) {
        text +=
            tr(", %n reading(s) dropped", nullptr, static_cast<int>(publisher_.readings_dropped()));
    }
    setText(text);
}

}  // namespace openframe::ui
