/*
 * Joins one board connection to what watches or drives it: panel, trends, alarms, recording,
 * publishing, remote control and scans. The constructor makes the connection first, hands it to
 * the others and starts it last; the destructor takes the users down while the connection still
 * exists. Readings and events return as signals that refresh trends and menu state, while limits
 * are kept in limit_rows_ and reach the alarm monitor through set_limit_rows(). For files, a
 * choose_ method asks for the path and a separate method does the work, so main() can record or
 * open a recording without a dialog.
 */
#include "ui/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QKeySequence>
#include <QLayout>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>

#include <sstream>

#include "session/preset_apply.h"
#include "session/timestamp.h"
#include "ui/alarm_display.h"
#include "ui/connection_status.h"
#include "ui/elided_label.h"
#include "ui/language.h"
#include "ui/limits_dialog.h"
#include "ui/publishing.h"
#include "ui/recording_load.h"
#include "ui/remote_control.h"
#include "ui/replay_window.h"
#include "ui/scan_dialog.h"
#include "ui/scan_window.h"
#include "ui/stop_key.h"
#include "ui/trend_window.h"
#include "ui/window_geometry.h"

namespace openframe::ui {

namespace {

constexpr QPoint kFirstPosition{270, 113};
// Fixed, so that the panel sits at a known place inside the window: scripts
// that drive the panel on a virtual display click at the panel's positions.
constexpr int kStatusBarHeight = 22;

}  // namespace

// The order matters: the connection is needed by nearly everything below it, the status label by
// the callbacks that write to it, and the menus come late because they wire up objects made before
// them.
MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(tr(kWindowTitle));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    move(kFirstPosition);

    connection_ = new connection::Connection(engine::OnRead::MoveSliders, this);
    panel_ = new ControlPanel(*connection_, this);
    setCentralWidget(panel_);
    // The connection is given two members of this window, feed_ and wire_trace_. The destructor
    // has to take both back, because the connection outlives them.
    connection_->subscribe(feed_);
    connection_->set_wire_tap(&wire_trace_);
    // Markers show at once, not only with the next reading.
    connect(connection_, &connection::Connection::reading, this, &MainWindow::refresh_trends);
    connect(connection_, &connection::Connection::event, this, [this](const engine::Event& e) {
        using Kind = engine::Event::Kind;
        // These kinds redraw the trends right away; other events leave them until the next
        // reading.
        if (e.kind == Kind::ActionSent || e.kind == Kind::SettingWritten ||
            e.kind == Kind::ReadFailed) {
            refresh_trends();
        }
    });

    // Made before ConnectionStatus and AlarmDisplay, whose callbacks write to this label through
    // show_status().
    status_ = new ElidedLabel(this);
    status_->setObjectName(QStringLiteral("StatusText"));
    statusBar()->setSizeGripEnabled(false);
    statusBar()->setFixedHeight(kStatusBarHeight);
    statusBar()->setFont(panel_->font());
    statusBar()->addWidget(status_, 1);
    recording_status_ = new QLabel(this);
    recording_status_->setObjectName(QStringLiteral("RecordingText"));
    statusBar()->addPermanentWidget(recording_status_);
    show_status(tr("Not connected: choose a port and press Connect."));
    connection_status_ = new ConnectionStatus(
        *connection_, [this](const QString& text) { show_status(text); }, this);
    // Filled in during construction, so a port named on the command line, which main() sets
    // afterwards, replaces it.
    if (const QString port = ConnectionStatus::remembered_port(); !port.isEmpty()) {
        panel_->set_port_name(port);
    }
    alarms_ = new connection::AlarmMonitor(*connection_, this);
    // The callbacks look up recording_ and publishing_ when they are called, not now. That way a
    // recording started or replaced later is the one they find.
    alarm_display_ =
        new AlarmDisplay(*alarms_, *panel_, history_,
                         {.show_status = [this](const QString& text) { show_status(text); },
                          .recording = [this] { return recording_.get(); },
                          .markers_changed = [this] { refresh_trends(); },
                          .alarms_changed =
                              [this](std::vector<std::string> active, const std::string& event) {
                                  // publishing_ is assigned further down, after the first limits
                                  // have been set, so this can be reached before there is a
                                  // publisher to tell.
                                  if (publishing_ != nullptr) {
                                      publishing_->set_alarms(std::move(active), event);
                                  }
                              }},
                         this);
    {
        QSettings settings;
        // Needs alarms_, which set_limit_rows() uses at once. The rows are not saved again here,
        // as they have just been read.
        set_limit_rows(load_limit_rows(settings));
    }
    publishing_ = new Publishing(*connection_, *this);
    remote_control_ = new RemoteControl(*connection_, *this);
    build_menus();

    // The panel keeps its exact size; the window is as big as its parts.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // Last, so that whatever the connection signals finds its receivers already connected.
    connection_->start();
}

// Deletes the children by hand because Qt would delete them in the base class destructor, after
// this window's own members, such as history_ and feed_, are gone. The connection is left to Qt as
// a child, which is why it must hold no pointer to those members by then.
MainWindow::~MainWindow() {
    // The server's clients act on the connection: they go while it is there.
    delete remote_control_;
    // The alarms' display frames the panel's readouts: it goes before them.
    delete alarm_display_;
    delete alarms_;
    // The scan stops the output it started while the connection is there.
    delete scan_window_;
    recording_.reset();
    connection_->unsubscribe(feed_);
    connection_->set_wire_tap(nullptr);
    // The panel's display observes the connection's cycle: it goes first.
    delete panel_;
}

// Decides between three cases: the line was lost with the output on, there is nothing to stop, or
// the port is open with the output on. The window's place is saved first, so it is kept even when
// the user then cancels.
void MainWindow::closeEvent(QCloseEvent* event) {
    save_geometry(*this, QString::fromLatin1(kMainWindowPlaceKey));
    if (!connection_->is_open() && connection_->output_on_when_lost()) {
        // The board may still be driving, and nothing here can reach it.
        QMessageBox box(
            QMessageBox::Warning, windowTitle(),
            tr("The output was ON when the line to %1 was lost, and it cannot be stopped from "
               "here now. Exit anyway?")
                .arg(QString::fromStdString(connection_->port_name())),
            QMessageBox::NoButton, this);
        box.setObjectName(QStringLiteral("OutputOnLostAtExit"));
        QPushButton* leave = box.addButton(tr("Exit"), QMessageBox::DestructiveRole);
        QPushButton* cancel = box.addButton(QMessageBox::Cancel);
        // Enter and Escape both mean Cancel here, so leaving a board that may still be driving
        // takes a deliberate click.
        box.setDefaultButton(cancel);
        box.setEscapeButton(cancel);
        box.exec();
        if (box.clickedButton() == leave) {
            event->accept();
        } else {
            event->ignore();
        }
        // Without this return the next check would see a closed port and accept the event,
        // overriding a Cancel.
        return;
    }
    // The board's output state counts only while the port is open; a closed port with no output
    // left on closes without a question.
    if (!connection_->is_open() || !connection_->board().output_on()) {
        event->accept();
        return;
    }
    QMessageBox box(QMessageBox::Question, windowTitle(),
                    tr("The output is on. Stop it before closing?"), QMessageBox::NoButton, this);
    box.setObjectName(QStringLiteral("OutputOnAtExit"));
    QPushButton* stop = box.addButton(tr("Stop and exit"), QMessageBox::AcceptRole);
    QPushButton* leave = box.addButton(tr("Leave it on and exit"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    // Unlike the box above, Enter picks the stopping choice, since the board can still be reached;
    // Escape keeps the window open.
    box.setDefaultButton(stop);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == stop) {
        // The write waits until the frame is out, or fails (and says so).
        connection_->send_action(engine::Action::Stop);
        event->accept();
    } else if (box.clickedButton() == leave) {
        event->accept();
    } else {
        event->ignore();
    }
}

// The one place where limit_rows_ and the monitor are changed together. limit_rows_ keeps the rows
// that are off as well, so their values survive being switched off, while the monitor gets the
// enabled ones. Saving is left to the callers.
void MainWindow::set_limit_rows(const LimitRows& rows) {
    limit_rows_ = rows;
    alarms_->set_limits(enabled_limits(rows));
}

// Merges limits from a preset into the current rows and saves the result. An empty list returns
// early, leaving the monitor and the settings alone.
void MainWindow::take_limits(const std::vector<session::PresetLimit>& limits) {
    if (limits.empty()) {
        return;
    }
    LimitRows rows = limit_rows_;
    for (const session::PresetLimit& taken : limits) {
        for (LimitRow& row : rows) {
            // A row is identified by what it watches together with its bound, since low and high
            // limits on the same quantity are separate rows. Rows without a match keep their
            // values, a taken limit without a row is dropped, and of two for the same row the
            // later one wins.
            if (row.limit.watched == taken.limit.watched && row.limit.bound == taken.limit.bound) {
                row = {.limit = taken.limit, .enabled = taken.on};
            }
        }
    }
    set_limit_rows(rows);
    QSettings settings;
    save_limit_rows(settings, limit_rows_);
}

// The dialog works on a copy, so Cancel leaves limits and settings as they were. After OK the
// enabled limits have already passed the check that they fit together.
void MainWindow::show_limits() {
    LimitsDialog dialog(limit_rows_, this);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    set_limit_rows(dialog.rows());
    QSettings settings;
    save_limit_rows(settings, limit_rows_);
}

void MainWindow::refresh_trends() {
    // A hidden window is skipped to save the work; show_trends() refreshes it when it is shown
    // again.
    if (trends_ != nullptr && trends_->isVisible()) {
        trends_->refresh();
    }
}

// Makes the window on first use and reuses it afterwards.
void MainWindow::show_trends() {
    if (trends_ == nullptr) {
        trends_ = new TrendWindow(history_, this);
        // A widget with a parent would otherwise be drawn inside the main window; the flag gives
        // it a frame of its own while the parent still owns it.
        trends_->setWindowFlag(Qt::Window);
    }
    trends_->show();
    trends_->raise();
    trends_->refresh();
}

void MainWindow::open_recording(const QString& path) {
    // The path is captured by copy because the callback may run after the caller's string is gone.
    // Each loaded recording gets its own window, so several can be open side by side.
    RecordingLoad::start(this, path, [this, path](std::shared_ptr<const trend::Replay> replay) {
        auto* window = new ReplayWindow(std::move(replay), path, this);
        window->show();
    });
}

void MainWindow::choose_recording_to_open() {
    const QString path = QFileDialog::getOpenFileName(this, tr("Open recording"), {},
                                                      tr("Recordings (*.csv);;All files (*)"));
    // An empty path means the file dialog was cancelled; the other choose_ methods test for it the
    // same way.
    if (!path.isEmpty()) {
        open_recording(path);
    }
}

// Runs after the panel, connection status, publishing and remote control exist, because the
// actions are connected straight to them.
void MainWindow::build_menus() {
    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->addAction(tr("&Record session..."), this, &MainWindow::choose_recording_file);
    file->addAction(tr("&Open recording\u2026"), this, &MainWindow::choose_recording_to_open)
        ->setObjectName(QStringLiteral("OpenRecording"));
    stop_recording_action_ =
        file->addAction(tr("S&top recording"), this, &MainWindow::stop_recording);
    // Nothing is being recorded yet; start_recording() switches this on, and stopping or failing
    // switches it off.
    stop_recording_action_->setEnabled(false);
    file->addSeparator();
    save_settings_action_ = file->addAction(tr("&Save settings..."), QKeySequence::Save, this,
                                            &MainWindow::choose_settings_to_save);
    save_settings_action_->setObjectName(QStringLiteral("SaveSettings"));
    load_settings_action_ = file->addAction(tr("&Load settings..."), QKeySequence::Open, this,
                                            &MainWindow::choose_settings_to_load);
    load_settings_action_->setObjectName(QStringLiteral("LoadSettings"));
    // Sets the first state by hand; from then on each reading and each change of the line updates
    // it.
    update_preset_actions();
    connect(connection_, &connection::Connection::reading, this,
            &MainWindow::update_preset_actions);
    connect(connection_, &connection::Connection::line_up, this,
            &MainWindow::update_preset_actions);
    file->addSeparator();
    file->addAction(tr("&Publish\u2026"), publishing_, &Publishing::choose);
    file->addAction(tr("Re&mote control\u2026"), remote_control_, &RemoteControl::choose);
    file->addSeparator();
    // Exit goes through close(), so closeEvent() asks about a running output just as it does for
    // the title bar button.
    file->addAction(tr("E&xit"), QKeySequence::Quit, this, &QWidget::close);

    QMenu* view = menuBar()->addMenu(tr("&View"));
    view->addAction(tr("&Trends"), this, &MainWindow::show_trends);
    view->addAction(tr("&Limits\u2026"), this, &MainWindow::show_limits)
        ->setObjectName(QStringLiteral("Limits"));

    QMenu* board = menuBar()->addMenu(tr("&Board"));
    board->addAction(tr("&Connect"), panel_, &ControlPanel::connect_port);
    QAction* disconnect =
        board->addAction(tr("&Disconnect"), connection_, &connection::Connection::close);
    disconnect->setObjectName(QStringLiteral("Disconnect"));
    QAction* read = board->addAction(tr("&Read"), panel_, &ControlPanel::read_settings);
    QAction* write = board->addAction(tr("&Write"), panel_, &ControlPanel::write_to_flash);
    board->addSeparator();
    QAction* start = board->addAction(tr("&Start"), panel_, &ControlPanel::start_output);
    QAction* stop = board->addAction(tr("St&op"), panel_, &ControlPanel::stop_output);
    stop->setObjectName(QStringLiteral("StopAction"));
    new StopKey(*stop, this);
    board->addSeparator();
    QAction* scan =
        board->addAction(tr("&Find resonance\u2026"), this, &MainWindow::find_resonance);
    // Like their buttons, these need an open port.
    for (QAction* action : {disconnect, read, write, start, stop, scan}) {
        action->setEnabled(false);
        // The signal's bool goes directly to setEnabled(): true when the line comes up, false when
        // it goes down. Connect is not in this list because it has to work while no port is open.
        connect(connection_, &connection::Connection::line_up, action, &QAction::setEnabled);
    }
    board->addSeparator();
    connection_status_->wire_reconnect_switch(*board->addAction(tr("Reconnect &automatically")));

    QMenu* help = menuBar()->addMenu(tr("&Help"));
    help->addAction(tr("Save &wire trace\u2026"), this, &MainWindow::choose_wire_trace_file)
        ->setObjectName(QStringLiteral("SaveWireTrace"));
    help->addAction(tr("&About"), this, &MainWindow::show_about);
}

void MainWindow::show_about() {
    QMessageBox::about(
        this, tr("About %1").arg(windowTitle()),
        tr("<p><b>%1</b> %2</p>"
           "<p>Control panel for the open frame generator board on a serial port.</p>"
           "<p>Licence: GNU General Public License, version 3 or later.</p>"
           "<p>Built with Qt %3, running on Qt %4.</p>")
            .arg(QApplication::applicationDisplayName(), QApplication::applicationVersion(),
                 QString::fromLatin1(QT_VERSION_STR), QString::fromLatin1(qVersion())));
}

// Collects the whole trace in memory and hands it to the file in one piece. Errors are left to the
// caller, which catches RecordError.
void MainWindow::save_wire_trace(const std::filesystem::path& file) const {
    std::ostringstream text;
    wire_trace_.write(text);
    session::DurableFile out(file, session::Overwrite::Yes);
    out.append(text.str());
}

void MainWindow::choose_wire_trace_file() {
    const QString file = QFileDialog::getSaveFileName(
        this, tr("Save wire trace"), QDir::homePath() + QStringLiteral("/openframe-trace.txt"),
        tr("Text files (*.txt);;All files (*)"));
    if (file.isEmpty()) {
        return;
    }
    // The dialog has asked before it let an existing file be chosen.
    try {
        save_wire_trace(file.toStdString());
        show_status(tr("Wire trace of the last %1 minutes saved to %2")
                        .arg(std::chrono::duration_cast<std::chrono::minutes>(
                                 session::WireTrace::kDefaultSpan)
                                 .count())
                        .arg(file));
    } catch (const session::RecordError& error) {
        QMessageBox::warning(this, tr("Save wire trace"), QString::fromStdString(error.what()));
    }
}

// Throws to its callers when the file cannot be recorded to: main() ends with an error status, the
// menu handler shows a box.
void MainWindow::start_recording(const std::filesystem::path& file, session::Overwrite overwrite) {
    // The running recording ends before the next one is made, so two never write at once, even
    // when the same file is chosen again.
    recording_.reset();
    recording_ = std::make_unique<Recording>(*connection_, file, overwrite);
    connect(recording_.get(), &Recording::rows_written, this, &MainWindow::show_recording_status);
    // Queued: the recording is let go of once it has finished telling.
    connect(recording_.get(), &Recording::failed, this, &MainWindow::recording_failed,
            Qt::QueuedConnection);
    stop_recording_action_->setEnabled(true);
    // Puts the text up at once instead of waiting for the first rows_written.
    show_recording_status();
}

void MainWindow::stop_recording() {
    if (!recording_) {
        return;
    }
    // The message is put together before the reset, because the row count and file name belong to
    // the recording about to be destroyed.
    const QString done =
        tr("Recorded %1 rows to %2").arg(recording_->rows()).arg(recording_->file());
    recording_.reset();
    stop_recording_action_->setEnabled(false);
    recording_status_->clear();
    show_status(done);
}

void MainWindow::show_recording_status() {
    if (recording_) {
        recording_status_->setText(
            tr("Recording %1: %2 rows").arg(recording_->file()).arg(recording_->rows()));
    }
}

// Arrives through the queued connection, so the recording is not inside its own signal when it is
// destroyed here. The queue carries a copy of the reason, which therefore outlives the recording.
void MainWindow::recording_failed(const QString& reason) {
    // The panel goes on polling; only the recording ends.
    recording_.reset();
    stop_recording_action_->setEnabled(false);
    recording_status_->clear();
    show_status(tr("Recording stopped: %1").arg(reason));
    // The box waits for the user, so the menu and both status texts are brought up to date before
    // it opens.
    QMessageBox::warning(this, tr("Recording stopped"), reason);
}

void MainWindow::choose_recording_file() {
    const QString file = QFileDialog::getSaveFileName(
        this, tr("Record session"), QDir::homePath() + QStringLiteral("/openframe-session.csv"),
        tr("CSV files (*.csv);;All files (*)"));
    if (file.isEmpty()) {
        return;
    }
    // The dialog has asked before it let an existing file be chosen.
    try {
        start_recording(file.toStdString(), session::Overwrite::Yes);
    } catch (const session::RecordError& error) {
        show_status(QString::fromStdString(error.what()));
        QMessageBox::warning(this, tr("Record session"), QString::fromStdString(error.what()));
    }
}

// Stores the board's values together with all limit rows and stamps the time on them. It does not
// check that the board has been read: the menu action is enabled only when it has, and another
// caller must see to that itself.
void MainWindow::save_settings(const std::filesystem::path& file) {
    session::Preset preset = session::preset_of(connection_->board(), preset_limits());
    preset.saved = session::utc_seconds_text(std::chrono::system_clock::now());
    session::save_preset(file, preset);
}

// Includes the rows that are off, with their state, so that a saved preset can also switch a limit
// off when loaded.
std::vector<session::PresetLimit> MainWindow::preset_limits() const {
    std::vector<session::PresetLimit> limits;
    for (const LimitRow& row : limit_rows_) {
        limits.push_back({.limit = row.limit, .on = row.enabled});
    }
    return limits;
}

void MainWindow::update_preset_actions() {
    // Only the board's own values are worth saving, and a preset is only
    // compared with values the board stated: both wait until every setting
    // has been read on this connection, as the sliders do.
    const bool read = connection_->is_open() && connection_->board().all_known();
    save_settings_action_->setEnabled(read);
    load_settings_action_->setEnabled(read);
}

// Reads the file, works out what differs from the board and the current limits, asks, then
// applies. An empty result means that nothing differed or that confirm said no; nothing has been
// changed in either case. Errors in the file leave as exceptions before anything is applied.
session::PresetLoad MainWindow::load_settings(const std::filesystem::path& file,
                                              const Confirm& confirm) {
    const session::Preset preset = session::load_preset(file);
    const session::PresetLoad load =
        session::plan_load(preset, connection_->board(), preset_limits());
    // The order of the test matters: confirm is not called for a load that would change nothing,
    // so no empty question is shown.
    if (load.changes_nothing() || !confirm(load)) {
        return {};
    }
    // The board's settings go first; if applying them throws, the limits stay as they were and are
    // not saved.
    session::apply_settings(*connection_, load);
    take_limits(load.limits);
    return load;
}

void MainWindow::choose_settings_to_save() {
    const QString file = QFileDialog::getSaveFileName(
        this, tr("Save settings"), QDir::homePath() + QStringLiteral("/openframe-settings.json"),
        tr("Settings (*.json);;All files (*)"));
    if (file.isEmpty()) {
        return;
    }
    try {
        save_settings(file.toStdString());
        show_status(tr("Settings saved to %1").arg(file));
    } catch (const session::PresetError& error) {
        QMessageBox::warning(this, tr("Save settings"), QString::fromStdString(error.what()));
    }
}

void MainWindow::choose_settings_to_load() {
    const QString file = QFileDialog::getOpenFileName(this, tr("Load settings"), QDir::homePath(),
                                                      tr("Settings (*.json);;All files (*)"));
    if (!file.isEmpty()) {
        load_settings_from(file);
    }
}

// Takes the path as an argument, apart from the file dialog, and supplies the question that
// load_settings() asks through its callback.
void MainWindow::load_settings_from(const QString& file) {
    try {
        const session::PresetLoad applied =
            load_settings(file.toStdString(), [this](const session::PresetLoad& load) {
                QString text = tr("These will change; the settings go to the board at the next "
                                  "write:\n\n%1")
                                   .arg(describe_load(load));
                // The other version is present only when there is a mismatch to tell about, so it
                // must be tested before it is dereferenced. A board that has reported no version
                // appears as an empty text.
                if (load.saved_from_other_version) {
                    text += QStringLiteral("\n\n") +
                            tr("The preset was saved from a board reporting %1; this board "
                               "reports %2.")
                                .arg(QString::fromStdString(*load.saved_from_other_version),
                                     QString::fromStdString(
                                         connection_->board().version().value_or(""))) +
                            QLatin1Char(' ') + tr("Load it all the same?");
                }
                // Anything but Yes, closing the box included, counts as a refusal, and
                // load_settings() then applies nothing.
                return QMessageBox::question(this, tr("Load settings"), text) == QMessageBox::Yes;
            });
        // A refusal and a preset equal to the present state both return an empty load, so they
        // share the first message. With 3 settings and 2 limits applied, the second one gives
        // those two counts.
        show_status(applied.changes_nothing() ? tr("Nothing changed from %1").arg(file)
                                              : tr("%1 settings and %2 limits loaded from %3")
                                                    .arg(applied.settings.size())
                                                    .arg(applied.limits.size())
                                                    .arg(file));
    } catch (const session::PresetError& error) {
        QMessageBox::warning(this, tr("Load settings"), QString::fromStdString(error.what()));
    }
}

// Gives one line per setting, with the old value before the arrow and the new one after it: a
// change from 40 to 55 ends in "40 → 55". There is no newline at the end, and an empty list gives
// an empty text.
QString describe_changes(const std::vector<session::SettingChange>& changes) {
    QStringList lines;
    for (const auto& change : changes) {
        lines << QStringLiteral("%1: %2 \u2192 %3")
                     .arg(shown_text(engine::info(change.setting).caption),
                          shown_value(engine::setting_text(change.setting, change.from)),
                          shown_value(engine::setting_text(change.setting, change.to)));
    }
    return lines.join(QLatin1Char('\n'));
}

QString describe_load(const session::PresetLoad& load) {
    QStringList lines;
    // Without this test, a load with limits alone would start with a blank line, because the empty
    // text would still be joined as a line.
    if (!load.settings.empty()) {
        lines << describe_changes(load.settings);
    }
    for (const session::PresetLimit& limit : load.limits) {
        lines << QObject::tr("Limit %1: %2")
                     .arg(shown_limit(limit.limit),
                          limit.on ? QObject::tr("on") : QObject::tr("off"));
    }
    return lines.join(QLatin1Char('\n'));
}

// Each message replaces the one before. The recording's progress has its own label, so messages
// shown here do not wipe it out.
void MainWindow::show_status(const QString& text) {
    status_->set_full_text(text);
}

// Brings a running scan to the front instead of asking for another; a finished one does not stand
// in the way of a new dialog.
void MainWindow::find_resonance() {
    if (scan_window_ != nullptr && !scan_window_->scan().done()) {
        scan_window_->show();
        scan_window_->raise();
        return;
    }
    if (!connection_->board().all_known()) {
        QMessageBox::information(
            this, tr("Find resonance"),
            tr("The board's settings have not been read on this connection yet, so they could "
               "not be put back after the scan. Wait for them, or press Read, and try again."));
        return;
    }
    // The dialog starts from the board's present frequency, which is known here because the check
    // above has passed.
    ScanDialog dialog(connection_->board().value(engine::Setting::Freq), this);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    try {
        // Both making the plan and starting it are inside the try, so a plan that is turned down
        // at either step ends in a message and not in an exception through the event loop.
        start_scan(dialog.plan());
    } catch (const engine::ScanPlanError& error) {
        QMessageBox::warning(this, tr("Find resonance"), QString::fromStdString(error.what()));
    }
}

// Keeps to one scan at a time: while one is running, the new plan is ignored and the running
// scan's window is returned. Callers therefore cannot take the result as proof that their plan was
// started.
ScanWindow* MainWindow::start_scan(const engine::ScanPlan& plan) {
    if (scan_window_ != nullptr && !scan_window_->scan().done()) {
        return scan_window_;
    }
    // Removes the finished scan's window. That window may be the one that asked for this scan
    // through scan_further, and a direct call would delete it in the middle of its own signal; the
    // queued connection below avoids that.
    delete scan_window_;
    scan_window_ = new ScanWindow(*connection_, plan, this);
    connect(scan_window_, &ScanWindow::ended, this, &MainWindow::show_status);
    // Queued: the finished scan's window goes when the next one starts.
    connect(scan_window_, &ScanWindow::scan_further, this, &MainWindow::start_scan,
            Qt::QueuedConnection);
    // The last percent sign has no digit after it, so arg() leaves it as text: a cap of 30 reads
    // "30 %".
    show_status(tr("Resonance scan running: index %1 to %2, step %3, power cap %4 %")
                    .arg(plan.from)
                    .arg(plan.to)
                    .arg(plan.step)
                    .arg(plan.power));
    scan_window_->show();
    return scan_window_;
}

// A finished scan's window is still returned here until the next scan replaces it, so callers who
// need a running one have to ask its scan whether it is done.
ScanWindow* MainWindow::scan_window() const {
    return scan_window_;
}

}  // namespace openframe::ui
