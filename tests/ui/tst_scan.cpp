// Board -> Find resonance... in the real window against the simulated board on
// a pty, checked through the board's frame log.
#include <QApplication>
#include <QKeyEvent>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <memory>
#include <optional>

#include "tests/support/sim_process.h"
#include "tests/ui/box_watcher.h"
#include "tests/ui/panel_controls.h"
#include "tests/ui/window_fixture.h"
#include "ui/main_window.h"
#include "ui/scan_chart.h"
#include "ui/scan_dialog.h"
#include "ui/scan_window.h"

using namespace openframe;

using test_support::LogLine;
using test_support::SimProcess;

namespace {

// The board as it powers up here, and what each scan must put back.
const std::vector<std::string> kBoard{"--set", "f=172", "--set", "p=60", "--set", "r=10"};
// Goes with the settings in kBoard: index 172 reads as 28.060 kHz. A change to either has to be
// made in both, and in the frames that scan_log_fault() expects at the end.
const char* const kRestored = "Restored frequency 28.060 kHz, power 60 %, tracking range 10";

// Gives one line per frame, its time in milliseconds first, for the messages of failed checks.
QString dump(const std::vector<LogLine>& lines) {
    QString out;
    for (const auto& l : lines) {
        out += QStringLiteral("%1 %2\n").arg(l.ms).arg(QString::fromStdString(l.frame));
    }
    return out;
}

// Takes the three digits after the four leading characters: "#04p060\\r" gives 60. The caller
// checks the prefix first, because std::stoi throws on text that does not begin with a number. The
// log spells the carriage return out as a backslash and an r, hence the doubled backslash in these
// strings.
int value_of(const std::string& frame) {
    return std::stoi(frame.substr(4, 3));
}

// From the scan's power cap frame on: power never above the cap, tracking off
// before the first frequency, no flash write; after the Stop the settings as
// they were, in one write slot.
QString scan_log_fault(const std::vector<LogLine>& log, int cap) {
    // The zero is fixed, so the cap must have two digits: 20 gives "#04p020\\r".
    const std::string cap_frame = "#04p0" + std::to_string(cap) + "\\r";
    bool started = false;
    bool stopped = false;
    bool tracking_off = false;
    bool frequency_seen = false;
    std::vector<std::string> after;
    for (const LogLine& l : log) {
        const std::string& f = l.frame;
        // Tested ahead of the started check, so a flash write counts as a fault anywhere in the
        // log, even before the scan.
        if (f == "@04wr\\r") {
            return QStringLiteral("a flash write");
        }
        // Frames before the cap frame belong to connecting and are passed over, as are frames that
        // begin with '%' at any time. The cap frame itself goes on to the checks below and passes,
        // being equal to the cap.
        started = started || f == cap_frame;
        if (!started || f[0] == '%') {
            continue;
        }
        // From the Stop on, the frames are collected and judged together at the end. The cap no
        // longer applies to them, since putting power back to 60 is expected there.
        if (stopped) {
            after.push_back(f);
        } else if (f.starts_with("#04p") && value_of(f) > cap) {
            return QStringLiteral("power above the cap: ") + QString::fromStdString(f);
        } else if (f.starts_with("#04r")) {
            // Tracking counts as off when it was set to 000 before the first frequency step. A
            // tracking frame after that step clears the flag, and the next step is then reported.
            tracking_off = f == "#04r000\\r" && !frequency_seen;
        } else if (f.starts_with("#04f")) {
            if (!tracking_off) {
                return QStringLiteral("a frequency step before #04r000");
            }
            frequency_seen = true;
        }
        // Set after the branches above, so the Stop that ends the scan is not itself among the
        // collected frames.
        stopped = stopped || f == "@04stop\\r";
    }
    // A log in which the scan never got going must not pass for a good one.
    if (!frequency_seen || !stopped) {
        return QStringLiteral("no frequency step or no stop");
    }
    // Compares the whole list, so a missing frame, an extra one or another order is a fault. While
    // the last frames are still on their way the answer is "not restored", which is why some
    // callers poll.
    if (after != std::vector<std::string>{"#04f172\\r", "#04p060\\r", "#04r010\\r"}) {
        return QStringLiteral("not restored");
    }
    // An empty string means no fault was found.
    return {};
}

}  // namespace

// Each test starts its own simulated board as a local variable, so the board goes when the test
// returns, before cleanup() destroys the window.
class ScanTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<ui::MainWindow> form;

    void connect_to(const SimProcess& sim) {
        test_support::press_connect(*form, sim.device());
        QVERIFY(form->connection().is_open());
        // An open port is not enough: the tests go on once the board's values have been read,
        // because these are what a scan has to put back.
        QTRY_VERIFY_WITH_TIMEOUT(form->connection().board().all_known(), 5000);
    }
    QString status_text() const { return control<QLabel>(*form, "StatusText")->text(); }

  private slots:
    void init() {
        form = test_support::fresh_window();
        // Tests click and type into real windows, so the main window must be on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    void cleanup() { form.reset(); }

    void dialogOffersTheDefaultsAndSendsNothingUntilConfirmed() {
        SimProcess sim(kBoard);
        connect_to(sim);
        // Read while the dialog is up, checked once it is gone: a failed
        // check must not leave a modal dialog waiting.
        std::optional<engine::ScanPlan> offered;
        int power_maximum = 0;
        QString estimate;
        int from_after_250 = 0;
        bool start_is_default = true;
        // find_resonance() does not return while its dialog is up, so the timer is started before
        // the call and fires inside the dialog's event loop.
        QTimer::singleShot(100, this, [&] {
            // If no scan dialog is up, the lambda leaves everything unset and the check that a
            // plan was offered fails below.
            auto* dialog = qobject_cast<ui::ScanDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) {
                return;
            }
            // The plan, the power limit and the estimate are read before the From box is changed,
            // so they are the values the dialog came up with.
            offered = dialog->plan();
            power_maximum = dialog->power_box().maximum();
            estimate = dialog->estimate();
            dialog->from_box().setValue(250);
            from_after_250 = dialog->from_box().value();
            start_is_default = dialog->start_button().isDefault();
            // Closes the dialog without confirming, which lets find_resonance() return to the
            // test.
            dialog->reject();
        });
        form->find_resonance();
        QVERIFY(offered.has_value());
        // The board stands at index 172, and the range offered reaches 40 to each side of it: 132
        // to 212, which makes the 81 indices in the estimate.
        QCOMPARE(*offered, (engine::ScanPlan{.from = 132, .to = 212, .step = 1, .power = 20}));
        QCOMPARE(power_maximum, 50);
        QVERIFY2(estimate.startsWith(QStringLiteral("81 indices, about 5")), qPrintable(estimate));
        QCOMPARE(from_after_250, 212);  // the first index never passes the last
        QVERIFY(!start_is_default);
        // Frames sent by mistake get time to reach the log before the test checks that there are
        // none.
        QVERIFY(test_support::let_ticks_pass(form->connection(), 14));  // two loops
        QCOMPARE(form->scan_window(), nullptr);
        QVERIFY2(!sim.has_logged("#04r000\\r") && !sim.has_logged("@04start\\r"),
                 qPrintable(dump(sim.log_lines())));

        // Confirmed, it runs the plan the dialog shows.
        QTimer::singleShot(100, this, [&] {
            auto* dialog = qobject_cast<ui::ScanDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) {
                return;
            }
            // Three indices and a power of 15, unlike the default of 20, so the checks below show
            // that the dialog's plan was used.
            dialog->set_plan({.from = 170, .to = 172, .step = 1, .power = 15});
            QTest::mouseClick(&dialog->start_button(), Qt::LeftButton);
        });
        form->find_resonance();
        QVERIFY(form->scan_window() != nullptr);
        QCOMPARE(form->scan_window()->scan().plan().power, 15);
        QTRY_VERIFY_WITH_TIMEOUT(sim.has_logged("#04p015\\r"), 3000);
        // The scan is ended and waited for, so the test does not take the board away in the middle
        // of it.
        form->scan_window()->cancel();
        QTRY_VERIFY_WITH_TIMEOUT(form->scan_window()->scan().done(), 3000);
    }

    void scanFindsTheResonanceRestoresAndApplies() {
        SimProcess sim(kBoard);
        connect_to(sim);
        // From 166 to 178 in steps of 1 makes 13 indices, and both curves must have a point for
        // each.
        ui::ScanWindow* window = form->start_scan({.from = 166, .to = 178, .step = 1, .power = 20});
        QVERIFY(window->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(window->scan().done(), 30000);
        QCOMPARE(window->scan().end(), engine::ResonanceScan::End::Finished);
        QCOMPARE(window->chart().current().count(), 13);
        QCOMPARE(window->chart().phase().count(), 13);
        const auto suggested = window->scan().summary().suggested_index;
        // The suggestion is an optional. An empty one equals neither number and fails here, so it
        // can be dereferenced further down.
        QVERIFY(suggested == 171 || suggested == 172);
        QVERIFY2(status_text().startsWith(QStringLiteral("Resonance scan finished. ") + kRestored +
                                          ", output off."),
                 qPrintable(status_text()));
        const QString fault = scan_log_fault(sim.log_lines(), 20);
        QVERIFY2(fault.isEmpty(), qPrintable(fault + "\n" + dump(sim.log_lines())));
        // Finishing does not apply the result: the slider is back at the old index until Apply is
        // clicked.
        QCOMPARE(control<QSlider>(*form, "TBfreq")->value(), 172);

        QPushButton* apply = control<QPushButton>(*window, "ScanApply");
        QVERIFY(apply->isEnabled());
        QTest::mouseClick(apply, Qt::LeftButton);
        QCOMPARE(control<QSlider>(*form, "TBfreq")->value(), *suggested);
        char frame[16];
        // Three digits with leading zeros, as the board's frames have them: 171 becomes
        // "#04f171\\r".
        std::snprintf(frame, sizeof frame, "#04f%03d\\r", *suggested);
        QTRY_VERIFY_WITH_TIMEOUT(sim.has_logged(frame), 3000);
    }

    // Cancel, Esc and closing the window each stop the scan at once; the
    // board is put back and the status bar says so.
    void stoppingTheScanRestores_data() {
        // Qt Test runs the test once for each row, with init() and cleanup() around every run.
        // Cancel and Esc share one message, while closing the window is reported as an abort.
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("says");
        QTest::newRow("cancel") << "cancel"
                                << "Resonance scan cancelled. ";
        QTest::newRow("escape") << "escape"
                                << "Resonance scan cancelled. ";
        QTest::newRow("close") << "close"
                               << "Resonance scan aborted: it was closed before its end. ";
    }
    void stoppingTheScanRestores() {
        QFETCH(QString, how);
        QFETCH(QString, says);
        SimProcess sim(kBoard);
        connect_to(sim);
        ui::ScanWindow* window = form->start_scan(engine::default_plan(172));
        // Two measured points show that the scan is under way; stopping it sooner might test no
        // more than its beginning.
        QTRY_VERIFY2_WITH_TIMEOUT(window->scan().points().size() >= 2,
                                  qPrintable(QString::fromStdString(end_text(window->scan())) +
                                             "\n" + dump(sim.log_lines())),
                                  10000);
        if (how == "cancel") {
            QTest::mouseClick(control<QPushButton>(*window, "ScanCancel"), Qt::LeftButton);
        } else if (how == "escape") {
            QTest::keyClick(window, Qt::Key_Escape);
        } else {
            // The window is still used below, so the test relies on close() hiding it without
            // destroying it.
            window->close();
        }
        // The output goes off at once, not at the next write slot.
        QTRY_VERIFY_WITH_TIMEOUT(sim.has_logged("@04stop\\r"), 200);
        QTRY_VERIFY_WITH_TIMEOUT(window->scan().done(), 3000);
        QVERIFY(window->scan().restored());
        // The reason for the end comes first and what was restored follows directly, so the two
        // texts are joined and compared as the start of the status line.
        QVERIFY2(status_text().startsWith(says + kRestored), qPrintable(status_text()));
        // Polled, because the board's log may trail the window by a moment. Passing means the cap
        // held, tracking was off in time and the settings went back in order.
        QTRY_VERIFY_WITH_TIMEOUT(scan_log_fault(sim.log_lines(), 20).isEmpty(), 1000);
        QVERIFY(!control<QPushButton>(*window, "ScanApply")->isEnabled());
    }

    // An index with no frequency has no place on the plot: left out rather
    // than read past the table's end.
    void chartLeavesOutIndicesOutsideTheTable() {
        ui::ScanChart chart({.from = 0, .to = 10});
        // One index below zero, one inside the range and one past the table: a single point on
        // each curve is the expected result.
        for (const std::int32_t index : {-1, 5, 256}) {
            chart.add({.index = index, .measurements = {}});
        }
        QCOMPARE(chart.current().count(), 1);
        QCOMPARE(chart.phase().count(), 1);
        chart.mark(5);
        QVERIFY(chart.suggestion().isVisible());
        // A suggestion that cannot be placed must also take away the one shown for index 5, rather
        // than leave it standing.
        chart.mark(256);
        QVERIFY(!chart.suggestion().isVisible());
        QCOMPARE(chart.suggestion().count(), 0);
    }

    void anErrorStatusMidScanRestores() {
        std::vector<std::string> args = kBoard;
        // These arguments make the simulated board report an error status while the scan is
        // running; the expected message names it Overcurrent.
        args.insert(args.end(), {"--status-after", "3.5", "4"});
        SimProcess sim(args);
        connect_to(sim);
        ui::ScanWindow* window = form->start_scan(engine::default_plan(172));
        QTRY_VERIFY_WITH_TIMEOUT(window->scan().done(), 15000);
        QCOMPARE(window->scan().end(), engine::ResonanceScan::End::Status);
        // The message has the board's own status text in it, followed by the same restore report
        // as after any other end.
        QVERIFY2(status_text().startsWith(
                     QStringLiteral("Resonance scan aborted: the board reported Status - "
                                    "Overcurrent. ") +
                     kRestored),
                 qPrintable(status_text()));
        QTRY_VERIFY_WITH_TIMEOUT(scan_log_fault(sim.log_lines(), 20).isEmpty(), 1000);
        // The error does not stay on the panel: once the scan has stopped the output, the status
        // label goes to OFF.
        QTRY_COMPARE_WITH_TIMEOUT(control<QLabel>(*form, "Ls")->text(),
                                  QStringLiteral("Status - OFF"), 3000);
    }

    // The line goes mid-scan: nothing claims the board is back until it is.
    // The window and the status bar say what is left and that the output may
    // still be on; once a board answers under the same name again, its first
    // pass reads it and the scan stops the output and puts the settings back.
    void aLostLineOwesTheRestoreUntilTheBoardIsBack() {
        QTemporaryDir dir;
        // Both simulated boards are started with this link path, so the second one answers under
        // the name the window already knows.
        const std::string path = dir.filePath(QStringLiteral("board")).toStdString();
        BoxWatcher watcher(50);
        std::vector<std::string> args = kBoard;
        args.insert(args.end(), {"--link", path});
        // Held by pointer so that another process can take its place later in the test.
        auto sim = std::make_unique<SimProcess>(args);
        test_support::press_connect(*form, path);
        QTRY_VERIFY_WITH_TIMEOUT(form->connection().board().all_known(), 5000);
        ui::ScanWindow* window = form->start_scan({.from = 140, .to = 180, .power = 20});
        // The scan has to be in progress, with its own power and tracking in force, when the
        // process is killed. SIGKILL cannot be caught, so the board gets no chance to end the
        // connection in an orderly way.
        QTRY_VERIFY_WITH_TIMEOUT(window->scan().points().size() >= 2, 10000);
        ::kill(sim->pid(), SIGKILL);
        QTRY_VERIFY_WITH_TIMEOUT(window->scan().restore_owed(), 3000);
        // Kept as a copy, so the checks that follow and the comparison with the scan window's
        // label use one and the same text.
        const QString owed = status_text();
        QVERIFY2(owed.startsWith(QStringLiteral("Resonance scan aborted: ")), qPrintable(owed));
        QVERIFY2(owed.contains(QStringLiteral("Not restored yet: frequency 28.060 kHz, power 60 "
                                              "%, tracking range 10 go back once the port is "
                                              "open again")),
                 qPrintable(owed));
        // The warning names the scan's cap of 20 % and not the 60 % from before, since that is how
        // the output may still be running.
        QVERIFY2(owed.contains(QStringLiteral("The output may still be ON at up to 20 % power, "
                                              "tracking range 0, frequency ")),
                 qPrintable(owed));
        QVERIFY(!owed.contains(QStringLiteral("Restored")));
        QCOMPARE(control<QLabel>(*window, "ScanState")->text(), owed);
        QVERIFY(form->isVisible());

        // The board kept driving at the scan's settings while the line was down.
        std::vector<std::string> driving{"--set", "f=141",    "--set", "p=20",   "--set",
                                         "r=0",   "--status", "1",     "--link", path};
        // The new board starts at the scan's values, 141, 20 and 0, so the old settings cannot
        // appear unless they are sent. The assignment creates this process before it destroys the
        // old object.
        sim = std::make_unique<SimProcess>(driving);
        // Nothing is clicked here: the connection comes back by itself and the scan completes what
        // it still owed.
        QTRY_VERIFY_WITH_TIMEOUT(window->scan().restored(), 10000);
        const auto log = sim->log_lines();
        std::vector<std::string> commands;
        for (const LogLine& l : log) {
            // Frames that begin with '%' are left out, as in scan_log_fault(), so the first entry
            // is the first command the new board received.
            if (l.frame[0] != '%') {
                commands.push_back(l.frame);
            }
        }
        // The output has to go off before any setting moves, because this board is still driving.
        QVERIFY2(!commands.empty() && commands.front() == "@04stop\\r", qPrintable(dump(log)));
        // Looks for the three frames without regard to their order, unlike the strict comparison
        // in scan_log_fault().
        for (const char* frame : {"#04f172\\r", "#04p060\\r", "#04r010\\r"}) {
            QVERIFY2(std::find(commands.begin(), commands.end(), frame) != commands.end(),
                     qPrintable(dump(log)));
        }
        QVERIFY2(status_text().contains(QString::fromLatin1(kRestored) + ", output off."),
                 qPrintable(status_text()));
        // The watcher has been in place since before connecting, so this count covers the whole
        // loss and return of the line: one message and no more.
        QCOMPARE(watcher.seen.size(), std::size_t{1});
    }

    // A range that ends below the resonance: the result says so, Apply is
    // not what Enter does, and the next range is one click away.
    void aResultAtTheRangesEndSaysSoAndOffersTheNextRange() {
        SimProcess sim(kBoard);
        connect_to(sim);
        // The other scan finds the resonance at 171 or 172, so within 160 to 166 the best index is
        // the last one.
        ui::ScanWindow* window = form->start_scan({.from = 160, .to = 166, .power = 20});
        QTRY_VERIFY_WITH_TIMEOUT(window->scan().done(), 20000);
        QCOMPARE(window->scan().end(), engine::ResonanceScan::End::Finished);
        const QString result = control<QLabel>(*window, "ScanResult")->text();
        QVERIFY2(result.contains(QStringLiteral("lies at the top end of the range (index 166")),
                 qPrintable(result));
        auto* apply = control<QPushButton>(*window, "ScanApply");
        QVERIFY(apply->isEnabled());
        // The result can still be applied, but that takes a deliberate click.
        QVERIFY(!apply->isDefault());
        auto* further = control<QPushButton>(*window, "ScanFurther");
        QVERIFY(further->isVisible());
        QCOMPARE(further->text(), QStringLiteral("Scan further up"));
        QTest::mouseClick(further, Qt::LeftButton);
        // The click leads to a new scan window, so the test waits until the form's pointer differs
        // from the old one. From here on the old pointer is no longer used.
        QTRY_VERIFY_WITH_TIMEOUT(form->scan_window() != nullptr && form->scan_window() != window,
                                 2000);
        // The next range begins where the last one ended and has the same width of 6: 166 to 172.
        // The power is carried over.
        QCOMPARE(form->scan_window()->scan().plan(),
                 (engine::ScanPlan{.from = 166, .to = 172, .step = 1, .power = 20}));
        form->scan_window()->cancel();
        QTRY_VERIFY_WITH_TIMEOUT(form->scan_window()->scan().done(), 5000);
    }
};

// As the test class has Q_OBJECT and lives in this source file, its moc output is included right
// below.
QTEST_MAIN(ScanTest)
#include "tst_scan.moc"
