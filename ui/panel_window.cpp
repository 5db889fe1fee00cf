/*
 * Passes clicks and slider moves to the poll cycle, steps it from a 50 ms timer and reacts to the
 * failures it reports. on_event only records a failure; report_failures, called after a tick or an
 * action, shows it. A read failure drops the link and leaves the panel usable, while a write
 * failure closes the window. ticks_held_ and ending_ keep ticks from running inside one another,
 * under a message box or after a failed write.
 */
#include "ui/panel_window.h"

#include <QMessageBox>

#include "ui/error_display.h"

namespace openframe::ui {

namespace {

constexpr QPoint kFirstPosition{270, 113};

// Holds ticks back for as long as it lives.
class TickHold {
  public:
    // A count rather than a flag, because holds nest: on_tick raises it to 1, report_failures to
    // 2, and leaving the inner one must not release the outer.
    explicit TickHold(int& count) : count_(count) { ++count_; }
    ~TickHold() { --count_; }
    TickHold(const TickHold&) = delete;
    TickHold& operator=(const TickHold&) = delete;

  private:
    int& count_;
};

}  // namespace

PanelWindow::PanelWindow(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("Open frame control panel"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    move(kFirstPosition);
    // The display, the wiring and the port name all use these pointers, so the controls are built
    // first.
    widgets_ = build_panel(*this);
    widgets_.port_box->setCurrentText(QStringLiteral("COM1"));
    display_ = std::make_unique<PanelDisplay>(widgets_);
    cycle_.subscribe(*display_);
    cycle_.subscribe(*this);

    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("Timer1"));
    timer_->setTimerType(Qt::PreciseTimer);
    timer_->setInterval(kTickInterval);
    // Wired after building, so a slider value set while building does not reach the cycle as a
    // move. The timer starts last, when a tick finds everything in place.
    wire_controls();
    timer_->start();
}

PanelWindow::~PanelWindow() {
    // Both listeners leave the cycle before they are destroyed, so no event can reach a dead
    // object.
    cycle_.unsubscribe(*this);
    cycle_.unsubscribe(*display_);
}

void PanelWindow::wire_controls() {
    connect(widgets_.connect_button, &QPushButton::clicked, this, &PanelWindow::on_connect_clicked);
    connect(widgets_.start_button, &QPushButton::clicked, this, &PanelWindow::on_start_clicked);
    connect(widgets_.stop_button, &QPushButton::clicked, this, &PanelWindow::on_stop_clicked);
    connect(widgets_.write_button, &QPushButton::clicked, this, &PanelWindow::on_write_clicked);
    connect(widgets_.read_button, &QPushButton::clicked, this, &PanelWindow::on_read_clicked);
    connect(widgets_.exit_button, &QPushButton::clicked, this, &QWidget::close);
    for (const engine::Setting s : engine::kAllSettings) {
        connect(widgets_.slider(s), &QSlider::valueChanged, this,
                [this, s](int position) { on_slider_moved(s, position); });
    }
    connect(timer_, &QTimer::timeout, this, &PanelWindow::on_tick);
}

void PanelWindow::set_port_name(const QString& name) {
    widgets_.port_box->setCurrentText(name);
}

void PanelWindow::on_connect_clicked() {
    try {
        link_.set_port_name(widgets_.port_box->currentText().toStdString());
        link_.open();
    } catch (const engine::LinkError&) {
        // A port that does not open leaves the panel idle, "COM port busy" in view.
    }
}

void PanelWindow::on_start_clicked() {
    cycle_.send_action(engine::Action::Start);
    report_failures();
}

void PanelWindow::on_stop_clicked() {
    cycle_.send_action(engine::Action::Stop);
    report_failures();
}

void PanelWindow::on_write_clicked() {
    cycle_.send_action(engine::Action::Write);
    report_failures();
}

void PanelWindow::on_read_clicked() {
    cycle_.restart();
}

void PanelWindow::on_slider_moved(engine::Setting setting, int position) {
    // A failure recorded during this call is not shown here; it waits for the next tick or action.
    cycle_.move_setting(setting, position);
}

void PanelWindow::on_tick() {
    // A held tick is skipped, not queued; the timer simply fires again.
    if (ticks_held_ > 0 || ending_) {
        return;
    }
    const TickHold hold(ticks_held_);
    cycle_.tick();
    report_failures();
}

void PanelWindow::on_event(const engine::Event& event) {
    if (event.kind == engine::Event::Kind::ReadFailed) {
        // A later failure replaces one not yet shown, so the operator sees the latest text only.
        read_failure_ = event.error;
    } else if (event.kind == engine::Event::Kind::WriteFailed) {
        write_failure_ = true;
    }
}

void PanelWindow::report_failures() {
    const TickHold hold(ticks_held_);
    if (write_failure_ && !ending_) {
        // Set before the box opens, because exec() keeps dispatching events: a nested call must
        // not open a second box.
        ending_ = true;
        QMessageBox box(QMessageBox::Warning, windowTitle(), QString::fromLatin1(kWriteFailedText),
                        QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("WriteFailed"));
        box.exec();
        close();
        return;
    }
    if (read_failure_ && !ending_) {
        const std::string text = *read_failure_;
        // Cleared before the text is shown, so a failure that arrives meanwhile is kept for the
        // next report.
        read_failure_.reset();
        show_error_display(this, text);
        // A port that fails once usually keeps failing (an adapter pulled
        // out, a board powered off): give it up rather than trap the operator
        // in a box per tick. Connect resumes the cycle at the step where it
        // stood.
        cycle_.drop_link();
    }
}

}  // namespace openframe::ui
