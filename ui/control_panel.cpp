#include "ui/control_panel.h"

#include <QMessageBox>

#include <algorithm>

#include "link/open_failure.h"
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
    reconnect_timer_ = new QTimer(this);
    reconnect_timer_->setInterval(kReconnectInterval);
    wire_controls();
    connect(&link_, &link::BoardLink::opened, this, &ControlPanel::on_link_opened);
    connect(&link_, &link::BoardLink::open_failed, this, &ControlPanel::on_link_open_failed);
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
    connect(reconnect_timer_, &QTimer::timeout, this, &ControlPanel::try_reconnect);
    // The box is narrow: its tooltip shows the whole name, and what names it takes.
    connect(widgets_.port_box, &QComboBox::currentTextChanged, this, [this](const QString& name) {
        widgets_.port_box->setToolTip(name + QStringLiteral("\n\n") + kPortNamesHint);
    });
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

bool ControlPanel::settings_read() const {
    const auto& enabled = display_->shown().sliders_enabled;
    return std::all_of(enabled.begin(), enabled.end(), [](bool e) { return e; });
}

void ControlPanel::set_port_name(const QString& name) {
    widgets_.port_box->setCurrentText(name);
}

void ControlPanel::connect_port() {
    reconnect_timer_->stop();
    unconfirmed_reconnect_ = false;
    const QString port = widgets_.port_box->currentText();
    try {
        link_.set_port_name(port.toStdString());
        link_.open();
    } catch (const engine::LinkError& error) {
        report_open_failure(error);
        return;
    }
    widgets_.busy_label->setToolTip(QString());
    // A network name opens in the event loop; the link's signals tell the end.
    if (link_.connected()) {
        emit port_opened(port);
    } else {
        emit connecting(port);
    }
}

void ControlPanel::report_open_failure(const engine::LinkError& error) {
    // No dialog: the panel stays idle with "COM port busy" in view; the
    // status bar and the label's tooltip say why.
    const auto* open_error = dynamic_cast<const link::OpenError*>(&error);
    const QString reason =
        QString::fromStdString(open_error != nullptr ? open_error->reason() : error.what());
    widgets_.busy_label->setToolTip(QString::fromStdString(error.what()));
    emit connect_failed(reason);
}

// While the reconnect timer runs, the link is opened by its tries, not by
// Connect.
void ControlPanel::on_link_opened() {
    if (waiting_to_reconnect()) {
        came_back();
    } else {
        widgets_.busy_label->setToolTip(QString());
        emit port_opened(QString::fromStdString(link_.port_name()));
    }
}

void ControlPanel::on_link_open_failed(const QString& reason) {
    if (waiting_to_reconnect()) {
        return;  // not back yet: the next try comes with the timer
    }
    widgets_.busy_label->setToolTip(reason);
    emit connect_failed(reason);
}

void ControlPanel::set_auto_reconnect(bool on) {
    auto_reconnect_ = on;
    if (!on) {
        reconnect_timer_->stop();
    }
}

void ControlPanel::try_reconnect() {
    if (link_.opening()) {
        return;  // the last try is still under way
    }
    // The link keeps the name that failed; opening it resolves it afresh.
    try {
        link_.open(link::Diagnose::No);
    } catch (const engine::LinkError&) {
        return;  // not back yet
    }
    if (link_.connected()) {
        came_back();
    }
}

void ControlPanel::came_back() {
    reconnect_timer_->stop();
    unconfirmed_reconnect_ = true;
    widgets_.busy_label->setToolTip(QString());
    emit reconnected(QString::fromStdString(link_.port_name()));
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
    emit ticked();
    report_failures();
}

void ControlPanel::on_reading(const engine::Reading& reading) {
    if (reading.pass == engine::Reading::Pass::First) {
        if (reading.recognised.any()) {
            unconfirmed_reconnect_ = false;
        }
        return;
    }
    const engine::PanelView& view = display_->shown();
    if (view.unanswered_loops == 0) {
        last_answer_ = QTime::currentTime();
        unconfirmed_reconnect_ = false;
    }
    if (view.readouts_stale != stale_) {
        stale_ = view.readouts_stale;
        if (stale_) {
            emit not_answering(last_answer_);
        } else {
            emit answering();
        }
    }
}

void ControlPanel::on_event(const engine::Event& event) {
    if (event.kind == engine::Event::Kind::Connected) {
        last_answer_ = QTime::currentTime();
        stale_ = false;
        emit actions_enabled(true);
    } else if (event.kind == engine::Event::Kind::Disconnected) {
        stale_ = false;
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
        if (!unconfirmed_reconnect_) {
            show_error_display(this, text);
        }
        // A port that fails once usually keeps failing (an adapter pulled
        // out, a board powered off): give it up rather than trap the operator
        // in a box per tick, and watch for it to come back. Every new
        // connection begins with a first pass.
        cycle_.drop_link();
        emit port_closed();
        if (auto_reconnect_) {
            reconnect_timer_->start();
            emit waiting_for(QString::fromStdString(link_.port_name()));
        }
    }
}

}  // namespace openframe::ui
