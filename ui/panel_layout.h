// Where every control of the panel sits, as tables, and the controls built
// from them. Object names are the ones the panel's control table uses, so a
// control can be found by name.
#pragma once

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QWidget>

#include <array>
#include <vector>

#include "engine/meters.h"
#include "engine/settings.h"
#include "ui/status_shape.h"

namespace openframe::ui {

inline constexpr int kPanelWidth = 492;
inline constexpr int kPanelHeight = 570;

// One row per setting: caption, slider, box and the "min" and "max" labels
// under the slider. Rows are 64 pixels apart; some boxes sit 8 lower.
struct SettingRow {
    engine::Setting setting;
    const char* caption_name;
    int caption_top;
    const char* slider_name;
    int slider_top;
    const char* box_name;
    int box_top;
    const char* min_name;
    const char* max_name;
    int limits_top;
};

// clang-format off
inline constexpr std::array<SettingRow, engine::kSettingCount> kSettingRows{{
    {engine::Setting::Freq,       "Label2",   8, "TBfreq",   24, "Efreq",   24, "min",     "Label1",   56},
    {engine::Setting::Power,      "Label5",  72, "TBpower",  88, "Epower",  88, "Label3",  "Label4",  120},
    {engine::Setting::PwmPeriod,  "Label8", 136, "TBpwmp",  152, "Epwmp",  160, "Label6",  "Label7",  184},
    {engine::Setting::PwmRatio,   "Label11", 200, "TBpwmr", 216, "Epwmr",  224, "Label9",  "Label10", 248},
    {engine::Setting::FastSweep,  "Label14", 264, "TBsweep", 280, "Esweep", 288, "Label12", "Label13", 312},
    {engine::Setting::Sweep,      "Label19", 328, "Tds",    344, "Eds",    344, "Label17", "Label18", 376},
    {engine::Setting::TrackRange, "Label24", 392, "TBtrr",  408, "Etrr",   408, "Label22", "Label23", 440},
}};
// clang-format on

// The measurement column at left 328: caption, bar, box.
struct MeterRow {
    engine::Meter meter;
    const char* caption_name;
    int caption_top;
    const char* bar_name;
    int bar_top;
    const char* box_name;
    int box_top;
};

// clang-format off
inline constexpr std::array<MeterRow, engine::kMeterCount> kMeterRows{{
    {engine::Meter::Phase,         "Label20",   8, "PBP",    24, "Ephase",    48},
    {engine::Meter::Current,       "Label16",  72, "PBC",    88, "Ecurent",  112},
    {engine::Meter::Tracking,      "Label21", 144, "PBT",   160, "Etracking", 184},
    {engine::Meter::Potentiometer, "Label15", 208, "PB",    224, "Epoti",    248},
    {engine::Meter::AcCurrent,     "Lacc",    280, "PBacc", 296, "Eacc",     320},
}};
// clang-format on

// The controls that change after the panel is built.
// What the port box takes; network boards are typed in, the list never scans
// a network.
inline constexpr const char* kPortNamesHint =
    QT_TRANSLATE_NOOP("openframe::ui::ControlPanel",
                      "A serial port (COM3, ttyUSB0, /dev/serial/by-id/...), or a board behind a "
                      "network serial server: socket://HOST:PORT, rfc2217://HOST:PORT");

struct PanelWidgets {
    std::array<QSlider*, engine::kSettingCount> sliders{};
    std::array<QLineEdit*, engine::kSettingCount> setting_boxes{};
    std::array<QProgressBar*, engine::kMeterCount> meter_bars{};
    std::array<QLineEdit*, engine::kMeterCount> meter_boxes{};
    QLabel* ac_current_label = nullptr;
    QLineEdit* version_box = nullptr;
    QLabel* status_label = nullptr;
    StatusShape* status_shape = nullptr;
    QLabel* busy_label = nullptr;
    QComboBox* port_box = nullptr;
    QPushButton* connect_button = nullptr;
    QPushButton* start_button = nullptr;
    QPushButton* stop_button = nullptr;
    QPushButton* write_button = nullptr;
    QPushButton* read_button = nullptr;
    QPushButton* exit_button = nullptr;

    QSlider* slider(engine::Setting s) const { return sliders[engine::index_of(s)]; }
};

// Builds every control of the panel on `panel`, at its place, in tab order,
// and sizes and styles `panel` itself.
PanelWidgets build_panel(QWidget& panel);

// Tab's path through the panel, in an operator's reading order: the port and
// Connect first, though they sit at the bottom, then the settings from the
// top with their boxes, the actions, and the readouts last.
std::vector<QWidget*> tab_order(const PanelWidgets& w);

}  // namespace openframe::ui
