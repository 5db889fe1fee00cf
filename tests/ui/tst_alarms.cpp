// Limits and alarms in the real window against the simulated board, whose
// current climbs over a limit and falls back on a ramp.
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>

#include "tests/support/sim_process.h"
#include "tests/ui/panel_controls.h"
#include "tests/ui/window_fixture.h"
#include "ui/alarm_display.h"
#include "ui/limits_dialog.h"
#include "ui/main_window.h"

using namespace openframe;

using test_support::SimProcess;

namespace {

constexpr std::size_t kCurrentRow = 2;

QString status_of(ui::MainWindow& window) {
    return control<QLabel>(window, "StatusText")->text();
}

int stops_at(const SimProcess& sim) {
    const auto log = sim.log_lines();
    return static_cast<int>(std::count_if(
        log.begin(), log.end(), [](const auto& line) { return line.frame == "@04stop\\r"; }));
}

std::string contents_of(const QString& file) {
    std::ifstream in(file.toStdString());
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

}  // namespace

class AlarmsTest : public QObject {
    Q_OBJECT

  private slots:
    // Over 650 for two loops: the readout framed, the status bar naming it,
    // one Stop at the board, a marker and a recorded row; back under by the
    // margin for two loops, and all of it clears.
    void anAlarmTripsStopsOnceAndClears() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        auto window = test_support::fresh_window();
        ui::LimitRows rows = ui::default_limit_rows();
        rows[kCurrentRow].enabled = true;
        rows[kCurrentRow].limit.value = 650;
        rows[kCurrentRow].limit.loops = 2;
        rows[kCurrentRow].limit.stop_output = true;
        window->set_limit_rows(rows);
        const QString file = dir.filePath(QStringLiteral("alarm.csv"));
        window->start_recording(file.toStdString(), session::Overwrite::No);

        SimProcess sim({"--status", "1", "--ramp", "current=600..900/3s"});
        test_support::press_connect(*window, sim.device());
        QTRY_VERIFY_WITH_TIMEOUT(window->alarms().active(0), 10000);
        QVERIFY2(status_of(*window).startsWith(QStringLiteral("Current above 650 since ")),
                 qPrintable(status_of(*window)));
        QVERIFY(status_of(*window).endsWith(QStringLiteral(": the alarm stopped the output")));
        QLineEdit& box = window->panel().meter_box(engine::Meter::Current);
        QCOMPARE(box.styleSheet(), QString::fromLatin1(ui::kAlarmFrameStyle));
        // A screen reader gets what the frame shows.
        QVERIFY(box.accessibleDescription().startsWith(QStringLiteral("Current above 650 since ")));
        QTRY_COMPARE_WITH_TIMEOUT(stops_at(sim), 1, 3000);

        QTRY_VERIFY_WITH_TIMEOUT(!window->alarms().active(0), 10000);
        QCOMPARE(status_of(*window), QStringLiteral("Alarm cleared: Current above 650"));
        QVERIFY(box.styleSheet().isEmpty());
        QVERIFY(box.accessibleDescription().isEmpty());
        QCOMPARE(stops_at(sim), 1);
        // Nothing but the Stop went out because of it: no other action frame.
        const auto log = sim.log_lines();
        QCOMPARE(std::count_if(log.begin(), log.end(),
                               [](const auto& line) { return line.frame.starts_with("@04"); }),
                 1);

        window->stop_recording();
        const std::string recorded = contents_of(file);
        QVERIFY(recorded.find(",alarm current>650\r\n") != std::string::npos);
        QVERIFY(recorded.find(",alarm cleared current>650\r\n") != std::string::npos);
        int markers = 0;
        for (std::size_t i = 0; i < window->history().marker_count(); ++i) {
            markers += window->history().marker(i).kind == trend::Marker::Kind::Alarm ? 1 : 0;
        }
        QCOMPARE(markers, 2);
    }

    // A tripped limit switched off ends its alarm: the status bar says so
    // and names no time.
    void aTrippedLimitSwitchedOffSaysItCleared() {
        auto window = test_support::fresh_window();
        ui::LimitRows rows = ui::default_limit_rows();
        rows[kCurrentRow].enabled = true;
        rows[kCurrentRow].limit.loops = 1;
        window->set_limit_rows(rows);
        SimProcess sim({"--status", "1", "--ramp", "current=680..690/60s"});
        test_support::press_connect(*window, sim.device());
        QTRY_VERIFY_WITH_TIMEOUT(window->alarms().active(0), 10000);
        rows[kCurrentRow].enabled = false;
        window->set_limit_rows(rows);
        QCOMPARE(status_of(*window), QStringLiteral("Alarm cleared: Current above 600"));
        QVERIFY(test_support::let_ticks_pass(window->connection(), 14));
        QCOMPARE(status_of(*window), QStringLiteral("Alarm cleared: Current above 600"));
    }

    // The limits go into a saved preset and come back with it.
    void limitsTravelWithPresets() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        auto window = test_support::fresh_window();
        SimProcess sim;
        test_support::press_connect(*window, sim.device());
        QTRY_VERIFY_WITH_TIMEOUT(window->connection().board().all_known(), 10000);
        ui::LimitRows rows = ui::default_limit_rows();
        rows[kCurrentRow] = {.limit = engine::parse_limit("current>650"), .enabled = true};
        rows[kCurrentRow].limit.stop_output = true;
        window->set_limit_rows(rows);
        const std::string file = dir.filePath(QStringLiteral("p.json")).toStdString();
        window->save_settings(file);

        // No setting changes, only the limit: the question still shows it,
        // and a No leaves the limits as they were.
        window->set_limit_rows(ui::default_limit_rows());
        QString asked;
        window->load_settings(file, [&](const session::PresetLoad& load) {
            asked = ui::describe_load(load);
            return false;
        });
        QCOMPARE(asked, QStringLiteral("Limit Current above 650: on"));
        QVERIFY(window->limit_rows() == ui::default_limit_rows());
        window->load_settings(file, [](const auto&) { return true; });
        QVERIFY(window->limit_rows() == rows);
        QCOMPARE(window->alarms().limits().size(), std::size_t{1});
    }

    // What the dialog shows comes back as it was edited, and survives a
    // restart through the settings.
    void limitsRoundTripThroughTheDialogAndTheSettings() {
        QStandardPaths::setTestModeEnabled(true);
        QSettings settings;
        settings.clear();
        ui::LimitsDialog dialog(ui::default_limit_rows());
        control<QCheckBox>(dialog, "Limit0On")->setChecked(true);
        control<QSpinBox>(dialog, "Limit0Value")->setValue(250);
        control<QSpinBox>(dialog, "Limit0Loops")->setValue(5);
        control<QCheckBox>(dialog, "Limit5Stop")->setChecked(true);
        QVERIFY(!control<QSpinBox>(dialog, "Limit5Loops")->isEnabled());
        QCOMPARE(control<QSpinBox>(dialog, "Limit3Value")->minimum(), -30);
        const ui::LimitRows rows = dialog.rows();
        QVERIFY(rows[0].enabled);
        QCOMPARE(engine::limit_text(rows[0].limit), std::string("phase<250"));
        QCOMPARE(rows[0].limit.loops, 5);
        QVERIFY(rows[5].limit.stop_output);
        QCOMPARE(ui::enabled_limits(rows).size(), std::size_t{1});

        // Limits that leave no value fine are said in the dialog, which
        // stays open.
        control<QSpinBox>(dialog, "Limit0Value")->setValue(900);
        control<QCheckBox>(dialog, "Limit1On")->setChecked(true);
        control<QSpinBox>(dialog, "Limit1Value")->setValue(100);
        dialog.show();
        dialog.accept();
        QVERIFY(dialog.isVisible());
        QCOMPARE(control<QLabel>(dialog, "LimitsProblem")->text(),
                 QStringLiteral("Phase above 100 together with Phase below 900 leaves no value "
                                "fine"));
        dialog.reject();

        ui::save_limit_rows(settings, rows);
        QVERIFY(ui::load_limit_rows(settings) == rows);
        // A value outside its range in the settings keeps the default.
        settings.setValue(QStringLiteral("limits/2/value"), 5000);
        QCOMPARE(ui::load_limit_rows(settings)[2].limit.value,
                 ui::default_limit_rows()[2].limit.value);
    }
};

QTEST_MAIN(AlarmsTest)
#include "tst_alarms.moc"
