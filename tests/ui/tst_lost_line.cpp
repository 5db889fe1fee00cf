// Losing the line, twenty times over, each way it is lost on a bench: the
// board's simulator killed, the port hung up under the panel, the network
// server in between stopped. Every time: exactly one message, the window
// stays, and the panel is back by itself with a fresh first pass that reads
// before it writes.
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

#include "tests/support/require.h"
#include "tests/support/ser2net_process.h"
#include "tests/support/sim_process.h"
#include "tests/ui/box_watcher.h"
#include "tests/ui/panel_controls.h"
#include "tests/ui/window_fixture.h"
#include "ui/main_window.h"

using namespace openframe;

using test_support::LogLine;
using test_support::Ser2netProcess;
using test_support::SimProcess;

namespace {

constexpr int kRounds = 20;

QString dump(const std::vector<LogLine>& lines) {
    QString out;
    for (const auto& l : lines) {
        out += QStringLiteral("%1 %2\n").arg(l.ms).arg(QString::fromStdString(l.frame));
    }
    return out;
}

// The frames since from begin with the version query, and no set frame goes
// out before the last setting has been asked for.
bool fresh_first_pass(const SimProcess& sim, std::size_t from) {
    const auto log = sim.log_lines();
    if (log.size() <= from || log[from].frame != "%@04SR\\r") {
        return false;
    }
    for (std::size_t i = from; i < log.size() && log[i].frame != "%04r\\r"; ++i) {
        if (log[i].frame.front() == '#') {
            return false;
        }
    }
    return true;
}

}  // namespace

class LostLineTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<ui::MainWindow> form;

    // Waits for one lost line to be told and the panel to be back on the
    // board; the caller has just made the line go.
    void expect_one_message_and_back(const BoxWatcher& watcher, std::size_t boxes_before,
                                     const std::function<const SimProcess&()>& board, int round) {
        const QString where = QStringLiteral("round %1").arg(round);
        QTRY_VERIFY2_WITH_TIMEOUT(
            form->connection().waiting_to_reconnect() || !form->connection().is_open(),
            qPrintable(where), 5000);
        QTRY_VERIFY2_WITH_TIMEOUT(watcher.seen.size() == boxes_before + 1, qPrintable(where), 5000);
        const SimProcess& sim = board();
        const std::size_t mark = 0;
        QTRY_VERIFY2_WITH_TIMEOUT(sim.has_logged("%04b\\r", mark), qPrintable(where), 8000);
        QVERIFY2(fresh_first_pass(sim, mark), qPrintable(where + "\n" + dump(sim.log_lines())));
        QVERIFY2(form->isVisible(), qPrintable(where));
        QCOMPARE(watcher.seen.size(), boxes_before + 1);
        QCOMPARE(watcher.most_at_once, 1);
    }

  private slots:
    void init() {
        form = test_support::fresh_window();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    void cleanup() { form.reset(); }

    void boardKilledOrHungUp_data() {
        QTest::addColumn<bool>("killed");
        QTest::newRow("simulator killed") << true;
        QTest::newRow("port hung up") << false;
    }
    void boardKilledOrHungUp() {
        QFETCH(bool, killed);
        QTemporaryDir dir;
        const std::string path = dir.filePath(QStringLiteral("board")).toStdString();
        // A hang-up comes after the reconnect (within a second) and a first
        // pass have had their time.
        const std::vector<std::string> args =
            killed ? std::vector<std::string>{"--link", path, "--status", "1"}
                   : std::vector<std::string>{"--link",         path, "--status", "1",
                                              "--hangup-after", "2.5"};
        BoxWatcher watcher(50);
        auto sim = std::make_unique<SimProcess>(args);
        test_support::press_connect(*form, path);
        QTRY_VERIFY_WITH_TIMEOUT(sim->has_logged("%04b\\r"), 5000);
        for (int round = 0; round < kRounds; ++round) {
            const std::size_t boxes = watcher.seen.size();
            if (killed) {
                ::kill(sim->pid(), SIGKILL);
            }
            QTRY_VERIFY_WITH_TIMEOUT(!form->connection().is_open(), 5000);
            sim = std::make_unique<SimProcess>(args);
            expect_one_message_and_back(
                watcher, boxes, [&]() -> const SimProcess& { return *sim; }, round);
        }
        QVERIFY(test_support::let_ticks_pass(form->connection(), 6));
        QCOMPARE(watcher.seen.size(), std::size_t{kRounds});
    }

    void networkServerStopped() {
        OPENFRAME_QTEST_REQUIRE(test_support::require_ser2net());
        BoxWatcher watcher(50);
        SimProcess sim({"--status", "1"});
        Ser2netProcess server(sim.device(), sim.temp_dir());
        test_support::press_connect(*form, server.raw_name());
        QTRY_VERIFY_WITH_TIMEOUT(sim.has_logged("%04b\\r"), 8000);
        for (int round = 0; round < kRounds; ++round) {
            const QString where = QStringLiteral("round %1").arg(round);
            const std::size_t boxes = watcher.seen.size();
            server.kill_now();
            QTRY_VERIFY2_WITH_TIMEOUT(form->connection().waiting_to_reconnect(), qPrintable(where),
                                      5000);
            QTRY_VERIFY2_WITH_TIMEOUT(watcher.seen.size() == boxes + 1, qPrintable(where), 5000);
            const std::size_t mark = sim.log_lines().size();
            server.restart();
            QTRY_VERIFY2_WITH_TIMEOUT(sim.has_logged("%04b\\r", mark), qPrintable(where), 8000);
            QVERIFY2(fresh_first_pass(sim, mark), qPrintable(where + "\n" + dump(sim.log_lines())));
            QVERIFY2(form->isVisible(), qPrintable(where));
            QCOMPARE(watcher.seen.size(), boxes + 1);
        }
        QCOMPARE(watcher.most_at_once, 1);
    }
};

QTEST_MAIN(LostLineTest)
#include "tst_lost_line.moc"
