// The real window over the network: ser2net on 127.0.0.1 bridges TCP ports to
// the simulated board's pty, and every frame is checked in the board's log.
#include <QLineEdit>
#include <QTest>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

#include "link/tcp_link.h"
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

// One line per logged frame, its time in milliseconds and then the frame, so a failed check prints
// the whole exchange with the board.
QString dump(const std::vector<LogLine>& lines) {
    QString out;
    for (const auto& l : lines) {
        out += QStringLiteral("%1 %2\n").arg(l.ms).arg(QString::fromStdString(l.frame));
    }
    return out;
}

// A port on 127.0.0.1 whose only accept slot is taken and never served:
// the kernel drops further connection requests, so a connect hangs.
class HangingPort {
  public:
    // The order matters: bind, then listen, then ask for the port number, then connect the filler
    // to it. Any failure is fatal, since without a full queue the connect under test would not
    // hang.
    HangingPort() {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Zeroed, so sin_port is 0 and bind lets the kernel pick a free port; getsockname then
        // writes the chosen number into this same address, which the filler's connect reuses.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        auto* raw = reinterpret_cast<sockaddr*>(&address);
        if (bind(listener_, raw, size) != 0 || listen(listener_, 0) != 0 ||
            getsockname(listener_, raw, &size) != 0) {
            qFatal("cannot listen for the hanging port");
        }
        port_ = ntohs(address.sin_port);
        // The kernel completes this connect without an accept. The socket stays open as long as
        // the object lives, because closing it could end the wait the test relies on.
        filler_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect(filler_, raw, size) != 0) {
            qFatal("cannot fill the hanging port's queue");
        }
    }
    ~HangingPort() {
        ::close(filler_);
        ::close(listener_);
    }
    // A copy would close the same two descriptors a second time.
    HangingPort(const HangingPort&) = delete;
    HangingPort& operator=(const HangingPort&) = delete;
    std::uint16_t port() const { return port_; }

  private:
    int listener_ = -1;
    int filler_ = -1;
    std::uint16_t port_ = 0;
};

}  // namespace

class NetworkEndToEndTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<ui::MainWindow> form;

    QString status() const { return control<QLabel>(*form, "StatusText")->text(); }

    void press_connect(const std::string& name) {
        // Typed into the port box as an operator would.
        auto* box = control<QComboBox>(*form, "CB");
        // Cleared first, because a test may connect several times in one window and the keys would
        // be added to the name left from the last try.
        box->lineEdit()->clear();
        QTest::keyClicks(box->lineEdit(), QString::fromStdString(name));
        // An editable combo box can complete typed text by itself, so the name is compared before
        // the click uses it.
        QCOMPARE(box->currentText(), QString::fromStdString(name));
        QTest::mouseClick(control<QPushButton>(*form, "BO"), Qt::LeftButton);
    }
    // Connects and waits for the open to finish in the event loop.
    void connect_to(const std::string& name) {
        press_connect(name);
        // The click only starts the open; is_open turns true while this wait runs the event loop,
        // and the status text is read after that.
        QTRY_VERIFY_WITH_TIMEOUT(form->connection().is_open(), 6000);
        QVERIFY2(status().startsWith(QStringLiteral("Connected to ")), qPrintable(status()));
    }
    // Shared by the _data slots: each test that uses it runs once over a plain socket and once
    // over RFC 2217.
    static void network_rows() {
        QTest::addColumn<bool>("rfc2217");
        QTest::newRow("socket") << false;
        QTest::newRow("rfc2217") << true;
    }

  private slots:
    // Checked once ahead of the tests: a skip or failure here keeps all of them from running.
    void initTestCase() { OPENFRAME_QTEST_REQUIRE(test_support::require_ser2net()); }
    void init() {
        form = test_support::fresh_window();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    void cleanup() { form.reset(); }

    void firstPassMonitoringSetFrameAndStartStop_data() { network_rows(); }
    void firstPassMonitoringSetFrameAndStartStop() {
        QFETCH(bool, rfc2217);
        BoxWatcher watcher(100);
        SimProcess sim({"--set", "f=150", "--set", "p=80", "--status", "1"});
        // Declared after the simulator because it bridges that pty; locals are destroyed in
        // reverse, so the server goes before the board does.
        Ser2netProcess server(sim.device(), sim.temp_dir());
        connect_to(rfc2217 ? server.rfc2217_name() : server.raw_name());
        // RFC 2217 carries line settings to the server, so the status can name them; a raw socket
        // has no way to set them.
        QVERIFY2(status().endsWith(rfc2217 ? QStringLiteral("19200 baud, 8N1")
                                           : QStringLiteral("line settings are the server's")),
                 qPrintable(status()));

        // Enough for the checks below: 8 frames of the first pass and 9 of the loop leave room for
        // 7 set frames, one for each setting read.
        QTRY_VERIFY_WITH_TIMEOUT(sim.log_lines().size() >= 24, 10000);
        const auto log = sim.log_lines();
        const std::vector<std::string> first_pass = {"%@04SR\\r", "%04f\\r", "%04s\\r", "%04w\\r",
                                                     "%04m\\r",   "%04p\\r", "%04d\\r", "%04r\\r"};
        for (std::size_t i = 0; i < first_pass.size(); ++i) {
            QVERIFY2(log[i].frame == first_pass[i], qPrintable(dump(log)));
        }
        // The values read go back at the write slot (those off the sliders'
        // start), then the monitoring loop asks t, ? and b over and over.
        std::size_t at = first_pass.size();
        std::vector<std::string> written;
        // Stops at the first frame that is not a set frame, which leaves at on the start of the
        // monitoring loop.
        for (; at < log.size() && log[at].frame.starts_with("#04"); ++at) {
            written.push_back(log[at].frame);
        }
        // Looked up in any order, since other settings may be written as well. Values are padded
        // to three digits: 80 goes out as p080.
        for (const char* frame : {"#04f150\\r", "#04p080\\r"}) {
            QVERIFY2(std::find(written.begin(), written.end(), frame) != written.end(),
                     qPrintable(dump(log)));
        }
        const char* loop[] = {"%04t\\r", "%04?\\r", "%04b\\r"};
        QVERIFY(log.size() >= at + 9);
        // Three full rounds: i % 3 gives 0, 1, 2 and starts over, so a set frame or a skipped
        // query in between fails the check.
        for (std::size_t i = 0; i < 9; ++i) {
            QVERIFY2(log[at + i].frame == loop[i % 3], qPrintable(dump(log)));
        }
        QCOMPARE(control<QSlider>(*form, "TBfreq")->value(), 150);
        QCOMPARE(control<QLineEdit>(*form, "Esr")->text(), QStringLiteral("SR1.2"));
        QTRY_COMPARE_WITH_TIMEOUT(control<QLabel>(*form, "Ls")->text(),
                                  QStringLiteral("Status - ON"), 3000);

        // Only frames logged from this index on count, so an earlier frame cannot satisfy the
        // wait.
        std::size_t mark = sim.log_lines().size();
        control<QSlider>(*form, "TBpower")->setValue(34);
        QTRY_VERIFY_WITH_TIMEOUT(sim.has_logged("#04p034\\r", mark), 3000);

        mark = sim.log_lines().size();
        QTest::mouseClick(control<QPushButton>(*form, "Button5"), Qt::LeftButton);
        // The short limit checks that Stop goes out promptly. The label is then waited for before
        // Start is pressed, so each click is seen to change the status by itself.
        QTRY_VERIFY_WITH_TIMEOUT(sim.has_logged("@04stop\\r", mark), 500);
        QTRY_COMPARE_WITH_TIMEOUT(control<QLabel>(*form, "Ls")->text(),
                                  QStringLiteral("Status - OFF"), 3000);
        QTest::mouseClick(control<QPushButton>(*form, "Button4"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(sim.has_logged("@04start\\r", mark), 500);
        QTRY_COMPARE_WITH_TIMEOUT(control<QLabel>(*form, "Ls")->text(),
                                  QStringLiteral("Status - ON"), 3000);
        QVERIFY(watcher.seen.empty());
    }

    // The server's refusal must show in the status yet leave the line open: the b query still has
    // to reach the board.
    void refusedComPortControlIsSaidAndPollingGoesOn() {
        SimProcess sim;
        Ser2netProcess server(sim.device(), sim.temp_dir());
        connect_to(server.telnet_name());
        QVERIFY2(status().contains(QStringLiteral("refused COM-PORT-OPTION")),
                 qPrintable(status()));
        QTRY_VERIFY_WITH_TIMEOUT(sim.has_logged("%04b\\r", 0), 5000);
    }

    void killedServerShowsTheErrorOnceAndConnectResumes_data() { network_rows(); }
    void killedServerShowsTheErrorOnceAndConnectResumes() {
        QFETCH(bool, rfc2217);
        BoxWatcher watcher(300);
        SimProcess sim;
        Ser2netProcess server(sim.device(), sim.temp_dir());
        const std::string name = rfc2217 ? server.rfc2217_name() : server.raw_name();
        connect_to(name);
        QTRY_VERIFY_WITH_TIMEOUT(sim.has_logged("%04b\\r", 0), 5000);
        // Right after the b query the cycle reads twice before it writes
        // again: the dropped connection shows as a failed read.
        // Polled closely, not at QTRY's 50 ms: the kill must land in that gap.
        const std::size_t mark = sim.log_lines().size();
        QElapsedTimer waited;
        waited.start();
        while (!sim.has_logged("%04b\\r", mark) && waited.elapsed() < 2000) {
            QTest::qWait(5);
        }
        // The loop above also ends after 2 seconds, so this tells a query seen from a wait that
        // ran out.
        QVERIFY(sim.has_logged("%04b\\r", mark));
        server.kill_now();
        QTRY_COMPARE_WITH_TIMEOUT(watcher.seen.size(), std::size_t{1}, 5000);
        QCOMPARE(watcher.seen[0].name, QStringLiteral("ErrorDisplay"));
        // Only the start is compared, as the error code follows it.
        QVERIFY2(watcher.seen[0].text.startsWith("ReadFile function failed (win error code: "),
                 qPrintable(watcher.seen[0].text));
        QTRY_VERIFY_WITH_TIMEOUT(!form->connection().is_open(), 3000);
        QVERIFY(form->isVisible());
        // Ten more ticks give a repeated message the chance to appear before the count is checked
        // again.
        QVERIFY(test_support::let_ticks_pass(form->connection(), 10));
        QCOMPARE(watcher.seen.size(), std::size_t{1});

        server.restart();
        // Taken before connecting, so the b query waited for belongs to the new connection and not
        // to the one that was killed.
        const std::size_t before = sim.log_lines().size();
        connect_to(name);
        QTRY_VERIFY_WITH_TIMEOUT(sim.has_logged("%04b\\r", before), 5000);
        QCOMPARE(watcher.seen.size(), std::size_t{1});
    }

    // Three ways to fail: a port nobody listens on refuses, a name without a port is turned down,
    // and a connect nobody answers runs into the timeout.
    void unreachableOrHangingHostsFailConnectWithoutFreezing() {
        BoxWatcher watcher(100);
        press_connect("socket://127.0.0.1:" + std::to_string(test_support::free_tcp_port()));
        QTRY_VERIFY_WITH_TIMEOUT(status().startsWith(QStringLiteral("Connect failed: ")), 3000);
        QVERIFY2(status().contains(QStringLiteral("refused"), Qt::CaseInsensitive),
                 qPrintable(status()));

        press_connect("rfc2217://127.0.0.1");
        // Read straight after the click with no wait: a bad name has to be reported before any
        // connecting starts.
        QVERIFY2(status().contains(QStringLiteral("the port is missing; expected rfc2217://")),
                 qPrintable(status()));

        const HangingPort hanging;
        QElapsedTimer since;
        since.start();
        press_connect("socket://127.0.0.1:" + std::to_string(hanging.port()));
        QVERIFY2(status().startsWith(QStringLiteral("Connecting to ")), qPrintable(status()));
        // The click must return while the connect is still pending; a blocking connect would hold
        // it here until the timeout.
        QVERIFY(since.elapsed() < 500);
        // The window keeps handling events while the connect hangs.
        qint64 longest_gap = 0;
        QElapsedTimer gap;
        gap.start();
        // Each lap should take about 10 ms. If the event loop were blocked, one lap would stretch,
        // and longest_gap keeps the worst. The 8 second bound ends the loop should the failure
        // never be reported.
        while (!status().startsWith(QStringLiteral("Connect failed: ")) && since.elapsed() < 8000) {
            QTest::qWait(10);
            longest_gap = std::max(longest_gap, gap.restart());
        }
        QVERIFY2(status().contains(QStringLiteral("no answer")), qPrintable(status()));
        const auto limit = std::chrono::milliseconds(link::kConnectTimeout).count();
        // Not before the timeout, which would mean it failed for another reason, and at most 2
        // seconds past it.
        QVERIFY2(since.elapsed() >= limit && since.elapsed() < limit + 2000,
                 qPrintable(QString::number(since.elapsed())));
        QVERIFY2(longest_gap < 250, qPrintable(QString::number(longest_gap)));
        QVERIFY(!form->connection().is_open());
        QVERIFY(watcher.seen.empty());
    }
};

// The Q_OBJECT class is defined in this source file, so its moc output has to be included after
// it.
QTEST_MAIN(NetworkEndToEndTest)
#include "tst_net_e2e.moc"
