#include "ui/control_panel.h"

#include <QEvent>
#include <QMessageBox>

#include "ui/error_display.h"

namespace openframe::ui {

using connection::Connection;

ControlPanel::ControlPanel(Connection& connection, QWidget* parent)
    : QWidget(parent), connection_(connection) {
    setObjectName(QStringLiteral("MainForm"));
    widgets_ = build_panel(*this);
    widgets_.port_box->setCurrentText(QStringLiteral("COM1"));
    // The keyboard starts where an operator does: pick the port, Tab, Connect.
    widgets_.port_box->setFocus();
    display_ = std::make_unique<PanelDisplay>(widgets_);
    wire_controls();
    wire_connection();
}

ControlPanel::~ControlPanel() = default;

void ControlPanel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::PaletteChange || display_ == nullptr) {
        return;
    }
    // The desktop switched palettes (to a dark one, say) while the panel was
    // open: its background follows the buttons' colour again, which brings
    // the change back here, and the bars weigh their colours against the new
    // palette.
    if (QPalette now = palette(); now.color(QPalette::Window) != now.color(QPalette::Button)) {
        now.setColor(QPalette::Window, now.color(QPalette::Button));
        setPalette(now);
        return;
    }
    display_->colour_bars();
}

void ControlPanel::wire_controls() {
    connect(widgets_.connect_button, &QPushButton::clicked, this, &ControlPanel::connect_port);
    connect(widgets_.start_button, &QPushButton::clicked, this, &ControlPanel::start_output);
    connect(widgets_.stop_button, &QPushButton::clicked, this, &ControlPanel::stop_output);
    connect(widgets_.write_button, &QPushButton::clicked, this, &ControlPanel::write_to_flash);
    connect(widgets_.read_button, &QPushButton::clicked, this, &ControlPanel::read_settings);
    connect(widgets_.exit_button, &QPushButton::clicked, this, [this] { window()->close(); });
    for (const engine::Setting s : engine::kAllSettings) {
        connect(widgets_.slider(s), &QSlider::valueChanged, this, [this, s](int position) {
            if (connection_.move_setting(s, position) == engine::Outcome::Refused) {
                display_->show_setting_again(s);
            }
        });
    }
    // The box is narrow: its tooltip shows the whole name, and what names it takes.
    connect(widgets_.port_box, &QComboBox::currentTextChanged, this, [this](const QString& name) {
        widgets_.port_box->setToolTip(name + QStringLiteral("\n\n") + tr(kPortNamesHint));
    });
}

void ControlPanel::wire_connection() {
    // No dialog when Connect fails: the panel stays idle with "COM port busy"
    // in view; the status bar and the label's tooltip say why.
    connect(
        &connection_, &Connection::open_failed, this,
        [this](const QString&, const QString& detail) { widgets_.busy_label->setToolTip(detail); });
    const auto opened = [this] { widgets_.busy_label->setToolTip(QString()); };
    connect(&connection_, &Connection::connected, this, opened);
    connect(&connection_, &Connection::reconnected, this, opened);
    connect(&connection_, &Connection::reading, this,
            [this](const engine::Reading& reading) { display_->on_reading(reading); });
    connect(&connection_, &Connection::event, this,
            [this](const engine::Event& event) { display_->on_event(event); });
    connect(&connection_, &Connection::stale, this, [this] { display_->set_stale(true); });
    connect(&connection_, &Connection::answering, this, [this] { display_->set_stale(false); });
    // Queued: the box waits for the tick to be over, and the connection goes
    // on watching for the port while it is on screen.
    connect(&connection_, &Connection::line_lost, this, &ControlPanel::show_line_lost,
            Qt::QueuedConnection);
}

void ControlPanel::show_line_lost(Connection::LostBy by, const QString& text,
                                  const QString& reason) {
    const QString with_reason = reason.isEmpty() ? text : text + QLatin1Char('\n') + reason;
    if (by == Connection::LostBy::Read) {
        show_error_display(this, with_reason.toStdString());
        return;
    }
    QMessageBox box(QMessageBox::Warning, window()->windowTitle(), tr(kWriteFailedText),
                    QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("WriteFailed"));
    box.setInformativeText(with_reason);
    box.exec();
}

void ControlPanel::move_slider(engine::Setting setting, int position) {
    widgets_.slider(setting)->setValue(position);
}

void ControlPanel::set_port_name(const QString& name) {
    widgets_.port_box->setCurrentText(name);
}

void ControlPanel::connect_port() {
    const std::string port = widgets_.port_box->currentText().toStdString();
    // A mistyped name must not silently drop a working line.
    if (connection_.is_open() && port != connection_.port_name()) {
        QMessageBox box(
            QMessageBox::Question, window()->windowTitle(),
            tr("Connected to %1. Close it and connect to %2 instead?")
                .arg(QString::fromStdString(connection_.port_name()), QString::fromStdString(port)),
            QMessageBox::Yes | QMessageBox::Cancel, this);
        box.setObjectName(QStringLiteral("ReplaceConnection"));
        box.setDefaultButton(QMessageBox::Cancel);
        if (box.exec() != QMessageBox::Yes) {
            return;
        }
    }
    connection_.open(port);
}

void ControlPanel::start_output() {
    connection_.send_action(engine::Action::Start);
}

void ControlPanel::stop_output() {
    connection_.send_action(engine::Action::Stop);
}

void ControlPanel::write_to_flash() {
    connection_.send_action(engine::Action::Write);
}

void ControlPanel::read_settings() {
    connection_.read_again();
}

}  // namespace openframe::ui
