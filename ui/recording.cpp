#include "ui/recording.h"

namespace openframe::ui {

Recording::Recording(engine::PollCycle& cycle, const std::filesystem::path& file,
                     session::Overwrite overwrite, QObject* parent)
    : QObject(parent),
      cycle_(cycle),
      recorder_(std::make_unique<session::Recorder>(file, overwrite)) {
    // The recorder first, then this: when this hears of a reading, its row is
    // already on the disk.
    cycle_.subscribe(*recorder_);
    cycle_.subscribe(*this);
}

Recording::~Recording() {
    cycle_.unsubscribe(*this);
    cycle_.unsubscribe(*recorder_);
}

QString Recording::file() const {
    return QString::fromStdString(recorder_->path().string());
}

void Recording::on_reading(const engine::Reading&) {
    after_row();
}

void Recording::on_event(const engine::Event&) {
    after_row();
}

void Recording::after_row() {
    // Queued: the window may stop the recording in answer, and an observer
    // must not leave the cycle while the cycle is telling it something.
    if (recorder_->failed()) {
        if (!failure_told_) {
            failure_told_ = true;
            const QString reason = QString::fromStdString(recorder_->error());
            QMetaObject::invokeMethod(
                this, [this, reason] { emit failed(reason); }, Qt::QueuedConnection);
        }
        return;
    }
    const std::uint64_t rows = recorder_->rows();
    QMetaObject::invokeMethod(
        this, [this, rows] { emit rows_written(rows); }, Qt::QueuedConnection);
}

}  // namespace openframe::ui
