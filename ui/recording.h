// A session recording attached to the poll cycle, and what the status bar
// shows of it. The recorder itself is plain C++; this keeps it subscribed and
// tells the window, outside the cycle's call, when a row lands or the
// recording fails.
#pragma once

#include <QObject>
#include <QString>

#include <filesystem>
#include <memory>

#include "engine/poll_cycle.h"
#include "session/recorder.h"

namespace openframe::ui {

class Recording final : public QObject, private engine::Observer {
    Q_OBJECT
  public:
    // Throws session::RecordError when the file cannot be started.
    Recording(engine::PollCycle& cycle, const std::filesystem::path& file,
              session::Overwrite overwrite, QObject* parent = nullptr);
    ~Recording() override;

    QString file() const;
    std::uint64_t rows() const { return recorder_->rows(); }

  signals:
    void rows_written(std::uint64_t rows);
    // The recording stopped itself; the reason is the recorder's text.
    void failed(const QString& reason);

  private:
    void on_reading(const engine::Reading& reading) override;
    void on_event(const engine::Event& event) override;
    void after_row();

    engine::PollCycle& cycle_;
    std::unique_ptr<session::Recorder> recorder_;
    bool failure_told_ = false;
};

}  // namespace openframe::ui
