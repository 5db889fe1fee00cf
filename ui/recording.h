// A session recording attached to the board connection, and what the status
// bar shows of it. The recorder itself is plain C++ and observes the
// connection, from what it knows of the board when the recording begins;
// this tells the window, after the tick, when a row lands or the recording
// fails.
#pragma once

#include <QObject>
#include <QString>

#include <filesystem>
#include <memory>

#include "connection/connection.h"
#include "session/recorder.h"

namespace openframe::ui {

class Recording final : public QObject {
    Q_OBJECT
  public:
    // Throws session::RecordError when the file cannot be started.
    Recording(connection::Connection& connection, const std::filesystem::path& file,
              session::Overwrite overwrite, QObject* parent = nullptr);
    ~Recording() override;

    QString file() const;
    std::uint64_t rows() const { return recorder_->rows(); }
    // An event row of the window's own ("alarm current>650").
    void note(const std::string& text);

  signals:
    void rows_written(std::uint64_t rows);
    // The recording stopped itself; the reason is the recorder's text.
    void failed(const QString& reason);

  private:
    void after_row();

    connection::Connection& connection_;
    std::unique_ptr<session::Recorder> recorder_;
    bool failure_told_ = false;
};

}  // namespace openframe::ui
