// The panel serving SCPI while its operator works: both reach the board in
// the order they acted, the window shows the board's value, the status bar
// counts the clients, and a remote write is named in the recording.
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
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
#include "ui/remote_control.h"

using namespace openframe;
using test_support::SimProcess;

class RemoteTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<BoxWatcher> boxes;
    std::unique_ptr<ui::MainWindow> form;

    QString remote_status() const {
        auto* label = form->findChild<QLabel*>(QStringLiteral("RemoteStatus"));
        return label == nullptr ? QString() : label->text();
    }

    // One line to the server and its answer line.
    static QByteArray ask(QTcpSocket& socket, const QByteArray& line) {
        socket.write(line + "\n");
        if (!QTest::qWaitFor([&] { return socket.canReadLine(); }, 10000)) {
            return "(no answer)";
        }
        return socket.readLine().trimmed();
    }

  private slots:
    void init() {
        boxes = std::make_unique<BoxWatcher>(50);
        form = test_support::fresh_window();
    }
    void cleanup() {
        form.reset();
        boxes.reset();
    }

    void operatorAndStationActInTurnAndTheSliderShowsTheBoard() {
        SimProcess sim({"--set", "p=60"});
        QTemporaryDir dir;
        const std::string recording = dir.filePath("remote.csv").toStdString();
        form->remote_control().start(remote::ServeOptions{.port = 0});
        QCOMPARE(remote_status(), QStringLiteral("Remote: 0 clients"));
        test_support::press_connect(*form, sim.device());
        QTRY_VERIFY_WITH_TIMEOUT(form->connection().board().all_known(), 10000);
        form->start_recording(recording, session::Overwrite::Yes);

        QTcpSocket station;
        station.connectToHost(QHostAddress::LocalHost, form->remote_control().server()->port());
        QVERIFY(station.waitForConnected(5000));
        QTRY_COMPARE(remote_status(), QStringLiteral("Remote: 1 client"));

        auto* power = control<QSlider>(*form, "TBpower");
        power->setValue(40);
        QTRY_VERIFY_WITH_TIMEOUT(sim.has_logged("#04p040\\r"), 10000);
        QCOMPARE(ask(station, "POW 70;*OPC?;POW?"), QByteArray("1;70"));
        const auto lines = sim.log_lines();
        std::vector<std::string> sets;
        for (const auto& line : lines) {
            if (line.frame.starts_with("#04p")) {
                sets.push_back(line.frame);
            }
        }
        QCOMPARE(sets, (std::vector<std::string>{"#04p040\\r", "#04p070\\r"}));
        QTRY_COMPARE(power->value(), 70);

        station.disconnectFromHost();
        QTRY_COMPARE(remote_status(), QStringLiteral("Remote: 0 clients"));
        form->stop_recording();
        std::stringstream text;
        text << std::ifstream(recording).rdbuf();
        QVERIFY2(text.str().find("remote set p=70 from 127.0.0.1:") != std::string::npos,
                 text.str().c_str());
    }

    void theDialogServesWhereItIsToldRemembersAndStops() {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const QString address = QStringLiteral("127.0.0.1:%1").arg(probe.serverPort());
        probe.close();
        bool ok_enabled = false;
        const auto answer_dialog = [&ok_enabled](const QString& text, bool serve) {
            QTimer::singleShot(0, [&ok_enabled, text, serve] {
                auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                if (dialog == nullptr) {
                    return;
                }
                dialog->findChild<QCheckBox*>(QStringLiteral("RemoteServe"))->setChecked(serve);
                dialog->findChild<QLineEdit*>(QStringLiteral("RemoteAddress"))->setText(text);
                auto* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
                ok_enabled = ok->isEnabled();
                ok_enabled ? ok->click() : dialog->reject();
            });
        };
        answer_dialog(QStringLiteral("127.0.0.1:99999"), true);
        form->remote_control().choose();
        QVERIFY(!ok_enabled);
        QVERIFY(form->remote_control().server() == nullptr);

        answer_dialog(address, true);
        form->remote_control().choose();
        QVERIFY(ok_enabled);
        QVERIFY(form->remote_control().server() != nullptr);
        QCOMPARE(remote_status(), QStringLiteral("Remote: 0 clients"));
        QCOMPARE(QSettings().value(QStringLiteral("remote/address")).toString(), address);

        answer_dialog(address, false);
        form->remote_control().choose();
        QVERIFY(form->remote_control().server() == nullptr);
        QVERIFY(remote_status().isEmpty());
    }
};

QTEST_MAIN(RemoteTest)
#include "tst_remote.moc"
