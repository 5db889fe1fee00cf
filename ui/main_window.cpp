#include "ui/main_window.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QKeySequence>
#include <QLayout>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>

#include "link/serial_link.h"
#include "session/timestamp.h"
#include "ui/trend_window.h"

namespace openframe::ui {

namespace {

constexpr QPoint kFirstPosition{270, 113};
// Fixed, so that the panel sits at a known place inside the window: scripts
// that drive the panel on a virtual display click at the panel's positions.
constexpr int kStatusBarHeight = 22;

QString line_settings() {
    return QStringLiteral("%1 baud, 8N1").arg(link::kBaudRate);
}

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QString::fromLatin1(kWindowTitle));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    move(kFirstPosition);

    panel_ = new ControlPanel(this);
    setCentralWidget(panel_);
    panel_->cycle().subscribe(feed_);
    panel_->cycle().subscribe(trend_refresh_);
    build_menus();

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("StatusText"));
    statusBar()->setSizeGripEnabled(false);
    statusBar()->setFixedHeight(kStatusBarHeight);
    statusBar()->setFont(panel_->font());
    statusBar()->addWidget(status_, 1);
    recording_status_ = new QLabel(this);
    recording_status_->setObjectName(QStringLiteral("RecordingText"));
    statusBar()->addPermanentWidget(recording_status_);
    show_status(tr("Not connected: choose a port and press Connect."));

    connect(panel_, &ControlPanel::connecting, this,
            [this](const QString& port) { show_status(tr("Connecting to %1...").arg(port)); });
    connect(panel_, &ControlPanel::port_opened, this, [this](const QString& port) {
        // A network line says whose settings apply and what the server refused.
        const QString notice = QString::fromStdString(panel_->board_link().notice());
        show_status(notice.isEmpty() ? tr("Connected to %1, %2").arg(port, line_settings())
                                     : tr("Connected to %1: %2").arg(port, notice));
    });
    connect(panel_, &ControlPanel::connect_failed, this,
            [this](const QString& reason) { show_status(tr("Connect failed: %1").arg(reason)); });
    connect(panel_, &ControlPanel::port_closed, this,
            [this] { show_status(tr("Port closed after a failure: press Connect to resume.")); });
    // The panel keeps its exact size; the window is as big as its parts.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

MainWindow::~MainWindow() {
    panel_->cycle().unsubscribe(trend_refresh_);
    panel_->cycle().unsubscribe(feed_);
}

void MainWindow::TrendRefresh::on_reading(const engine::Reading&) {
    if (window_.trends_ != nullptr && window_.trends_->isVisible()) {
        QMetaObject::invokeMethod(window_.trends_, &TrendWindow::refresh, Qt::QueuedConnection);
    }
}

void MainWindow::TrendRefresh::on_event(const engine::Event& event) {
    // Markers show at once, not only with the next reading.
    if (event.kind == engine::Event::Kind::ActionSent ||
        event.kind == engine::Event::Kind::SettingWritten ||
        event.kind == engine::Event::Kind::ReadFailed) {
        on_reading(engine::Reading{});
    }
}

void MainWindow::show_trends() {
    if (trends_ == nullptr) {
        trends_ = new TrendWindow(history_, this);
        trends_->setWindowFlag(Qt::Window);
    }
    trends_->show();
    trends_->raise();
    trends_->refresh();
}

void MainWindow::build_menus() {
    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->addAction(tr("&Record session..."), this, &MainWindow::choose_recording_file);
    stop_recording_action_ =
        file->addAction(tr("S&top recording"), this, &MainWindow::stop_recording);
    stop_recording_action_->setEnabled(false);
    file->addSeparator();
    file->addAction(tr("&Save settings..."), QKeySequence::Save, this,
                    &MainWindow::choose_settings_to_save);
    file->addAction(tr("&Load settings..."), QKeySequence::Open, this,
                    &MainWindow::choose_settings_to_load);
    file->addSeparator();
    file->addAction(tr("E&xit"), QKeySequence::Quit, this, &QWidget::close);

    QMenu* view = menuBar()->addMenu(tr("&View"));
    view->addAction(tr("&Trends"), this, &MainWindow::show_trends);

    QMenu* board = menuBar()->addMenu(tr("&Board"));
    board->addAction(tr("&Connect"), panel_, &ControlPanel::connect_port);
    board->addAction(tr("&Read"), panel_, &ControlPanel::read_settings);
    QAction* write = board->addAction(tr("&Write"), panel_, &ControlPanel::write_to_flash);
    board->addSeparator();
    QAction* start = board->addAction(tr("&Start"), panel_, &ControlPanel::start_output);
    QAction* stop = board->addAction(tr("St&op"), panel_, &ControlPanel::stop_output);
    // Like their buttons, these need an open port: before it a press could
    // only fail and end the program.
    for (QAction* action : {write, start, stop}) {
        action->setEnabled(false);
        connect(panel_, &ControlPanel::actions_enabled, action, &QAction::setEnabled);
    }

    QMenu* help = menuBar()->addMenu(tr("&Help"));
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

void MainWindow::start_recording(const std::filesystem::path& file, session::Overwrite overwrite) {
    recording_.reset();
    recording_ = std::make_unique<Recording>(panel_->cycle(), file, overwrite);
    connect(recording_.get(), &Recording::rows_written, this, &MainWindow::show_recording_status);
    connect(recording_.get(), &Recording::failed, this, &MainWindow::recording_failed);
    stop_recording_action_->setEnabled(true);
    show_recording_status();
}

void MainWindow::stop_recording() {
    if (!recording_) {
        return;
    }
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

void MainWindow::recording_failed(const QString& reason) {
    // The panel goes on polling; only the recording ends.
    recording_.reset();
    stop_recording_action_->setEnabled(false);
    recording_status_->clear();
    show_status(tr("Recording stopped: %1").arg(reason));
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

void MainWindow::save_settings(const std::filesystem::path& file) {
    session::Preset preset;
    preset.version = panel_->version();
    preset.saved = session::utc_seconds_text(std::chrono::system_clock::now());
    preset.settings = panel_->settings();
    session::save_preset(file, preset);
}

std::vector<session::SettingChange> MainWindow::load_settings(const std::filesystem::path& file,
                                                              const Confirm& confirm) {
    const session::Preset preset = session::load_preset(file);
    const auto changes = session::changes(panel_->settings(), preset);
    if (changes.empty() || !confirm(changes)) {
        return {};
    }
    for (const auto& change : changes) {
        panel_->move_slider(change.setting, change.to);
    }
    return changes;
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
    if (file.isEmpty()) {
        return;
    }
    try {
        const auto applied = load_settings(file.toStdString(), [this](const auto& changes) {
            return QMessageBox::question(
                       this, tr("Load settings"),
                       tr("These settings will change and go to the board at the next write:\n\n%1")
                           .arg(describe_changes(changes))) == QMessageBox::Yes;
        });
        show_status(applied.empty()
                        ? tr("No setting changed from %1").arg(file)
                        : tr("%1 settings loaded from %2").arg(applied.size()).arg(file));
    } catch (const session::PresetError& error) {
        QMessageBox::warning(this, tr("Load settings"), QString::fromStdString(error.what()));
    }
}

QString describe_changes(const std::vector<session::SettingChange>& changes) {
    QStringList lines;
    for (const auto& change : changes) {
        lines << QStringLiteral("%1: %2 \u2192 %3")
                     .arg(QString::fromLatin1(engine::info(change.setting).caption),
                          QString::fromStdString(engine::setting_text(change.setting, change.from)),
                          QString::fromStdString(engine::setting_text(change.setting, change.to)));
    }
    return lines.join(QLatin1Char('\n'));
}

void MainWindow::show_status(const QString& text) {
    status_->setText(text);
    status_->setToolTip(text);
}

}  // namespace openframe::ui
