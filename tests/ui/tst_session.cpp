// Recording and presets end to end: the real window and link against the
// simulated board, and the built program killed while it records.
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include "tests/support/sim_process.h"
#include "tests/ui/box_watcher.h"
#include "tests/ui/panel_controls.h"
#include "tests/ui/window_fixture.h"
#include "ui/main_window.h"

using namespace openframe;

namespace {

using test_support::SimProcess;

// Reads the whole file and splits it at CRLF. The CRLF that ends the last row adds no empty entry:
// "a\r\nb\r\n" gives {"a", "b"}, while an unfinished last row comes back as it stands. A file that
// cannot be opened gives an empty list, so a test can poll it before the recorder has made it.
std::vector<std::string> lines_of(const QString& file) {
    std::ifstream in(file.toStdString(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<std::string> lines;
    std::string all = text.str();
    for (std::size_t at = 0; at < all.size();) {
        const std::size_t end = all.find("\r\n", at);
        lines.push_back(all.substr(at, end == std::string::npos ? std::string::npos : end - at));
        // Steps over both bytes of the CRLF. With no further CRLF it jumps to the end of the text,
        // which ends the loop.
        at = end == std::string::npos ? all.size() : end + 2;
    }
    return lines;
}

// Splits at each comma and knows nothing of quotes. An empty line gives no fields at all.
std::vector<std::string> fields_of(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    for (std::string field; std::getline(in, field, ',');) {
        fields.push_back(field);
    }
    // getline reports no field after a closing comma, so that empty one is added here: "a,b," has
    // three fields, not two. Without it a row whose last column is empty would fail the column
    // counts below.
    if (!line.empty() && line.back() == ',') {
        fields.emplace_back();
    }
    return fields;
}

// Compares the end of the line, so a test can look for an event in the last column without knowing
// the time at the front.
bool has_line(const std::vector<std::string>& lines, const std::string& ending) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.ends_with(ending); });
}

}  // namespace

class SessionTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<ui::MainWindow> form;
    // Shared by all tests of the class, unlike the window, so each test picks a file name of its
    // own.
    QTemporaryDir dir;

    void connect_to(const SimProcess& sim) {
        control<QComboBox>(*form, "CB")->setCurrentText(QString::fromStdString(sim.device()));
        form->panel().connect_port();
        QVERIFY(form->connection().is_open());
    }

  private slots:
    void init() {
        form = test_support::fresh_window();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    void cleanup() { form.reset(); }

    // One row per monitoring loop carrying the board's values, and an event
    // row for the frame a slider move sends.
    void recordingFollowsTheBoard() {
        const QString file = dir.filePath(QStringLiteral("follow.csv"));
        SimProcess sim({"--set", "f=150", "--status", "1"});
        // Recording starts before the port is opened, so that the "connected" event checked below
        // lands in the file.
        form->start_recording(file.toStdString(), session::Overwrite::No);
        connect_to(sim);
        QTRY_VERIFY_WITH_TIMEOUT(form->recording()->rows() >= 16, 10000);
        form->panel().move_slider(engine::Setting::Power, 33);
        QTRY_VERIFY_WITH_TIMEOUT(has_line(lines_of(file), ",set p=33"), 3000);
        QTRY_VERIFY_WITH_TIMEOUT(
            control<QLabel>(*form, "RecordingText")->text().contains(QStringLiteral(" rows")),
            1000);
        form->stop_recording();

        const auto lines = lines_of(file);
        QVERIFY(lines.front().starts_with("time,seconds,f,frequency_khz,"));
        QVERIFY(has_line(lines, ",connected"));
        int loops = 0;
        double last = -1;
        for (const auto& line : lines) {
            const auto f = fields_of(line);
            // Holds for the header, the event rows and the loop rows alike. The indexes up to 16
            // used below rely on it, as QCOMPARE leaves the test at the first line that is short.
            QCOMPARE(f.size(), std::size_t{18});
            // Column 2 holds the raw setting and column 3 the same value in kHz, so a raw 150 must
            // stand beside 25.955.
            if (f[2] == "150") {
                QCOMPARE(f[3], std::string("25.955"));
            }
            // The status text picks out the loop rows to be timed; the header does not match it.
            if (f[16] == "Status - ON") {
                QCOMPARE(f[15], std::string("1"));
                const double at = std::stod(f[1]);
                // A negative last means no loop row has been seen yet, so the first one has no gap
                // to check. After that, rows at 2.10 s and 2.45 s are 0.35 s apart and pass, while
                // a skipped loop would double the gap and fail.
                if (last >= 0) {
                    QVERIFY2(at - last > 0.25 && at - last < 0.45, line.c_str());
                }
                last = at;
                ++loops;
            }
        }
        QVERIFY(loops >= 5);
    }

    // Help -> Save wire trace: what went to the board and came back, the
    // same frames as the board's own log, with their steps.
    void wireTraceHoldsWhatCrossedTheLine() {
        SimProcess sim;
        connect_to(sim);
        // The board's log writes a carriage return as a backslash and an r, hence the doubled
        // backslash. This is the frame of step 19, looked for in the trace below, so waiting for
        // it ensures the trace reaches that far.
        QTRY_VERIFY_WITH_TIMEOUT(sim.has_logged("%04b\\r"), 5000);
        QVERIFY(form->wire_trace().size() > 0);
        const auto file = dir.filePath(QStringLiteral("trace.txt")).toStdString();
        form->save_wire_trace(file);
        std::ifstream in(file);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        QVERIFY2(text.starts_with("# openframe wire trace: "), text.c_str());
        QVERIFY2(text.find(" step 0 %@04SR\\r\n") != std::string::npos, text.c_str());
        QVERIFY2(text.find(" step 19 %04b\\r\n") != std::string::npos, text.c_str());
        QVERIFY2(text.find(" in  tick ") != std::string::npos, text.c_str());
    }

    // A preset saved from the board comes back as set frames once loaded.
    void presetRoundTrip() {
        SimProcess sim({"--set", "f=150", "--set", "p=80"});
        connect_to(sim);
        QTRY_VERIFY_WITH_TIMEOUT(sim.has_logged("%04b\\r"), 5000);  // the first pass is over
        const auto file = dir.filePath(QStringLiteral("board.json")).toStdString();
        form->save_settings(file);
        // Both settings are moved away from what was saved. Otherwise the preset would match the
        // board and loading it would have nothing to change.
        form->panel().move_slider(engine::Setting::Power, 10);
        form->panel().move_slider(engine::Setting::Freq, 20);
        QTRY_VERIFY_WITH_TIMEOUT(sim.has_logged("#04p010\\r"), 3000);
        std::vector<session::SettingChange> asked;
        // The callback gets the differences before they are applied, and its true lets the load go
        // ahead. They are kept so that the wording of the question can be checked at the end.
        const auto applied = form->load_settings(file, [&](const session::PresetLoad& load) {
            asked = load.settings;
            return true;
        });
        QCOMPARE(applied.settings.size(), std::size_t{2});
        QCOMPARE(asked.size(), std::size_t{2});
        QTRY_VERIFY_WITH_TIMEOUT(sim.has_logged("#04f150\\r"), 3000);
        QTRY_VERIFY_WITH_TIMEOUT(sim.has_logged("#04p080\\r"), 3000);
        QCOMPARE(
            ui::describe_changes(asked),
            QStringLiteral("Frequency: 19.560 kHz \u2192 25.955 kHz\nPower: 10 % \u2192 80 %"));
    }

    // Only the board's own values are saved: Save waits until every setting
    // was read on this connection, and a version the board garbled is saved
    // as unknown, never as the placeholder the panel shows for it.
    void saveWaitsForTheBoardsValues() {
        auto* save = form->findChild<QAction*>(QStringLiteral("SaveSettings"));
        QVERIFY(save != nullptr);
        QVERIFY(!save->isEnabled());
        const auto file = dir.filePath(QStringLiteral("unread.json")).toStdString();
        // No port has been opened, so the save must be refused even when it is called directly,
        // past the disabled action.
        QVERIFY_THROWS_EXCEPTION(session::PresetError, form->save_settings(file));

        SimProcess sim({"--fault", "garble", "--fault-every", "1", "--fault-times", "1"});
        connect_to(sim);
        QVERIFY(!save->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(save->isEnabled(), 5000);
        QCOMPARE(control<QLineEdit>(*form, "Esr")->text(), QStringLiteral("Unknown"));
        form->save_settings(file);
        const session::Preset back = session::load_preset(file);
        QVERIFY(!back.version.has_value());
        // The panel's power slider starts at 100, so a 60 in the file can have come only from the
        // board.
        QCOMPARE(back.settings[engine::index_of(engine::Setting::Power)], 60);

        form->connection().close();
        QVERIFY(!save->isEnabled());
    }

    // The trend view fills from the start of polling and marks what was sent.
    void trendsFollowTheBoard() {
        SimProcess sim({"--status", "1"});
        QAction* trends = nullptr;
        for (QAction* a : form->findChildren<QAction*>()) {
            if (a->text() == QStringLiteral("&Trends")) {
                trends = a;
            }
        }
        QVERIFY(trends != nullptr);
        // Opened before the port, so the view is already there when the first values arrive.
        trends->trigger();
        auto* view = form->findChild<QWidget*>(QStringLiteral("TrendWindow"));
        QVERIFY(view != nullptr && view->isVisible());
        connect_to(sim);
        QTRY_VERIFY_WITH_TIMEOUT(form->history().size() >= 3, 5000);
        form->panel().start_output();
        QTRY_VERIFY_WITH_TIMEOUT(form->history().marker_count() >= 1, 2000);
        // Reads the newest marker, so any set earlier do not matter.
        QCOMPARE(form->history().marker(form->history().marker_count() - 1).text,
                 std::string("start"));
    }

    // Killed outright, the program leaves whole rows only.
    void recordingSurvivesSigkill() {
        SimProcess sim({"--status", "1"});
        const QString file = dir.filePath(QStringLiteral("killed.csv"));
        QProcess panel;
        panel.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // A process of its own is needed here: killing it must not take the test down, and no
        // destructor or signal handler gets to tidy up the file.
        panel.start(QStringLiteral(OPENFRAME_PANEL_PATH),
                    {QStringLiteral("--port"), QString::fromStdString(sim.device()),
                     QStringLiteral("--connect"), QStringLiteral("--record"), file});
        QVERIFY(panel.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(lines_of(file).size() >= 8, 10000);
        panel.kill();
        QVERIFY(panel.waitForFinished());
        std::ifstream in(file.toStdString(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        // Checked on the raw text, because lines_of() would return a half-written last row like
        // any other.
        QVERIFY(text.str().ends_with("\r\n"));
        for (const auto& line : lines_of(file)) {
            QCOMPARE(fields_of(line).size(), std::size_t{18});
        }
    }
};

QTEST_MAIN(SessionTest)
#include "tst_session.moc"
