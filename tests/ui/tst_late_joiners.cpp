// Whoever joins the connection late starts from what it knows of the board,
// and what it publishes follows the board: a recording and a publisher begun
// on a live line, the retained MQTT state after a scan's owed restore and
// after a tripped limit is switched off, against a real mosquitto.
#include <sys/stat.h>

#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "publish/publisher.h"
#include "session/recording_reader.h"
#include "tests/publish/broker.h"
#include "tests/support/require.h"
#include "tests/support/ser2net_process.h"
#include "tests/support/sim_process.h"
#include "tests/ui/box_watcher.h"
#include "tests/ui/window_fixture.h"
#include "ui/publishing.h"
#include "ui/scan_window.h"

using namespace openframe;

using Json = nlohmann::json;
using test_support::SimProcess;

namespace {

const std::vector<std::string> kBoard{"--set", "f=172", "--set", "p=60", "--set", "r=10"};

}  // namespace

class LateJoinerTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<BoxWatcher> boxes;
    std::unique_ptr<ui::MainWindow> form;
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<publish_test::Broker> broker;
    std::string auth;

    void connect_to(const std::string& port) {
        test_support::press_connect(*form, port);
        QTRY_VERIFY_WITH_TIMEOUT(form->connection().board().all_known(), 10000);
    }
    void start_publishing(const std::string& prefix) {
        form->publishing().start(publish::publish_options(
            "mqtt://127.0.0.1:" + std::to_string(broker->plain_port()) + "/" + prefix, std::nullopt,
            auth));
    }
    // The retained state, once the broker holds one that passes.
    Json state_when(const std::string& prefix, const std::function<bool(const Json&)>& passes) {
        Json state;
        static_cast<void>(QTest::qWaitFor(
            [&] {
                const std::string text = broker->retained(prefix + "/state");
                state = text.empty() ? Json() : Json::parse(text);
                return !state.is_null() && passes(state);
            },
            20000));
        return state;
    }

  private slots:
    void initTestCase() {
        OPENFRAME_QTEST_REQUIRE(test_support::require(publish_test::broker_missing_reason()));
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        QVERIFY(QDir(dir->path()).mkpath(QStringLiteral("broker")));
        broker = std::make_unique<publish_test::Broker>(dir->filePath("broker").toStdString());
        auth = dir->filePath("auth").toStdString();
        std::ofstream(auth) << publish_test::kUser << "\n" << publish_test::kPassword << "\n";
        ::chmod(auth.c_str(), 0600);
    }
    void cleanupTestCase() { broker.reset(); }
    void init() {
        // A line lost is said in a box: it is answered, whichever test it
        // comes in.
        boxes = std::make_unique<BoxWatcher>(50);
        form = test_support::fresh_window();
    }
    void cleanup() {
        form->publishing().stop();
        form.reset();
        boxes.reset();
    }

    void aRecordingBegunOnALiveLineStartsWithTheSettings() {
        SimProcess sim(kBoard);
        connect_to(sim.device());
        const std::string file = dir->filePath("live.csv").toStdString();
        form->start_recording(file, session::Overwrite::Yes);
        QTRY_VERIFY_WITH_TIMEOUT(form->recording()->rows() >= 3, 5000);
        form->stop_recording();
        std::ifstream in(file);
        std::string header;
        std::string first;
        std::getline(in, header);
        std::getline(in, first);
        // time, seconds, then f, its kHz, p, w, m, s, d, r
        QVERIFY2(first.find(",172,28.060,60,") != std::string::npos, first.c_str());
    }

    void aPublisherBegunOnALiveLineSaysTheSettingsAtOnce() {
        SimProcess sim(kBoard);
        connect_to(sim.device());
        start_publishing("late/p");
        const Json state =
            state_when("late/p", [](const Json& s) { return s["state"] == "connected"; });
        QCOMPARE(state["settings"].value("p", -1), 60);
        QCOMPARE(state["settings"].value("f", -1), 172);
        QCOMPARE(state.value("version", std::string()), std::string("SR1.2"));
    }

    // The line is lost mid-scan and the board comes back still driving at
    // the scan's settings: once the restore went out, the state says what
    // the board holds, not what the first pass after the reconnect read.
    void theRetainedStateFollowsAnOwedRestore() {
        const std::string path = dir->filePath("board").toStdString();
        std::vector<std::string> args = kBoard;
        args.insert(args.end(), {"--link", path});
        auto sim = std::make_unique<SimProcess>(args);
        connect_to(path);
        start_publishing("late/s");
        ui::ScanWindow* window = form->start_scan({.from = 140, .to = 180, .power = 20});
        QTRY_VERIFY_WITH_TIMEOUT(window->scan().points().size() >= 2, 10000);
        ::kill(sim->pid(), SIGKILL);
        QTRY_VERIFY_WITH_TIMEOUT(window->scan().restore_owed(), 3000);
        sim = std::make_unique<SimProcess>(std::vector<std::string>{
            "--set", "f=141", "--set", "p=20", "--set", "r=0", "--status", "1", "--link", path});
        QTRY_VERIFY_WITH_TIMEOUT(window->scan().restored(), 10000);
        const Json state = state_when("late/s", [](const Json& s) {
            return s["settings"].value("p", -1) == 60 && s["settings"].value("r", -1) == 10 &&
                   s["settings"].value("f", -1) == 172;
        });
        QVERIFY2(state["settings"].value("p", -1) == 60, state.dump().c_str());
        QVERIFY2(state["settings"].value("f", -1) == 172, state.dump().c_str());
    }

    // A tripped limit switched off leaves no alarm in the state, and the
    // status bar says it ended.
    void aLimitSwitchedOffLeavesTheState() {
        SimProcess sim({"--status", "1", "--ramp", "current=700..900/6s"});
        connect_to(sim.device());
        start_publishing("late/a");
        ui::LimitRows rows = ui::default_limit_rows();
        rows[2].enabled = true;  // current above
        rows[2].limit.value = 600;
        rows[2].limit.loops = 1;
        form->set_limit_rows(rows);
        const Json tripped = state_when(
            "late/a", [](const Json& s) { return s["alarms"] == Json::array({"current>600"}); });
        QVERIFY2(tripped["alarms"] == Json::array({"current>600"}), tripped.dump().c_str());
        form->set_limit_rows(ui::default_limit_rows());
        const Json state =
            state_when("late/a", [](const Json& s) { return s["alarms"] == Json::array(); });
        QVERIFY2(state["alarms"] == Json::array(), state.dump().c_str());
        const QString status = control<QLabel>(*form, "StatusText")->text();
        QVERIFY2(status.startsWith(QStringLiteral("Alarm cleared: Current above 600")),
                 qPrintable(status));
    }
};

QTEST_MAIN(LateJoinerTest)
#include "tst_late_joiners.moc"
