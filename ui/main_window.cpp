#include "ui/main_window.h"

#include <QApplication>
#include <QKeySequence>
#include <QLayout>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>

#include "link/serial_link.h"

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
    build_menus();

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("StatusText"));
    statusBar()->setSizeGripEnabled(false);
    statusBar()->setFixedHeight(kStatusBarHeight);
    statusBar()->setFont(panel_->font());
    statusBar()->addWidget(status_, 1);
    show_status(tr("Not connected: choose a port and press Connect."));

    connect(panel_, &ControlPanel::port_opened, this, [this](const QString& port) {
        show_status(tr("Connected to %1, %2").arg(port, line_settings()));
    });
    connect(panel_, &ControlPanel::connect_failed, this,
            [this](const QString& reason) { show_status(tr("Connect failed: %1").arg(reason)); });
    connect(panel_, &ControlPanel::port_closed, this,
            [this] { show_status(tr("Port closed after a failure: press Connect to resume.")); });
    // The panel keeps its exact size; the window is as big as its parts.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void MainWindow::build_menus() {
    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->addAction(tr("E&xit"), QKeySequence::Quit, this, &QWidget::close);

    QMenu* board = menuBar()->addMenu(tr("&Board"));
    board->addAction(tr("&Connect"), panel_, &ControlPanel::connect_port);
    board->addAction(tr("&Read"), panel_, &ControlPanel::read_settings);
    board->addAction(tr("&Write"), panel_, &ControlPanel::write_to_flash);
    board->addSeparator();
    board->addAction(tr("&Start"), panel_, &ControlPanel::start_output);
    board->addAction(tr("St&op"), panel_, &ControlPanel::stop_output);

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

void MainWindow::show_status(const QString& text) {
    status_->setText(text);
    status_->setToolTip(text);
}

}  // namespace openframe::ui
