/*
 * Reads a recording on a worker thread while the window's thread shows progress and handles the
 * outcome. The threads meet in atomics: read() stores byte counts that a timer polls, and cancel()
 * sets the flag that the loader's next progress callback hands on. The result returns as a queued
 * call to finish(), which joins the worker, runs done_ or shows the error, and lets the object
 * delete itself.
 */
#include "ui/recording_load.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTimer>

#include <chrono>
#include <exception>
#include <utility>

namespace openframe::ui {

namespace {

// Shorter loads show no progress at all.
constexpr std::chrono::milliseconds kMoment{400};
constexpr std::chrono::milliseconds kProgressBeat{100};
constexpr int kProgressSteps = 1000;

}  // namespace

RecordingLoad* RecordingLoad::start(QWidget* parent, const QString& path, Done done,
                                    trend::ReplayPart part) {
    return new RecordingLoad(parent, path, std::move(done), part);
}

RecordingLoad::RecordingLoad(QWidget* parent, const QString& path, Done done,
                             trend::ReplayPart part)
    : QObject(parent),
      parent_(parent),
      path_(path),
      done_(std::move(done)),
      part_(part),
      progress_(new QProgressDialog(tr("Opening %1\u2026").arg(QFileInfo(path).fileName()),
                                    tr("Cancel"), 0, kProgressSteps, parent)) {
    progress_->setObjectName(QStringLiteral("RecordingProgress"));
    progress_->setWindowTitle(tr("Open recording"));
    progress_->setMinimumDuration(static_cast<int>(kMoment.count()));
    // Both are off so that reaching the maximum neither hides nor resets the dialog; finish()
    // takes it down.
    progress_->setAutoClose(false);
    progress_->setAutoReset(false);
    progress_->setValue(0);
    connect(progress_, &QProgressDialog::canceled, this, &RecordingLoad::cancel);
    auto* beat = new QTimer(this);
    connect(beat, &QTimer::timeout, this, &RecordingLoad::show_progress);
    beat->start(kProgressBeat);
    // Started last, because read() uses part_ and the atomics from the other thread as soon as it
    // runs.
    worker_ = std::thread(&RecordingLoad::read, this, std::filesystem::path(path.toStdU16String()));
}

RecordingLoad::~RecordingLoad() {
    // Set before the join, so that the loader can give up at its next progress call instead of
    // holding the window's thread until the file is read.
    cancelled_ = true;
    if (worker_.joinable()) {
        worker_.join();
    }
    delete progress_;
}

void RecordingLoad::read(std::filesystem::path file) {
    std::shared_ptr<const trend::Replay> replay;
    QString error;
    try {
        replay = std::make_shared<const trend::Replay>(trend::load_recording(
            file,
            [this](std::uint64_t read, std::uint64_t total) {
                read_bytes_ = read;
                total_bytes_ = total;
                return !cancelled_.load();
            },
            {}, part_));
    } catch (const session::RecordingCancelled&) {
        // The operator asked for it: nothing to say.
    } catch (const std::exception& e) {
        error = QString::fromStdString(e.what());
    }
    // Queued to the window's thread; dropped unread if this load is gone.
    QMetaObject::invokeMethod(
        this, [this, replay, error] { finish(replay, error); }, Qt::QueuedConnection);
}

void RecordingLoad::show_progress() {
    const std::uint64_t total = total_bytes_;
    if (total > 0 && progress_ != nullptr) {
        // 500 of 2000 bytes read gives 500 * 1000 / 2000 = step 250. The total is 0 until the
        // loader first reports, hence the check before dividing.
        progress_->setValue(static_cast<int>(read_bytes_ * kProgressSteps / total));
    }
}

void RecordingLoad::finish(std::shared_ptr<const trend::Replay> replay, const QString& error) {
    worker_.join();
    // Gone, not hidden: a hidden progress dialog still shows itself once its
    // minimum duration is up, beside the message below.
    delete progress_.data();
    // A cancel that comes after the file was loaded but before this call still counts: done_ is
    // not run.
    if (replay != nullptr && !cancelled_) {
        done_(std::move(replay));
    } else if (!error.isEmpty()) {
        QMessageBox::warning(parent_, tr("Open recording"), error);
    }
    deleteLater();
}

}  // namespace openframe::ui
