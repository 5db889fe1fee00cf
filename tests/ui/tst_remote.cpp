// The panel serving SCPI while its operator works: both reach the board in
// the order they acted, the window shows the board's value, the status bar
// counts the clients, and a remote write is named in the recording. Only the
// clients allowed get in, an address others can reach stays marked in the
// status bar, and is not served again at the next start unasked.
#include <QCheckBox>
#include <QCommandLineParser>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStatusBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "remote/server.h"
#include "tests/support/sim_process.h"
#include "tests/ui/box_watcher.h"
#include "tests/ui/window_fixture.h"
#include "ui/command_line.h"
#include "ui/remote_control.h"

using namespace openframe;
using test_support::SimProcess;

// Every test works on a fresh window in this process and drives it from both sides: as the
// operator through its widgets, and as a station through a local socket.
class RemoteTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<BoxWatcher> boxes;
    std::unique_ptr<ui::MainWindow> form;

    // Looks the label up by object name at each call. A missing label and an empty one both read
    // as an empty string, which the dialog test takes to mean that nothing is served.
    QString remote_status() const {
        auto* label = form->findChild<QLabel*>(QStringLiteral("RemoteStatus"));
        return label == nullptr ? QString() : label->text();
    }

    // What the panel's command line makes of --serve and its --allow ranges.
    static remote::ServeOptions serve_line(const QStringList& args) {
        QCommandLineParser parser;
        ui::describe_options(parser);
        // The program's name goes first because QCommandLineParser takes the first word for it and
        // does not read it as an option.
        const ui::PanelLine line =
            ui::parse_panel_line(parser, QStringList{QStringLiteral("openframe-panel")} + args);
        // A line that yields no serve options gives default ones instead of an error, so the
        // caller has to check that its ranges arrived, as onlyTheClientsAllowedGetIn() does by
        // their number.
        return line.serve.value_or(remote::ServeOptions{});
    }

    // Listening without a port makes the system pick a free one; the probe closes on return and so
    // leaves it to the server under test. The result is 0 if the address cannot be listened on.
    static std::uint16_t free_port(const QHostAddress& address) {
        QTcpServer probe;
        return probe.listen(address) ? probe.serverPort() : 0;
    }

    // One line to the server and its answer line.
    static QByteArray ask(QTcpSocket& socket, const QByteArray& line) {
        socket.write(line + "\n");
        // qWaitFor() keeps the event loop of this process turning, in which the window lives;
        // timers and key presses also go on while a station waits for its answer.
        if (!QTest::qWaitFor([&] { return socket.canReadLine(); }, 10000)) {
            // A timeout comes back as text no server answer equals, so the caller's comparison
            // fails and shows why.
            return "(no answer)";
        }
        return socket.readLine().trimmed();
    }

  private slots:
    void init() {
        // The watcher is made before the window and, in cleanup(), dropped after it, so it is
        // there for the window's whole life.
        boxes = std::make_unique<BoxWatcher>(50);
        form = test_support::fresh_window();
    }
    void cleanup() {
        form.reset();
        boxes.reset();
    }

    void operatorAndStationActInTurnAndTheSliderShowsTheBoard() {
        // The board starts at 60, so the operator's 40 and the station's 70 are both real changes.
        SimProcess sim({"--set", "p=60"});
        QTemporaryDir dir;
        const std::string recording = dir.filePath("remote.csv").toStdString();
        // Port 0 lets the system choose, so tests do not clash over a fixed port; the real number
        // is read back from the server.
        form->remote_control().start(remote::ServeOptions{.port = 0});
        QCOMPARE(remote_status(), QStringLiteral("Remote: 0 clients"));
        test_support::press_connect(*form, sim.device());
        // The controls are used only once every value of the board is known.
        QTRY_VERIFY_WITH_TIMEOUT(form->connection().board().all_known(), 10000);
        form->start_recording(recording, session::Overwrite::Yes);

        QTcpSocket station;
        station.connectToHost(QHostAddress::LocalHost, form->remote_control().server()->port());
        QVERIFY(station.waitForConnected(5000));
        // waitForConnected() speaks only for the station's end; the count shows that the server
        // has taken the client in.
        QTRY_COMPARE(remote_status(), QStringLiteral("Remote: 1 client"));

        auto* power = control<QSlider>(*form, "TBpower");
        power->setValue(40);
        // Waiting for the operator's frame in the board's log settles the order before the station
        // acts. The log writes the carriage return as a backslash and an r, hence the doubled
        // backslash.
        QTRY_VERIFY_WITH_TIMEOUT(sim.has_logged("#04p040\\r"), 10000);
        // POW 70 has no answer of its own, *OPC? answers 1 and POW? answers 70, joined by a
        // semicolon into "1;70".
        QCOMPARE(ask(station, "POW 70;*OPC?;POW?"), QByteArray("1;70"));
        const auto lines = sim.log_lines();
        std::vector<std::string> sets;
        for (const auto& line : lines) {
            // Only frames that set power count here; others in the log are passed over.
            if (line.frame.starts_with("#04p")) {
                sets.push_back(line.frame);
            }
        }
        // An exact comparison: it fails on a swapped order and also on a frame sent twice or an
        // extra one in between.
        QCOMPARE(sets, (std::vector<std::string>{"#04p040\\r", "#04p070\\r"}));
        // Nobody moved the slider to 70, so it can only get there by following what the station
        // set.
        QTRY_COMPARE(power->value(), 70);

        station.disconnectFromHost();
        QTRY_COMPARE(remote_status(), QStringLiteral("Remote: 0 clients"));
        // The recording is stopped before the file is read, so that its last lines are in it.
        form->stop_recording();
        std::stringstream text;
        text << std::ifstream(recording).rdbuf();
        // The text searched for ends at the colon because the station's own port differs from run
        // to run.
        QVERIFY2(text.str().find("remote set p=70 from 127.0.0.1:") != std::string::npos,
                 text.str().c_str());
    }

    // The operator keeps pressing Right on Power while a station sets it and
    // reads it back: every move of either reaches the board, and POW? after
    // *OPC? answers a value the board was sent, never one still waiting.
    void anOperatorsMovesAndAStationsSetsAllReachTheBoard() {
        SimProcess sim({"--set", "p=60"});
        form->remote_control().start(remote::ServeOptions{.port = 0});
        test_support::press_connect(*form, sim.device());
        QTRY_VERIFY_WITH_TIMEOUT(form->connection().board().all_known(), 10000);
        QTcpSocket station;
        station.connectToHost(QHostAddress::LocalHost, form->remote_control().server()->port());
        QVERIFY(station.waitForConnected(5000));

        auto* power = control<QSlider>(*form, "TBpower");
        QTimer presses;
        // The presses fire from the event loop, so they fall in the middle of the station's
        // exchanges, while ask() waits.
        connect(&presses, &QTimer::timeout, power,
                [power] { QTest::keyClick(power, Qt::Key_Right); });
        presses.start(300);
        for (int round = 0; round < 5; ++round) {
            // The five rounds set 20, 30, 40, 50 and 60.
            const int set = 20 + 10 * round;
            QCOMPARE(ask(station, "POW " + QByteArray::number(set) + ";*OPC?"), QByteArray("1"));
            const QByteArray read = ask(station, "POW?");
            // Builds the frame that would have carried the answer: 41 is padded to three digits
            // and gives "#04p041\r" as the log spells it. The answer is not compared with the
            // value just set, since a press may have changed it in between.
            const std::string frame =
                "#04p" + QByteArray::number(read.toInt()).rightJustified(3, '0').toStdString() +
                "\\r";
            QVERIFY2(sim.has_logged(frame), ("POW? answered " + read + ", never sent").constData());
            // The station's own set must have been sent as well, even if a press came right after
            // it.
            QVERIFY(sim.has_logged(
                "#04p" + QByteArray::number(set).rightJustified(3, '0').toStdString() + "\\r"));
        }
        // The presses end first; otherwise the slider would keep moving away from the value it is
        // compared with.
        presses.stop();
        // The last move, whoever made it, is what the board holds.
        const auto last_power = [&sim] {
            // Goes through the whole log and keeps the latest power frame, or an empty string if
            // there is none.
            std::string last;
            for (const auto& line : sim.log_lines()) {
                if (line.frame.starts_with("#04p")) {
                    last = line.frame;
                }
            }
            return last;
        };
        // Both sides are worked out again at each try, so a last move still on its way to the
        // board has time to arrive.
        QTRY_COMPARE_WITH_TIMEOUT(
            last_power(),
            "#04p" + QByteArray::number(power->value()).rightJustified(3, '0').toStdString() +
                "\\r",
            10000);
    }

    void theDialogServesWhereItIsToldRemembersAndStops() {
        const QString address =
            QStringLiteral("127.0.0.1:%1").arg(free_port(QHostAddress::LocalHost));
        bool ok_enabled = false;
        QString problem;
        // Must be called before choose(), which does not return until the dialog closes: the timer
        // of 0 ms fires inside the dialog's own event loop. The inputs are captured by value
        // because they are used after this call has returned, the two results by reference so the
        // test can read them.
        const auto answer_dialog = [&ok_enabled, &problem](const QString& text,
                                                           const QString& allow, bool serve) {
            QTimer::singleShot(0, [&ok_enabled, &problem, text, allow, serve] {
                auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                if (dialog == nullptr) {
                    return;
                }
                dialog->findChild<QCheckBox*>(QStringLiteral("RemoteServe"))->setChecked(serve);
                dialog->findChild<QLineEdit*>(QStringLiteral("RemoteAddress"))->setText(text);
                dialog->findChild<QLineEdit*>(QStringLiteral("RemoteAllow"))->setText(allow);
                // The problem text and the state of OK are read only after all three fields are
                // filled, since they depend on them.
                problem = dialog->findChild<QLabel*>(QStringLiteral("RemoteProblem"))->text();
                auto* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
                ok_enabled = ok->isEnabled();
                // One way or the other the dialog is closed here, or choose() would never return.
                ok_enabled ? ok->click() : dialog->reject();
            });
        };
        // A port ends at 65535, so 99999 keeps OK disabled and no server is started.
        answer_dialog(QStringLiteral("127.0.0.1:99999"), QString(), true);
        form->remote_control().choose();
        QVERIFY(!ok_enabled);
        QVERIFY(form->remote_control().server() == nullptr);

        // The first range is good and the second is not; the message has to begin with the one at
        // fault.
        answer_dialog(address, QStringLiteral("127.0.0.1, 10.0.0.0/33"), true);
        form->remote_control().choose();
        QVERIFY(!ok_enabled);
        QVERIFY2(problem.startsWith(QStringLiteral("10.0.0.0/33 is no address range")),
                 qPrintable(problem));
        QVERIFY(form->remote_control().server() == nullptr);

        // A comma and a plain space both separate ranges, so this text gives three. The settings
        // keep it as it was typed, mixed separators included.
        const QString allow = QStringLiteral("127.0.0.1, 10.0.0.0/8 192.168.1.0/24");
        answer_dialog(address, allow, true);
        form->remote_control().choose();
        QVERIFY(ok_enabled);
        QVERIFY(form->remote_control().server() != nullptr);
        QCOMPARE(form->remote_control().server()->options().allow.size(), std::size_t{3});
        QCOMPARE(remote_status(), QStringLiteral("Remote: 0 clients"));
        QCOMPARE(QSettings().value(QStringLiteral("remote/address")).toString(), address);
        QCOMPARE(QSettings().value(QStringLiteral("remote/allow")).toString(), allow);

        // The same address with the box unticked: OK is accepted, the server goes away and the
        // status text with it.
        answer_dialog(address, allow, false);
        form->remote_control().choose();
        QVERIFY(form->remote_control().server() == nullptr);
        QVERIFY(remote_status().isEmpty());
    }

    // The station always comes from 127.0.0.1. In the first row neither range holds it; in the
    // second only the later one does, so one matching range is enough.
    void onlyTheClientsAllowedGetIn_data() {
        QTest::addColumn<QStringList>("allow");
        QTest::addColumn<bool>("let_in");
        QTest::newRow("outside") << QStringList{"--allow", "10.0.0.0/8", "--allow",
                                                "192.168.0.0/16"}
                                 << false;
        QTest::newRow("inside") << QStringList{"--allow", "10.0.0.0/8", "--allow", "127.0.0.1"}
                                << true;
    }
    void onlyTheClientsAllowedGetIn() {
        QFETCH(QStringList, allow);
        QFETCH(bool, let_in);
        remote::ServeOptions options = serve_line(
            QStringList{QStringLiteral("--serve"), QStringLiteral("127.0.0.1:5025")} + allow);
        // Shows that a repeated --allow adds a range and does not replace the one before.
        QCOMPARE(options.allow.size(), std::size_t{2});
        options.port = 0;  // any free one
        form->remote_control().start(options);
        // The spy is set before the station connects, so the message about a refusal cannot be
        // missed.
        QSignalSpy messages(form->remote_control().server(), &remote::Server::message);

        QTcpSocket station;
        station.connectToHost(QHostAddress::LocalHost, form->remote_control().server()->port());
        // This holds for a refused client too: the system completes the connection before the
        // server looks at the address. A refusal therefore shows only afterwards, as a disconnect.
        QVERIFY(station.waitForConnected(5000));
        if (let_in) {
            QTRY_COMPARE_WITH_TIMEOUT(remote_status(), QStringLiteral("Remote: 1 client"), 10000);
            QCOMPARE(station.state(), QAbstractSocket::ConnectedState);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(station.state(), QAbstractSocket::UnconnectedState, 10000);
        QVERIFY(!messages.isEmpty());
        QVERIFY2(
            messages.front().front().toString().startsWith(QStringLiteral("refused 127.0.0.1:")),
            qPrintable(messages.front().front().toString()));
        QCOMPARE(remote_status(), QStringLiteral("Remote: 0 clients"));
    }

    // Only 127.0.0.1 is ever connected to; 0.0.0.0 is listened on.
    void theStatusBarWarnsWhileOthersCanReachTheAddress_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QStringList>("allow");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("warning");
        QTest::newRow("loopback") << "127.0.0.1" << QStringList{} << "Remote: 1 client"
                                  << "";
        QTest::newRow("every interface")
            << "0.0.0.0" << QStringList{} << "Remote, open to the network: 1 client"
            << "anyone who can reach this port can drive the board";
        QTest::newRow("every interface, allowed")
            << "0.0.0.0" << QStringList{"192.168.1.0/24", "127.0.0.1"}
            << "Remote, open to the network: 1 client"
            << "clients from 192.168.1.0/24, 127.0.0.1 can drive the board";
    }
    void theStatusBarWarnsWhileOthersCanReachTheAddress() {
        QFETCH(QString, host);
        QFETCH(QStringList, allow);
        QFETCH(QString, shown);
        QFETCH(QString, warning);
        remote::ServeOptions options{.address = QHostAddress(host), .port = 0};
        for (const QString& range : allow) {
            options.allow.push_back(remote::parse_allowed(range.toStdString()));
        }
        form->remote_control().start(options);
        // The server was started on port 0, and the warning names the port really in use.
        const std::uint16_t port = form->remote_control().server()->port();
        QTcpSocket station;
        station.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(station.waitForConnected(5000));
        QTRY_COMPARE_WITH_TIMEOUT(remote_status(), shown, 10000);

        // Lasting: a passing message does not take it away.
        form->statusBar()->showMessage(QStringLiteral("passing"));
        auto* label = form->findChild<QLabel*>(QStringLiteral("RemoteStatus"));
        QVERIFY(label->isVisible());
        const QString where = QStringLiteral("Listening on %1:%2: ").arg(host).arg(port);
        // The tooltip may hold other text before the warning, so it is only searched; the
        // accessible description has to begin with it. On loopback neither may carry a warning.
        if (warning.isEmpty()) {
            QVERIFY2(!label->toolTip().contains(QStringLiteral("Listening")),
                     qPrintable(label->toolTip()));
            QVERIFY(label->accessibleDescription().isEmpty());
        } else {
            QVERIFY2(label->toolTip().contains(where + warning), qPrintable(label->toolTip()));
            QVERIFY(label->accessibleDescription().startsWith(where + warning));
        }
    }

    // The question is answered here; the watcher would answer it too.
    void resumeAsksBeforeServingWhereOthersCanReach_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("serves");
        // The loopback row answers No on purpose: if the question did appear, the server would not
        // start and the row would fail.
        QTest::newRow("loopback") << "127.0.0.1" << int(QMessageBox::No) << false << true;
        QTest::newRow("every interface, No") << "0.0.0.0" << int(QMessageBox::No) << true << false;
        QTest::newRow("every interface, Yes") << "0.0.0.0" << int(QMessageBox::Yes) << true << true;
    }
    void resumeAsksBeforeServingWhereOthersCanReach() {
        QFETCH(QString, host);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, serves);
        boxes.reset();
        // The port is looked for on the same address that will be served, not always on loopback.
        const QString address =
            QStringLiteral("%1:%2").arg(host).arg(free_port(QHostAddress(host)));
        {
            // The settings are written and their object closed before resume() reads them.
            QSettings settings;
            settings.setValue(QStringLiteral("remote/on"), true);
            settings.setValue(QStringLiteral("remote/address"), address);
            settings.setValue(QStringLiteral("remote/allow"), QStringLiteral("10.0.0.0/8"));
        }
        QString question;
        bool no_by_default = false;
        QTimer answerer;
        // resume() does not return while the box is open, so the answer comes from a repeating
        // timer that runs in the box's event loop. On loopback no box appears and the timer finds
        // nothing to do.
        connect(&answerer, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // A filled question means the box has been answered, so later ticks leave it alone.
            if (box == nullptr || !question.isEmpty()) {
                return;
            }
            // The line break keeps this from being empty even if the box had no text, so a filled
            // question reliably means that it was asked.
            question = box->text() + QLatin1Char('\n') + box->informativeText();
            // Checks that pressing Enter without reading does not open the board to the network.
            no_by_default = box->defaultButton() == box->button(QMessageBox::No);
            box->button(static_cast<QMessageBox::StandardButton>(answer))->click();
        });
        answerer.start(10);
        form->remote_control().resume();
        answerer.stop();

        QCOMPARE(!question.isEmpty(), asked);
        if (asked) {
            QVERIFY2(question.contains(address) &&
                         question.contains(QStringLiteral("clients from 10.0.0.0/8")),
                     qPrintable(question));
            QVERIFY(no_by_default);
        }
        const remote::Server* server = form->remote_control().server();
        QCOMPARE(server != nullptr, serves);
        if (server != nullptr) {
            // The stored range has to come back with the address; without it the server would be
            // started with a wider reach than was saved.
            QCOMPARE(server->options().allow.size(), std::size_t{1});
        }
        // Holds after a No as well: declining stops the server for this start only, and the stored
        // choice and address stay as they were.
        QVERIFY(QSettings().value(QStringLiteral("remote/on")).toBool());
        QCOMPARE(QSettings().value(QStringLiteral("remote/address")).toString(), address);
    }
};

QTEST_MAIN(RemoteTest)
#include "tst_remote.moc"
