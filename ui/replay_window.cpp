#include "ui/replay_window.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <utility>

#include "ui/recording_load.h"

namespace openframe::ui {

namespace {

QString file_name(const QString& path) {
    return QFileInfo(path).fileName();
}

QString cut_off_note(const trend::Replay& replay, const QString& file) {
    if (!replay.incomplete_line) {
        return {};
    }
    return QObject::tr("%1, line %2: the last row was cut off and is left out.")
        .arg(file_name(file))
        .arg(*replay.incomplete_line);
}

}  // namespace

ReplayWindow::ReplayWindow(std::shared_ptr<const trend::Replay> replay, const QString& file,
                           QWidget* parent)
    : QWidget(parent, Qt::Window),
      replay_(std::move(replay)),
      file_(file),
      note_(new QLabel(this)),
      trend_(new TrendWindow(replay_->history, this, TrendWindow::Source::Recording)) {
    setObjectName(QStringLiteral("ReplayWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(file_name(file));
    resize(900, 560);

    note_->setObjectName(QStringLiteral("ReplayNote"));
    note_->setWordWrap(true);
    auto* compare = new QPushButton(tr("Compare with\u2026"), this);
    compare->setObjectName(QStringLiteral("CompareWith"));
    auto* top = new QHBoxLayout;
    top->addWidget(note_, 1);
    top->addWidget(compare);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(trend_, 1);
    connect(compare, &QPushButton::clicked, this, &ReplayWindow::ask_and_compare);
    update_note();
}

ReplayWindow::~ReplayWindow() {
    // The view reads the runs this window holds: it goes first.
    delete trend_;
}

trend::Time ReplayWindow::anchor_of(const trend::Replay& replay) {
    return replay.first_start.value_or(replay.history.earliest());
}

void ReplayWindow::ask_and_compare() {
    const QString path = QFileDialog::getOpenFileName(this, tr("Compare with recording"), {},
                                                      tr("Recordings (*.csv);;All files (*)"));
    if (!path.isEmpty()) {
        compare_with(path);
    }
}

void ReplayWindow::compare_with(const QString& file) {
    RecordingLoad::start(this, file, [this, file](std::shared_ptr<const trend::Replay> replay) {
        show_compared(std::move(replay), file);
    });
}

void ReplayWindow::show_compared(std::shared_ptr<const trend::Replay> replay, const QString& file) {
    shift_ = anchor_of(*replay_) - anchor_of(*replay);
    // The old run stays drawn until the view has let go of it.
    trend_->set_overlay(&replay->history, shift_);
    compared_ = std::move(replay);
    compared_file_ = file;
    setWindowTitle(tr("%1 compared with %2 (dashed)").arg(file_name(file_), file_name(file)));
    update_note();
}

void ReplayWindow::update_note() {
    QStringList lines;
    if (compared_ != nullptr) {
        lines << tr("%1 is drawn dashed; both runs are lined up at their first Start, or at "
                    "their first row when there was none.")
                     .arg(file_name(compared_file_));
    }
    for (const QString& cut :
         {cut_off_note(*replay_, file_),
          compared_ == nullptr ? QString() : cut_off_note(*compared_, compared_file_)}) {
        if (!cut.isEmpty()) {
            lines << cut;
        }
    }
    note_->setText(lines.join(QLatin1Char('\n')));
    note_->setVisible(!lines.isEmpty());
}

}  // namespace openframe::ui
