// What the operator meets around the connection, in the real window against
// the simulated board: leaving with the output on, replacing or closing a
// live line on purpose, presets only against values read, boxes that show
// only the board, readouts that grey out with the port.
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <memory>

#include "tests/support/sim_process.h"
#include "tests/ui/box_watcher.h"
#include "tests/ui/panel_controls.h"
#include "tests/ui/window_fixture.h"
#include "ui/main_window.h"

using namespace openframe;

using test_support::SimProcess;

namespace {

// Answers the next message box with the button whose text is answer, once it
// is up, and remembers the box's text.
class Answer : public QObject {
  public:
    explicit Answer(QString answer) : answer_(std::move(answer)) {
        connect(&timer_, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) {
                return;
            }
            asked = box->text();
            for (QAbstractButton* button : box->buttons()) {
                if (button->text() == answer_) {
                    timer_.stop();
                    button->click();
                }
            }
        });
        timer_.start(20);
    }
    QString asked;

  private:
    QString answer_;
    QTimer timer_;
};

}  // namespace

class OperatorTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<ui::MainWindow> form;

    void connect_to(const SimProcess& sim) {
        test_support::press_connect(*form, sim.device());
        QVERIFY(form->connection().is_open());
        QTRY_VERIFY_WITH_TIMEOUT(form->connection().board().all_known(), 5000);
    }
    QString status_text() const { return control<QLabel>(*form, "StatusText")->text(); }

  private slots:
    void init() {
        form = test_support::fresh_window();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    void cleanup() { form.reset(); }

    void leavingWithTheOutputOnAsks_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("stopped");
        QTest::newRow("stop and exit") << "Stop and exit" << true << true;
        QTest::newRow("leave it on") << "Leave it on and exit" << true << false;
        QTest::newRow("cancel") << "Cancel" << false << false;
    }
    void leavingWithTheOutputOnAsks() {
        QFETCH(QString, answer);
        QFETCH(bool, closed);
        QFETCH(bool, stopped);
        SimProcess sim({"--status", "1"});
        connect_to(sim);
        QTRY_VERIFY_WITH_TIMEOUT(form->connection().board().output_on(), 5000);
        const Answer answering(answer);
        QTest::mouseClick(control<QPushButton>(*form, "Button1"), Qt::LeftButton);
        QCOMPARE(answering.asked, QStringLiteral("The output is on. Stop it before closing?"));
        QCOMPARE(!form->isVisible(), closed);
        if (stopped) {
            // Written before the window went.
            QTRY_VERIFY_WITH_TIMEOUT(sim.has_logged("@04stop\\r"), 2000);
        } else {
            // The board reads its port in order: a Stop written at the close
            // would be logged before the next loop's status query.
            const std::size_t mark = sim.log_lines().size();
            QTRY_VERIFY_WITH_TIMEOUT(sim.has_logged("%04b\\r", mark), 5000);
            QVERIFY(!sim.has_logged("@04stop\\r"));
        }
    }

    // Lost while the output was on: the board may still be driving, and
    // Exit says so before it leaves.
    void exitWhileWaitingForALostPortAsks_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("closed");
        QTest::newRow("exit") << "Exit" << true;
        QTest::newRow("cancel") << "Cancel" << false;
    }
    void exitWhileWaitingForALostPortAsks() {
        QFETCH(QString, answer);
        QFETCH(bool, closed);
        {
            BoxWatcher watcher(50);
            SimProcess sim({"--status", "1"});
            connect_to(sim);
            QTRY_VERIFY_WITH_TIMEOUT(form->connection().board().output_on(), 5000);
            sim.stop(SIGKILL);
            QTRY_VERIFY_WITH_TIMEOUT(form->connection().waiting_to_reconnect(), 5000);
            QTRY_COMPARE_WITH_TIMEOUT(watcher.seen.size(), std::size_t{1}, 5000);
        }
        const Answer answering(answer);
        form->close();
        QVERIFY2(
            answering.asked.startsWith(QStringLiteral("The output was ON when the line to ")) &&
                answering.asked.contains(QStringLiteral("cannot be stopped from here now")),
            qPrintable(answering.asked));
        QCOMPARE(!form->isVisible(), closed);
    }

    void leavingWithTheOutputOffAsksNothing() {
        SimProcess sim;
        connect_to(sim);
        QTRY_COMPARE_WITH_TIMEOUT(control<QLabel>(*form, "Ls")->text(),
                                  QStringLiteral("Status - OFF"), 5000);
        BoxWatcher watcher(50);
        form->close();
        QVERIFY(!form->isVisible());
        QVERIFY(watcher.seen.empty());
    }

    // A mistyped port must not drop a working line unasked; Disconnect
    // closes on purpose: no message, no reconnect, readouts greyed.
    void aLiveLineIsReplacedOnlyWhenAskedAndClosedOnPurpose() {
        SimProcess sim;
        connect_to(sim);
        {
            const Answer answering(QStringLiteral("Cancel"));
            test_support::press_connect(*form, "/dev/ttyUSB97");
            QVERIFY2(answering.asked.contains(QStringLiteral("Close it and connect to "
                                                             "/dev/ttyUSB97 instead?")),
                     qPrintable(answering.asked));
        }
        QVERIFY(form->connection().is_open());
        QCOMPARE(form->connection().port_name(), sim.device());

        BoxWatcher watcher(50);
        auto* phase = control<QLineEdit>(*form, "Ephase");
        QTRY_VERIFY_WITH_TIMEOUT(phase->isEnabled() && phase->text() != "Ephase", 3000);
        form->findChild<QAction*>(QStringLiteral("Disconnect"))->trigger();
        QVERIFY(!form->connection().is_open());
        QVERIFY(!phase->isEnabled());
        QVERIFY(status_text().startsWith(QStringLiteral("Disconnected from ")));
        // Past a reconnect try: 30 ticks of 50 ms.
        QVERIFY(test_support::let_ticks_pass(form->connection(), 30));
        QVERIFY(!form->connection().is_open());
        QVERIFY(!form->connection().waiting_to_reconnect());
        QVERIFY(watcher.seen.empty());
    }

    // A closed port greys the readouts at once; the next answer brings them back.
    void readoutsGreyOutWithThePort() {
        QTemporaryDir dir;
        const std::string path = dir.filePath(QStringLiteral("board")).toStdString();
        BoxWatcher watcher(50);
        auto sim = std::make_unique<SimProcess>(std::vector<std::string>{"--link", path});
        test_support::press_connect(*form, path);
        auto* phase = control<QLineEdit>(*form, "Ephase");
        QTRY_VERIFY_WITH_TIMEOUT(phase->isEnabled() && phase->text() != "Ephase", 5000);
        sim.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!form->connection().is_open(), 3000);
        // The status greys with the readouts, and Read has nobody to ask.
        for (const char* name : {"Ephase", "PBP", "Ls", "Sh", "Button2"}) {
            QVERIFY2(!control<QWidget>(*form, name)->isEnabled(), name);
        }
        sim = std::make_unique<SimProcess>(std::vector<std::string>{"--link", path});
        QTRY_VERIFY_WITH_TIMEOUT(phase->isEnabled(), 8000);
        for (const char* name : {"Ls", "Sh", "Button2"}) {
            QTRY_VERIFY2_WITH_TIMEOUT(control<QWidget>(*form, name)->isEnabled(), name, 5000);
        }
    }

    // Before the board is read a box holds its own name; a screen reader and
    // its tooltip say what the box is and that it is not read yet.
    void unreadBoxesSayWhatTheyAre() {
        auto* phase = control<QLineEdit>(*form, "Ephase");
        QCOMPARE(phase->text(), QStringLiteral("Ephase"));
        QCOMPARE(phase->accessibleName(), QStringLiteral("Phase"));
        QCOMPARE(phase->toolTip(), QStringLiteral("Not read from the board yet"));
        QCOMPARE(control<QLineEdit>(*form, "Esr")->accessibleName(), QStringLiteral("Version"));
        QCOMPARE(control<QLineEdit>(*form, "Epower")->accessibleName(), QStringLiteral("Power"));
        SimProcess sim;
        connect_to(sim);
        QTRY_VERIFY_WITH_TIMEOUT(phase->text() != QStringLiteral("Ephase"), 5000);
        QVERIFY(phase->toolTip().isEmpty());
        QVERIFY(control<QLineEdit>(*form, "Esr")->toolTip().isEmpty());
    }

    // The boxes show the board's values: typing changes nothing there.
    void settingBoxesTakeNoTyping() {
        SimProcess sim({"--set", "p=100"});
        connect_to(sim);
        auto* power = control<QLineEdit>(*form, "Epower");
        QCOMPARE(power->text(), QStringLiteral("100 %"));
        power->setFocus();
        QTest::keyClicks(power, QStringLiteral("60"));
        QCOMPARE(power->text(), QStringLiteral("100 %"));
        power->selectAll();
        QCOMPARE(power->selectedText(), QStringLiteral("100 %"));
    }

    // Load waits as Save does, and says when the preset came from another
    // version than the board's.
    void loadWaitsForTheBoardAndNamesAnotherVersion() {
        auto* load = form->findChild<QAction*>(QStringLiteral("LoadSettings"));
        QVERIFY(!load->isEnabled());
        QTemporaryDir dir;
        const auto file = dir.filePath(QStringLiteral("other.json")).toStdString();
        {
            SimProcess older({"--firmware", "1.1", "--set", "p=40"});
            connect_to(older);
            QVERIFY(load->isEnabled());
            form->save_settings(file);
            form->connection().close();
        }
        QVERIFY(!load->isEnabled());
        QVERIFY_THROWS_EXCEPTION(session::PresetError,
                                 form->load_settings(file, [](const auto&) { return true; }));
        SimProcess newer({"--firmware", "1.2", "--set", "p=70"});
        connect_to(newer);
        std::optional<std::string> saved_from;
        const auto applied = form->load_settings(file, [&](const session::PresetLoad& asked) {
            saved_from = asked.saved_from_other_version;
            return true;
        });
        QCOMPARE(applied.settings.size(), std::size_t{1});
        QCOMPARE(saved_from, std::optional<std::string>("SR1.1"));
    }

    void anEmptyPortNameIsNamed() {
        test_support::press_connect(*form, "");
        QVERIFY2(status_text().contains(QStringLiteral("no port name given")),
                 qPrintable(status_text()));
    }

    // A long status text is cut on screen, never lost: the tooltip has it all.
    void aLongStatusTextKeepsItsWholeText() {
        test_support::press_connect(*form, std::string(300, 'x'));
        auto* status = control<QLabel>(*form, "StatusText");
        QVERIFY(status->fontMetrics().horizontalAdvance(status->text()) > status->width());
        QCOMPARE(status->toolTip(), status->text());
        QVERIFY(form->width() < 1000);
    }
};

QTEST_MAIN(OperatorTest)
#include "tst_operator.moc"
