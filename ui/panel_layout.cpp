#include "ui/panel_layout.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QSerialPortInfo>

#include <algorithm>
#include <vector>

#include "ui/banner.h"
#include "ui/control_panel.h"
#include "ui/language.h"

namespace openframe::ui {

namespace {

constexpr int kFontPixels = 11;
constexpr int kSliderLeft = 16;
constexpr int kCaptionLeft = 24;
constexpr int kMaxLabelLeft = 144;
constexpr int kSettingBoxLeft = 192;
constexpr int kMeterLeft = 328;

template <typename W>
W* place(W* w, const char* name, int left, int top, int width = -1, int height = -1) {
    w->setObjectName(QString::fromLatin1(name));
    if (width < 0) {
        w->adjustSize();
        width = w->width();
        height = w->height();
    }
    w->setGeometry(left, top, width, height);
    return w;
}

QLabel* label(QWidget& parent, const char* name, const QString& caption, int left, int top) {
    return place(new QLabel(caption, &parent), name, left, top);
}

// The boxes show the board's values and nothing else: typing into one would
// show a value the board never got. Still selectable, for copying.
// Until the board has been read a box holds its own name as its text; a
// screen reader hears what the box is, not that name.
QLineEdit* box(QWidget& parent, const char* name, const QString& what, int left, int top,
               int width) {
    auto* edit = place(new QLineEdit(&parent), name, left, top, width, 21);
    edit->setReadOnly(true);
    edit->setAccessibleName(what);
    return edit;
}

QSlider* slider(QWidget& parent, const SettingRow& row) {
    const engine::SettingInfo& setting = engine::info(row.setting);
    auto* s = place(new QSlider(Qt::Horizontal, &parent), row.slider_name, kSliderLeft,
                    row.slider_top, 150, 33);
    s->setRange(setting.minimum, setting.maximum);
    s->setValue(setting.start_value);
    s->setTickPosition(QSlider::TicksBelow);
    s->setTickInterval(setting.maximum - setting.minimum);  // a tick at each end only
    s->setPageStep(std::max(1, (setting.maximum - setting.minimum) / 10));
    s->setAccessibleName(shown_text(setting.caption));
    // A reader says the slider's position; the range in the board's units
    // says what the position means.
    s->setAccessibleDescription(
        ControlPanel::tr("%1 to %2")
            .arg(shown_value(engine::setting_text(row.setting, setting.minimum)).trimmed(),
                 shown_value(engine::setting_text(row.setting, setting.maximum)).trimmed()));
    return s;
}

QProgressBar* bar(QWidget& parent, const MeterRow& row) {
    const engine::MeterInfo& meter = engine::info(row.meter);
    auto* b = place(new QProgressBar(&parent), row.bar_name, kMeterLeft, row.bar_top, 150, 17);
    b->setRange(0, meter.maximum);
    b->setValue(0);
    b->setTextVisible(false);
    b->setAccessibleName(shown_text(meter.caption));
    b->setAccessibleDescription(ControlPanel::tr("0 to %1, as the board counts")
                                    .arg(shown_value(std::to_string(meter.maximum))));
    return b;
}

// The tooltip is also what a screen reader gives as the button's description.
QPushButton* button(QWidget& parent, const char* name, const QString& caption, int left, int top,
                    const QString& what) {
    auto* b = place(new QPushButton(caption, &parent), name, left, top, 75, 25);
    b->setToolTip(what);
    return b;
}

QFont panel_font() {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(kFontPixels);
    if (!QFontInfo(font).exactMatch()) {
        font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        font.setPixelSize(kFontPixels);
    }
    return font;
}

QComboBox* port_box(QWidget& parent) {
    auto* ports = place(new QComboBox(&parent), "CB", 24, 464, 89, 21);
    ports->setEditable(true);
    ports->setInsertPolicy(QComboBox::NoInsert);
    ports->setAccessibleName(ControlPanel::tr("Port"));
    // The text field inside takes the focus, and a reader names what it has.
    ports->lineEdit()->setAccessibleName(ControlPanel::tr("Port"));
    // Network boards are typed in; the list never scans a network.
    ports->setToolTip(ControlPanel::tr(kPortNamesHint));
    for (int n = 1; n <= 10; ++n) {
        ports->addItem(QStringLiteral("COM%1").arg(n));
    }
    // Then the ports this machine really has, so an adapter can be picked.
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        if (ports->findText(info.portName()) < 0) {
            ports->addItem(info.portName());
        }
    }
    return ports;
}

}  // namespace

PanelWidgets build_panel(QWidget& panel) {
    panel.setFixedSize(kPanelWidth, kPanelHeight);
    panel.setFont(panel_font());
    QPalette palette = panel.palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    panel.setPalette(palette);
    panel.setAutoFillBackground(true);

    PanelWidgets w;
    for (const SettingRow& row : kSettingRows) {
        const std::size_t i = engine::index_of(row.setting);
        const QString caption = shown_text(engine::info(row.setting).caption);
        label(panel, row.caption_name, caption, kCaptionLeft, row.caption_top);
        w.sliders[i] = slider(panel, row);
        w.setting_boxes[i] = box(panel, row.box_name, caption, kSettingBoxLeft, row.box_top, 113);
        label(panel, row.min_name, ControlPanel::tr("min"), kCaptionLeft, row.limits_top);
        label(panel, row.max_name, ControlPanel::tr("max"), kMaxLabelLeft, row.limits_top);
    }
    for (const MeterRow& row : kMeterRows) {
        const std::size_t i = engine::index_of(row.meter);
        const QString text = shown_text(engine::info(row.meter).caption);
        QLabel* caption = label(panel, row.caption_name, text, kMeterLeft, row.caption_top);
        if (row.meter == engine::Meter::AcCurrent) {
            w.ac_current_label = caption;
        }
        w.meter_bars[i] = bar(panel, row);
        w.meter_boxes[i] = box(panel, row.box_name, text, kMeterLeft, row.box_top, 65);
    }
    label(panel, "Label25", ControlPanel::tr("Version"), kMeterLeft, 352);
    w.version_box = box(panel, "Esr", ControlPanel::tr("Version"), kMeterLeft, 368, 65);

    w.status_label = label(panel, "Ls", shown_text(engine::kUnknownStatusText), 392, 352);
    // A long status ("Status - Overcurrent", longer still in other languages)
    // wraps onto a second line above the busy label rather than off the panel.
    w.status_label->setWordWrap(true);
    w.status_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    w.status_label->setGeometry(392, 352, kPanelWidth - 392,
                                2 * w.status_label->fontMetrics().lineSpacing());
    w.status_shape = place(new StatusShape(&panel), "Sh", 216, 440, 73, 17);
    w.status_shape->setAccessibleName(ControlPanel::tr("Status"));
    // The label's text is its name, so that a reader hears each change of it.
    w.status_label->setAccessibleDescription(ControlPanel::tr("The board's status"));
    w.busy_label = label(panel, "Lcpb", ControlPanel::tr("COM port busy"), 408, 384);

    w.port_box = port_box(panel);
    // Start alone has no mnemonic: the output starts only from the focused
    // button or the menu, never from a stray Alt chord.
    w.connect_button = button(panel, "BO", ControlPanel::tr("&Connect"), 128, 464,
                              ControlPanel::tr("Opens the port and reads the board"));
    w.start_button = button(panel, "Button4", ControlPanel::tr("Start"), 216, 464,
                            ControlPanel::tr("Starts the board's output"));
    w.stop_button = button(panel, "Button5", ControlPanel::tr("St&op"), 296, 464,
                           ControlPanel::tr("Stops the board's output; F12 does from any window"));
    w.write_button = button(panel, "Button3", ControlPanel::tr("&Write"), 400, 400,
                            ControlPanel::tr("Writes the settings into the board's flash"));
    w.read_button = button(panel, "Button2", ControlPanel::tr("&Read"), 400, 432,
                           ControlPanel::tr("Reads every setting from the board again"));
    w.exit_button = button(panel, "Button1", ControlPanel::tr("E&xit"), 400, 464,
                           ControlPanel::tr("Closes the panel"));

    QLabel* banner = place(new QLabel(&panel), "Image1", 24, 497, 449, 73);
    banner->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    banner->setPixmap(draw_banner(panel.devicePixelRatioF()));
    banner->setAccessibleName(ControlPanel::tr("Open frame generator"));
    const std::vector<QWidget*> order = tab_order(w);
    for (std::size_t i = 1; i < order.size(); ++i) {
        QWidget::setTabOrder(order[i - 1], order[i]);
    }
    return w;
}

std::vector<QWidget*> tab_order(const PanelWidgets& w) {
    std::vector<QWidget*> order{w.port_box, w.connect_button};
    for (const SettingRow& row : kSettingRows) {
        order.push_back(w.slider(row.setting));
        order.push_back(w.setting_boxes[engine::index_of(row.setting)]);
    }
    order.insert(order.end(),
                 {w.start_button, w.stop_button, w.write_button, w.read_button, w.exit_button});
    for (const MeterRow& row : kMeterRows) {
        order.push_back(w.meter_boxes[engine::index_of(row.meter)]);
    }
    order.push_back(w.version_box);
    return order;
}

}  // namespace openframe::ui
