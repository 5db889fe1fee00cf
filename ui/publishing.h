// The panel's publishing: at most one publisher on the window's connection,
// its word in the status bar, and File -> Publish..., whose choice (the
// address and the two file names, never a password) is remembered.
#pragma once

#include <QMainWindow>
#include <QObject>
#include <QPointer>

#include <memory>
#include <string>
#include <vector>

#include "connection/connection.h"
#include "publish/publisher.h"

namespace openframe::ui {

class PublishStatus;

class Publishing final : public QObject {
    Q_OBJECT
  public:
    Publishing(connection::Connection& connection, QMainWindow& window);
    ~Publishing() override;

    // Replaces any publisher with one for options.
    void start(const publish::PublishOptions& options);
    // A last state saying offline, then the broker is left.
    void stop();
    // File -> Publish...
    void choose();
    // The alarms on now and what just changed, for the broker.
    void set_alarms(std::vector<std::string> active, const std::string& event);

    const publish::Publisher* publisher() const { return publisher_.get(); }

  private:
    connection::Connection& connection_;
    QMainWindow& window_;
    std::unique_ptr<publish::Publisher> publisher_;
    std::vector<std::string> alarms_;
    // The status bar owns it once added, and may go first at the end.
    QPointer<PublishStatus> status_;
};

}  // namespace openframe::ui
