/*
 * Subscribes a recorder to the connection for as long as this object lives and, after each reading
 * or event signal, reports either the row count or the recorder's first failure.
 */
#include "ui/recording.h"

namespace openframe::ui {

Recording::Recording(connection::Connection& connection, const std::filesystem::path& file,
                     session::Overwrite overwrite, QObject* parent)
    : QObject(parent),
      connection_(connection),
      recorder_(std::make_unique<session::Recorder>(file, overwrite)) {
    connection_.subscribe(*recorder_);
    connect(&connection_, &connection::Connection::reading, this, &Recording::after_row);
    connect(&connection_, &connection::Connection::event, this, &Recording::after_row);
}

Recording::~Recording() {
    // The connection was given a reference to the recorder, so it must let go before recorder_ is
    // destroyed.
    connection_.unsubscribe(*recorder_);
}

QString Recording::file() const {
    return QString::fromStdString(recorder_->path().string());
}

void Recording::note(const std::string& text) {
    recorder_->note(text);
    after_row();
}

void Recording::after_row() {
    if (recorder_->failed()) {
        // Signals go on arriving after a failure; the flag lets failed out once.
        if (!failure_told_) {
            failure_told_ = true;
            emit failed(QString::fromStdString(recorder_->error()));
        }
        return;
    }
    emit rows_written(recorder_->rows());
}

}  // namespace openframe::ui
