/*
 * Shows a recorded run in a trend view, lets the operator load another part when only part of the
 * file is held, and lays a second run over it, shifted in time. RecordingLoad reads the files and
 * its callbacks swap in the results: show_part() replaces the view and its run, show_compared()
 * the overlay. The view reads histories that this window keeps alive through shared pointers, so
 * it must let go of a run before that run is released. update_note() follows each change and
 * rebuilds the text from the current state.
 */
#include "ui/replay_window.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLocale>
#include <QVBoxLayout>

#include <utility>

#include "ui/recording_load.h"

namespace openframe::ui {

namespace {

QString file_name(const QString& path) {
    return QFileInfo(path).fileName();
}

// The count is taken as milliseconds since the epoch; the Show button turns the editor's value
// back in the same way.
QDateTime date_time_of(trend::Time t) {
    return QDateTime::fromMSecsSinceEpoch(t.time_since_epoch().count());
}

QString stamp_text(trend::Time t) {
    return date_time_of(t).toString(QStringLiteral("yyyy-MM-dd hh:mm"));
}

// "9.7 h", "45 min": how long a part of a run is, for the operator.
QString duration_text(std::chrono::milliseconds span) {
    // An hour is 3,600,000 ms, so 34,920,000 ms gives 9.7 h. Below an hour the minutes are cut,
    // not rounded: 2,759,000 ms, which is 45 min 59 s, gives 45 min.
    const double hours = static_cast<double>(span.count()) / 3'600'000.0;
    if (hours >= 1.0) {
        return QObject::tr("%1 h").arg(QLocale().toString(hours, 'f', 1));
    }
    return QObject::tr("%1 min").arg(static_cast<long long>(span.count() / 60'000));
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
      part_row_(new QWidget(this)),
      part_from_(new QDateTimeEdit(part_row_)),
      trend_(new TrendWindow(replay_->history, this, TrendWindow::Source::Recording)) {
    setObjectName(QStringLiteral("ReplayWindow"));
    // Closing deletes the window, and with it a load still running, since the load is its child;
    // the callback that captured this window is then dropped.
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
    // A run longer than the view holds is shown a part at a time.
    part_from_->setObjectName(QStringLiteral("ReplayFrom"));
    part_from_->setDisplayFormat(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    auto* show = new QPushButton(tr("Show"), part_row_);
    show->setObjectName(QStringLiteral("ReplayShow"));
    auto* part = new QHBoxLayout(part_row_);
    part->setContentsMargins(0, 0, 0, 0);
    part->addWidget(new QLabel(tr("Show the part from"), part_row_));
    part->addWidget(part_from_);
    part->addWidget(show);
    part->addStretch(1);
    connect(show, &QPushButton::clicked, this, [this] {
        show_part_from(
            trend::Time{std::chrono::milliseconds{part_from_->dateTime().toMSecsSinceEpoch()}});
    });
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(part_row_);
    layout->addWidget(trend_, 1);
    connect(compare, &QPushButton::clicked, this, &ReplayWindow::ask_and_compare);
    update_note();
}

void ReplayWindow::show_part_from(trend::Time from) {
    // The file is read again because replay_ may hold only the part now shown.
    RecordingLoad::start(
        this, file_,
        [this](std::shared_ptr<const trend::Replay> replay) { show_part(std::move(replay)); },
        trend::ReplayPart{.from = from});
}

void ReplayWindow::show_part(std::shared_ptr<const trend::Replay> replay) {
    // A new view over the new part; the old one goes before the run it reads.
    auto* view = new TrendWindow(replay->history, this, TrendWindow::Source::Recording);
    // The layout hands back the old view's item, which is ours to delete.
    delete layout()->replaceWidget(trend_, view);
    delete trend_;
    trend_ = view;
    // The old run can be released only now that its view is deleted. The new view's reference
    // stays good, because moving the pointer does not move the run.
    replay_ = std::move(replay);
    // The overlay was set on the old view, so the new one has to be given it again.
    if (compared_ != nullptr) {
        trend_->set_overlay(&compared_->history, shift_);
    }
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
    // file is captured by value: the load goes on after this call has returned, and
    // show_compared() needs the name then.
    RecordingLoad::start(this, file, [this, file](std::shared_ptr<const trend::Replay> replay) {
        show_compared(std::move(replay), file);
    });
}

void ReplayWindow::show_compared(std::shared_ptr<const trend::Replay> replay, const QString& file) {
    // With this run anchored at 10:00 and the other at 08:30, shift_ is +90 min, which moves the
    // other's start to 10:00. A compared run that began later gets a negative shift.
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
    const trend::Replay& run = *replay_;
    part_row_->setVisible(!run.whole());
    // The file's times are optional and a part may hold no rows; in those cases the part row stays
    // visible, but the line and the editor's range are left out.
    if (!run.whole() && run.first_time && run.last_time && !run.history.empty()) {
        const trend::Time shown_from = run.history.earliest();
        const trend::Time shown_to = run.history.latest();
        const QString span = duration_text(shown_to - shown_from);
        const QString all = duration_text(*run.last_time - *run.first_time);
        const QString range = tr("%1 to %2").arg(stamp_text(shown_from), stamp_text(shown_to));
        // A part that reaches the file's last time is called the last: 9.7 h held of a 20 h run
        // reads "Shows the last 9.7 h of 20.0 h".
        lines << (shown_to == *run.last_time ? tr("Shows the last %1 of %2 (%3).")
                                             : tr("Shows %1 of %2 (%3)."))
                     .arg(span, all, range);
        // The range is set before the value, because the editor keeps its value within the range.
        part_from_->setDateTimeRange(date_time_of(*run.first_time), date_time_of(*run.last_time));
        part_from_->setDateTime(date_time_of(shown_from));
    }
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
    // A whole run with no comparison and no cut-off row leaves nothing to say, so the label gives
    // up its space.
    note_->setVisible(!lines.isEmpty());
}

}  // namespace openframe::ui
