#include "ui/control_panel.h"

#include <QMessageBox>

#include "ui/error_display.h"

namespace openframe::ui {

namespace {

// Holds ticks back for as long as it lives.
class TickHold {
  public:
    explicit TickHold(int& count) : count_(count) { ++count_; }
    ~TickHold() { --count_; }
    TickHold(const TickHold&) = delete;
    TickHold& operator=(const TickHold&) = delete;

  private:
    int& count_;
};

}  // namespace

ControlPanel::ControlPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("MainForm"));
    widgets_ = build_panel(*this);
    widgets_.port_box->setCurrentText(QStringLiteral("COM1"));
    display_ = std::make_unique<PanelDisplay>(widgets_);
    cycle_.subscribe(*display_);
    cycle_.subscribe(*this);

    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("Timer1"));
    timer_->setTimerType(Qt::PreciseTimer);
    timer_->setInterval(kTickInterval);
    wire_controls();
    connect(&link_, &link::BoardLink::opened, this,
            [this] { emit port_opened(QString::fromStdString(link_.port_name())); });
    connect(&link_, &link::BoardLink::open_failed, this, &ControlPanel::connect_failed);
    timer_->start();
}

ControlPanel::~ControlPanel() {
    cycle_.unsubscribe(*this);
    cycle_.unsubscribe(*display_);
}

void ControlPanel::wire_controls() {
    connect(widgets_.connect_button, &QPushButton::clicked, this, &ControlPanel::connect_port);
    connect(widgets_.start_button, &QPushButton::clicked, this, &ControlPanel::start_output);
    connect(widgets_.stop_button, &QPushButton::clicked, this, &ControlPanel::stop_output);
    connect(widgets_.write_button, &QPushButton::clicked, this, &ControlPanel::write_to_flash);
    connect(widgets_.read_button, &QPushButton::clicked, this, &ControlPanel::read_settings);
    connect(widgets_.exit_button, &QPushButton::clicked, this, [this] { window()->close(); });
    for (const engine::Setting s : engine::kAllSettings) {
        connect(widgets_.slider(s), &QSlider::valueChanged, this,
                [this, s](int position) { on_slider_moved(s, position); });
    }
    connect(timer_, &QTimer::timeout, this, &ControlPanel::on_tick);
}

void ControlPanel::move_slider(engine::Setting setting, int position) {
    widgets_.slider(setting)->setValue(position);
}

std::array<std::int32_t, engine::kSettingCount> ControlPanel::settings() const {
    std::array<std::int32_t, engine::kSettingCount> values{};
    for (const engine::Setting s : engine::kAllSettings) {
        values[engine::index_of(s)] = cycle_.store().value(s);
    }
    return values;
}

std::string ControlPanel::version() const {
    const std::string& shown = display_->shown().version;
    return shown == engine::opening_view().version ? std::string() : shown;
}

void ControlPanel::set_port_name(const QString& name) {
    widgets_.port_box->setCurrentText(name);
}

void ControlPanel::connect_port() {
    const QString port = widgets_.port_box->currentText();
    try {
        link_.set_port_name(port.toStdString());
        link_.open();
    } catch (const engine::LinkError& error) {
        // No dialog: the panel stays idle with "COM port busy" in view, and
        // the main window's status bar says why.
        emit connect_failed(QString::fromStdString(error.what()));
        return;
    }
    // A network name opens in the event loop; the link's signals tell the end.
    if (link_.connected()) {
        emit port_opened(port);
    } else {
        emit connecting(port);
    }
}

void ControlPanel::start_output() {
    cycle_.send_action(engine::Action::Start);
    report_failures();
}

void ControlPanel::stop_output() {
    cycle_.send_action(engine::Action::Stop);
    report_failures();
}

void ControlPanel::write_to_flash() {
    cycle_.send_action(engine::Action::Write);
    report_failures();
}

void ControlPanel::read_settings() {
    cycle_.restart();
}

void ControlPanel::on_slider_moved(engine::Setting setting, int position) {
    cycle_.move_setting(setting, position);
}

void ControlPanel::on_tick() {
    if (ticks_held_ > 0 || ending_) {
        return;
    }
    const TickHold hold(ticks_held_);
    cycle_.tick();
    report_failures();
}

void ControlPanel::on_event(const engine::Event& event) {
    if (event.kind == engine::Event::Kind::Connected) {
        emit actions_enabled(true);
    } else if (event.kind == engine::Event::Kind::Disconnected) {
        emit actions_enabled(false);
    } else if (event.kind == engine::Event::Kind::ReadFailed) {
        read_failure_ = event.error;
    } else if (event.kind == engine::Event::Kind::WriteFailed) {
        write_failure_ = true;
    }
}

void ControlPanel::report_failures() {
    const TickHold hold(ticks_held_);
    if (write_failure_ && !ending_) {
        ending_ = true;
        QMessageBox box(QMessageBox::Warning, windowTitle(), QString::fromLatin1(kWriteFailedText),
                        QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("WriteFailed"));
        box.exec();
        emit ending();
        window()->close();
        return;
    }
    if (read_failure_ && !ending_) {
        const std::string text = *read_failure_;
        read_failure_.reset();
        show_error_display(this, text);
        // A port that fails once usually keeps failing (an adapter pulled
        // out, a board powered off): give it up rather than trap the operator
        // in a box per tick. Connect resumes the cycle at the step where it
        // stood.
        cycle_.drop_link();
        emit port_closed();
    }
}

}  // namespace openframe::ui
