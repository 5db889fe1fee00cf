// The real window and the real serial link against the simulated board on a
// pty, checked through the board's own frame log.
#include <QElapsedTimer>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>

#include <algorithm>
#include <memory>

#include "tests/support/sim_process.h"
#include "tests/ui/box_watcher.h"
#include "tests/ui/panel_controls.h"
#include "tests/ui/window_fixture.h"
#include "ui/main_window.h"

using namespace openframe;

using test_support::LogLine;
using test_support::SimProcess;

namespace {

// Spacing between two logged frames in whole ticks; the timer may jitter by
// a few milliseconds, never by half a tick.
std::vector<LogLine> frames_from(const SimProcess& sim, std::size_t first) {
    auto lines = sim.log_lines();
    lines.erase(lines.begin(), lines.begin() + static_cast<long>(std::min(first, lines.size())));
    return lines;
}

QString dump(const std::vector<LogLine>& lines) {
    QString out;
    for (const auto& l : lines) {
        out += QStringLiteral("%1 %2\n").arg(l.ms).arg(QString::fromStdString(l.frame));
    }
    return out;
}

}  // namespace

class EndToEndTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<ui::MainWindow> form;

    void connect_to(const SimProcess& sim) {
        test_support::press_connect(*form, sim.device());
        QVERIFY(form->connection().is_open());
    }

    // Ticks once by hand; when the tick asked the board something (the wire
    // trace shows every frame written), waits until the answer is back in
    // the port's buffer, so that the next tick finds it however busy the
    // machine is.
    void tick_and_wait_for_answer() {
        const session::WireTrace& trace = form->wire_trace();
        const std::size_t before = trace.size();
        form->connection().tick();
        bool asked = false;
        for (std::size_t i = before; i < trace.size(); ++i) {
            const session::WireEntry& e = trace.entry(i);
            asked =
                asked || (e.direction == engine::WireDirection::Out && e.bytes.starts_with('%'));
        }
        if (!asked) {
            return;
        }
        auto* port = form->findChild<QSerialPort*>();
        QVERIFY(port != nullptr);
        static_cast<void>(QTest::qWaitFor([port] { return port->peek(64).contains('\r'); }, 3000));
    }
  private slots:
    void init() {
        form = test_support::fresh_window();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    void cleanup() { form.reset(); }

    // Ticks the cycle by hand instead of its timer, and after each tick waits
    // until the board has logged what that tick should have sent, and for its
    // reply to come back: the tick each frame went out on is then exact, on a
    // busy machine too. Returns the frames the board saw, each with its tick.
    std::vector<std::pair<int, std::string>> tick_by_hand(
        const SimProcess& sim, const std::vector<std::pair<int, std::string>>& expected,
        int ticks) {
        control<QTimer>(*form, "Timer1")->stop();
        const std::size_t mark = sim.log_lines().size();
        std::vector<std::pair<int, std::string>> seen;
        for (int tick = 0; tick < ticks; ++tick) {
            tick_and_wait_for_answer();
            const auto due = static_cast<std::size_t>(std::count_if(
                expected.begin(), expected.end(), [&](const auto& e) { return e.first <= tick; }));
            static_cast<void>(
                QTest::qWaitFor([&] { return frames_from(sim, mark).size() >= due; }, 3000));
            const auto frames = frames_from(sim, mark);
            for (std::size_t i = seen.size(); i < frames.size(); ++i) {
                seen.emplace_back(tick, frames[i].frame);
            }
        }
        control<QTimer>(*form, "Timer1")->start();
        return seen;
    }

    void firstPassThenMonitoringLoop() {
        SimProcess sim({"--set", "f=150", "--set", "p=80", "--set", "w=40", "--set", "m=30",
                        "--set", "s=9", "--set", "d=2", "--set", "r=12", "--status", "1"});
        control<QTimer>(*form, "Timer1")->stop();
        connect_to(sim);
        // The first pass; the sliders moved off their start positions, so the
        // write slot hands the board its values back; then t, ? and b every
        // seven ticks.
        std::vector<std::pair<int, std::string>> expected = {
            {0, "%@04SR\\r"},   {3, "%04f\\r"},     {4, "%04s\\r"},     {5, "%04w\\r"},
            {6, "%04m\\r"},     {7, "%04p\\r"},     {8, "%04d\\r"},     {9, "%04r\\r"},
            {14, "#04f150\\r"}, {14, "#04p080\\r"}, {14, "#04w040\\r"}, {14, "#04m030\\r"},
            {14, "#04s009\\r"}, {14, "#04d002\\r"}, {14, "#04r012\\r"}};
        for (int loop = 14; loop < 42; loop += 7) {
            expected.insert(expected.end(),
                            {{loop + 1, "%04t\\r"}, {loop + 4, "%04?\\r"}, {loop + 5, "%04b\\r"}});
        }
        const auto seen = tick_by_hand(sim, expected, 42);
        QVERIFY2(seen == expected, qPrintable(dump(sim.log_lines())));

        QCOMPARE(control<QSlider>(*form, "TBfreq")->value(), 150);
        QCOMPARE(control<QLineEdit>(*form, "Efreq")->text(), QStringLiteral("25.955 kHz"));
        QCOMPARE(control<QSlider>(*form, "TBpower")->value(), 80);
        QCOMPARE(control<QLineEdit>(*form, "Epower")->text(), QStringLiteral("80 %"));
        QCOMPARE(control<QLineEdit>(*form, "Epwmp")->text(), QStringLiteral("400 ms"));
        QCOMPARE(control<QLineEdit>(*form, "Epwmr")->text(), QStringLiteral("30 %"));
        QCOMPARE(control<QLineEdit>(*form, "Esweep")->text(), QStringLiteral("9 "));
        QCOMPARE(control<QLineEdit>(*form, "Eds")->text(), QStringLiteral("2 "));
        QCOMPARE(control<QSlider>(*form, "TBtrr")->value(), 12);
        QCOMPARE(control<QLineEdit>(*form, "Esr")->text(), QStringLiteral("SR1.2"));
        QCOMPARE(control<QLabel>(*form, "Ls")->text(), QStringLiteral("Status - ON"));
        QVERIFY(control<QLineEdit>(*form, "Epoti")->text() != QStringLiteral("Epoti"));
        QVERIFY(control<QLineEdit>(*form, "Ephase")->text() != QStringLiteral("Ephase"));
    }

    void powerSliderSendsOneFrameAtTheWriteSlot() {
        SimProcess sim;
        connect_to(sim);
        QTRY_VERIFY_WITH_TIMEOUT(sim.has_logged("%04b\\r"), 5000);
        // By hand up to the loop's write slot.
        control<QTimer>(*form, "Timer1")->stop();
        while (form->connection().poll_step() != 14) {
            tick_and_wait_for_answer();
        }
        control<QSlider>(*form, "TBpower")->setValue(33);
        control<QSlider>(*form, "TBpower")->setValue(34);
        // The write slot is the tick before the t query, and sends one frame.
        const std::vector<std::pair<int, std::string>> expected = {
            {0, "#04p034\\r"}, {1, "%04t\\r"},  {4, "%04?\\r"}, {5, "%04b\\r"},
            {8, "%04t\\r"},    {11, "%04?\\r"}, {12, "%04b\\r"}};
        const auto seen = tick_by_hand(sim, expected, 14);
        QVERIFY2(seen == expected, qPrintable(dump(sim.log_lines())));
    }

    void buttonsReachTheBoardAtOnce() {
        SimProcess sim;
        connect_to(sim);
        QTRY_COMPARE_WITH_TIMEOUT(control<QLabel>(*form, "Ls")->text(),
                                  QStringLiteral("Status - OFF"), 5000);

        QTest::mouseClick(control<QPushButton>(*form, "Button4"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(sim.has_logged("@04start\\r"), 500);
        QTRY_COMPARE_WITH_TIMEOUT(control<QLabel>(*form, "Ls")->text(),
                                  QStringLiteral("Status - ON"), 3000);
        QCOMPARE(control<ui::StatusShape>(*form, "Sh")->fill(), QColor(0, 128, 0));

        QTest::mouseClick(control<QPushButton>(*form, "Button5"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(sim.has_logged("@04stop\\r"), 500);
        QTRY_COMPARE_WITH_TIMEOUT(control<QLabel>(*form, "Ls")->text(),
                                  QStringLiteral("Status - OFF"), 3000);
        QCOMPARE(control<ui::StatusShape>(*form, "Sh")->fill(), QColor(255, 0, 0));

        QTest::mouseClick(control<QPushButton>(*form, "Button3"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(sim.has_logged("@04wr\\r"), 500);
    }

    // A misbehaving board may cost readings, never the settings it holds:
    // every set frame the panel writes carries the board's own value.
    void faultyBoardsKeepTheirSettings_data() {
        QTest::addColumn<QString>("fault");
        for (const char* f : {"silent", "stray", "garble", "slow", "unsolicited", "burst"}) {
            QTest::newRow(f) << QString::fromLatin1(f);
        }
    }
    void faultyBoardsKeepTheirSettings() {
        QFETCH(QString, fault);
        BoxWatcher watcher(100);
        SimProcess sim({"--fault", fault.toStdString(), "--set", "f=90", "--set", "p=70", "--set",
                        "w=30", "--set", "m=20", "--set", "s=11", "--set", "d=5", "--set", "r=25"});
        connect_to(sim);
        // Two more monitoring loops after the first.
        QTRY_VERIFY_WITH_TIMEOUT(sim.count_logged("%04b\\r") >= 3, 10000);
        const std::string held[] = {"#04f090\\r", "#04p070\\r", "#04w030\\r", "#04m020\\r",
                                    "#04s011\\r", "#04d005\\r", "#04r025\\r"};
        for (const auto& line : sim.log_lines()) {
            if (line.frame.rfind("#04", 0) == 0) {
                QVERIFY2(std::find(std::begin(held), std::end(held), line.frame) != std::end(held),
                         qPrintable(dump(sim.log_lines())));
            }
        }
        QVERIFY(watcher.seen.empty());
        QVERIFY(form->isVisible());
        QVERIFY(form->connection().poll_step() >= 14);
    }

    // Which side meets a hang-up first depends on the step it falls before: a
    // board hanging up on its own timer lands on either from run to run (a
    // slower build moves it by a tick). Each side is met here on purpose, by
    // hanging the board up between two hand-driven ticks.
    void hangUpShowsTheErrorOnceAndConnectResumes_data() {
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("box");
        // Step 17 reads t's reply before it sends anything.
        QTest::newRow("noticed by a read") << 17 << QStringLiteral("ErrorDisplay");
        // Step 18 sends the ? query before it reads.
        QTest::newRow("noticed by a write") << 18 << QStringLiteral("WriteFailed");
    }
    void hangUpShowsTheErrorOnceAndConnectResumes() {
        QFETCH(int, step);
        QFETCH(QString, box);
        BoxWatcher watcher(300);
        {
            SimProcess sim;
            connect_to(sim);
            QTRY_VERIFY_WITH_TIMEOUT(sim.has_logged("%04b\\r"), 5000);
            control<QTimer>(*form, "Timer1")->stop();
            while (form->connection().poll_step() != step) {
                tick_and_wait_for_answer();
            }
            // The simulator's end of the pty closes as it exits: a hang-up.
            QVERIFY(sim.stop().clean());
            form->connection().tick();
            // Closed within the tick that met it, before any box is up.
            QVERIFY(!form->connection().is_open());
            QCOMPARE(form->connection().poll_step(), step);
            control<QTimer>(*form, "Timer1")->start();
            QTRY_COMPARE_WITH_TIMEOUT(watcher.seen.size(), std::size_t{1}, 5000);
        }
        // One message with the system's own words for it on a line of their own.
        QCOMPARE(watcher.seen[0].name, box);
        if (box == QStringLiteral("ErrorDisplay")) {
            QVERIFY2(watcher.seen[0].text.startsWith(
                         "ReadFile function failed (win error code: 5)\nInput/output error"),
                     qPrintable(watcher.seen[0].text));
        } else {
            QCOMPARE(watcher.seen[0].text, QStringLiteral("Could not write to COM port."));
        }
        QVERIFY(control<QLabel>(*form, "Lcpb")->isVisible());
        QVERIFY(form->connection().waiting_to_reconnect());
        QVERIFY(test_support::let_ticks_pass(form->connection(), 8));
        QCOMPARE(watcher.seen.size(), std::size_t{1});
        QCOMPARE(form->connection().poll_step(), step);
        QVERIFY(form->isVisible());

        SimProcess fresh;
        connect_to(fresh);
        QTRY_VERIFY_WITH_TIMEOUT(fresh.has_logged("%04b\\r"), 5000);
        QVERIFY(!control<QLabel>(*form, "Lcpb")->isVisible());
        QCOMPARE(watcher.seen.size(), std::size_t{1});
    }

    // Every reply garbled: no slider takes the operator's hand, and a click
    // on the power track sends nothing.
    void garbledBoardLeavesTheSlidersDisabled() {
        SimProcess sim({"--fault", "garble", "--fault-every", "1"});
        connect_to(sim);
        QTRY_VERIFY_WITH_TIMEOUT(sim.has_logged("%04b\\r"), 5000);
        auto* power = control<QSlider>(*form, "TBpower");
        for (const char* name :
             {"TBfreq", "TBpower", "TBpwmp", "TBpwmr", "TBsweep", "Tds", "TBtrr"}) {
            QVERIFY2(!control<QSlider>(*form, name)->isEnabled(), name);
        }
        const std::size_t mark = sim.log_lines().size();
        QTest::mouseClick(power, Qt::LeftButton, {}, QPoint(power->width() / 3, 16));
        // Two whole loops later the write slot has certainly come and gone.
        QTRY_VERIFY_WITH_TIMEOUT(sim.count_logged("%04b\\r", mark) >= 2, 10000);
        for (const auto& line : sim.log_lines()) {
            QVERIFY2(line.frame.front() != '#', qPrintable(dump(sim.log_lines())));
        }
    }

    // A board that stops answering (here: stopped by a signal) leaves its
    // last readings greyed out within about three loops, and they come back
    // with its next answer.
    void frozenBoardTurnsStaleAndComesBack() {
        SimProcess sim({"--status", "1"});
        connect_to(sim);
        QTRY_VERIFY_WITH_TIMEOUT(sim.has_logged("%04b\\r"), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(control<QLineEdit>(*form, "Ephase")->text() != "Ephase", 2000);
        auto* phase = control<QLineEdit>(*form, "Ephase");
        auto* status = control<QLabel>(*form, "StatusText");
        QVERIFY(phase->isEnabled());
        const QString shown = phase->text();

        QElapsedTimer frozen;
        ::kill(sim.pid(), SIGSTOP);
        frozen.start();
        QTRY_VERIFY_WITH_TIMEOUT(!phase->isEnabled(), 3000);
        const qint64 took = frozen.elapsed();
        qInfo("readouts stale %lld ms after the board froze", took);
        QVERIFY2(took >= 700 && took <= 1800, qPrintable(QString::number(took)));
        QVERIFY(!control<QProgressBar>(*form, "PBP")->isEnabled());
        QCOMPARE(phase->text(), shown);
        QVERIFY2(status->text().startsWith("Board not answering since "),
                 qPrintable(status->text()));
        QVERIFY(form->connection().is_open());

        ::kill(sim.pid(), SIGCONT);
        QTRY_VERIFY_WITH_TIMEOUT(phase->isEnabled(), 3000);
        QVERIFY2(status->text().startsWith("Connected to "), qPrintable(status->text()));
    }

    // The board goes away and a new one appears under the same name: the
    // panel reconnects by itself and reads before it writes anything.
    void newBoardOnTheSamePathIsReconnectedByItself() {
        QTemporaryDir dir;
        const std::string path = dir.filePath(QStringLiteral("board")).toStdString();
        BoxWatcher watcher(200);
        {
            SimProcess gone({"--link", path, "--hangup-after", "1.2"});
            test_support::press_connect(*form, path);
            QVERIFY(form->connection().is_open());
            QTRY_COMPARE_WITH_TIMEOUT(watcher.seen.size(), std::size_t{1}, 10000);
            QTRY_VERIFY_WITH_TIMEOUT(form->connection().waiting_to_reconnect(), 3000);
            QCOMPARE(control<QLabel>(*form, "StatusText")->text(),
                     QStringLiteral("waiting for %1").arg(QString::fromStdString(path)));
            QVERIFY(gone.wait_for_exit(std::chrono::seconds(5)).has_value());
        }
        SimProcess fresh({"--link", path, "--set", "p=30", "--status", "1"});
        QTRY_VERIFY_WITH_TIMEOUT(form->connection().is_open(), 3000);
        QTRY_VERIFY_WITH_TIMEOUT(fresh.has_logged("%04b\\r"), 5000);
        const auto log = fresh.log_lines();
        QVERIFY2(log.front().frame == "%@04SR\\r", qPrintable(dump(log)));
        for (const auto& line : log) {
            if (line.frame == "%04r\\r") {
                break;
            }
            QVERIFY2(line.frame.front() != '#', qPrintable(dump(log)));
        }
        QCOMPARE(control<QSlider>(*form, "TBpower")->value(), 30);
        QVERIFY(control<QSlider>(*form, "TBpower")->isEnabled());
        QCOMPARE(watcher.seen.size(), std::size_t{1});
        // Read afresh: the status no longer says it is reading.
        const QString status = control<QLabel>(*form, "StatusText")->text();
        QVERIFY2(status.startsWith("Reconnected to ") && !status.contains("reading"),
                 qPrintable(status));
    }

    // One device under two names: the second window is refused and told who
    // holds it.
    void secondNameForTheSameBoardIsRefused() {
        QTemporaryDir dir;
        const std::string alias = dir.filePath(QStringLiteral("alias")).toStdString();
        SimProcess sim({"--link", alias});
        connect_to(sim);
        ui::MainWindow second;
        control<QComboBox>(second, "CB")->setCurrentText(QString::fromStdString(alias));
        second.panel().connect_port();
        QVERIFY(!second.connection().is_open());
        const QString said = control<QLabel>(second, "StatusText")->text();
        QVERIFY2(said.contains(" is busy: e2e_tests (pid "), qPrintable(said));
    }
};

QTEST_MAIN(EndToEndTest)
#include "tst_e2e.moc"
