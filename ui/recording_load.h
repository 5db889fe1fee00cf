// Opening a recording without holding up the panel: the file is read on a
// thread of its own while polling and the windows go on, progress shows once
// it takes longer than a moment, and a file that is no recording gets the one
// message naming it, its line and what is wrong.
#pragma once

#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QString>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "trend/replay.h"

class QWidget;

namespace openframe::ui {

class RecordingLoad final : public QObject {
    Q_OBJECT

  public:
    using Done = std::function<void(std::shared_ptr<const trend::Replay>)>;

    // Starts reading path at once. done runs on the window's thread with the
    // loaded run; not at all when the file was refused or the operator
    // cancelled. The load belongs to parent and ends with it.
    static RecordingLoad* start(QWidget* parent, const QString& path, Done done,
                                trend::ReplayPart part = {});

    ~RecordingLoad() override;

    // Stops reading; nothing opens.
    void cancel() { cancelled_ = true; }

  private:
    RecordingLoad(QWidget* parent, const QString& path, Done done, trend::ReplayPart part);
    void read(std::filesystem::path file);
    void finish(std::shared_ptr<const trend::Replay> replay, const QString& error);
    void show_progress();

    QWidget* parent_;
    QString path_;
    Done done_;
    trend::ReplayPart part_;
    QPointer<QProgressDialog> progress_;
    std::atomic<std::uint64_t> read_bytes_{0};
    std::atomic<std::uint64_t> total_bytes_{0};
    std::atomic<bool> cancelled_{false};
    std::thread worker_;
};

}  // namespace openframe::ui
