/*
 * Starts, replaces and stops the single publisher together with its status label, and lets a
 * dialog choose between these. start() always goes through stop(), so two publishers never run
 * side by side. The active alarms are kept here, apart from the publisher, and outlive a change of
 * broker.
 */
#include "ui/publishing.h"

#include <QSettings>
#include <QStatusBar>

#include "ui/publish_dialog.h"
#include "ui/publish_status.h"

namespace openframe::ui {

namespace {
const QString kUrlKey = QStringLiteral("publish/url");
const QString kCaKey = QStringLiteral("publish/ca");
const QString kAuthKey = QStringLiteral("publish/auth");
}  // namespace

Publishing::Publishing(connection::Connection& connection, QMainWindow& window)
    : QObject(&window), connection_(connection), window_(window) {}

// At the window's end its status bar may be gone already: only the broker
// is told.
Publishing::~Publishing() {
    if (publisher_) {
        publisher_->finish();
    }
}

void Publishing::start(const publish::PublishOptions& options) {
    stop();
    publisher_ = std::make_unique<publish::Publisher>(options, connection_);
    status_ = new PublishStatus(*publisher_, &window_);
    window_.statusBar()->addPermanentWidget(status_);
    publisher_->start();
    // A new publisher knows nothing of alarms raised before it existed, so it is told the
    // remembered ones.
    if (!alarms_.empty()) {
        publisher_->set_alarms(alarms_, "alarms on");
    }
}

void Publishing::set_alarms(std::vector<std::string> active, const std::string& event) {
    alarms_ = std::move(active);
    if (publisher_) {
        publisher_->set_alarms(alarms_, event);
    }
}

void Publishing::stop() {
    // Null if the status bar has already deleted the label. It goes before the publisher, to which
    // it holds a reference.
    if (status_) {
        window_.statusBar()->removeWidget(status_);
        delete status_;
    }
    if (publisher_) {
        publisher_->finish();
        publisher_.reset();
    }
}

void Publishing::choose() {
    QSettings settings;
    PublishDialog dialog(
        PublishChoice{settings.value(kUrlKey).toString(), settings.value(kCaKey).toString(),
                      settings.value(kAuthKey).toString()},
        &window_);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    // Reached only after OK, so Cancel changes neither the remembered choice nor the running
    // publisher.
    const PublishChoice chosen = dialog.choice();
    settings.setValue(kUrlKey, chosen.url);
    settings.setValue(kCaKey, chosen.ca_file);
    settings.setValue(kAuthKey, chosen.auth_file);
    if (dialog.options()) {
        start(*dialog.options());
    } else {
        stop();
    }
}

}  // namespace openframe::ui
