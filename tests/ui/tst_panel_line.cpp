// The panel's command line, run as the program: every option that names a
// file, walked from the option table, given each kind of file that cannot
// serve, and the line's own mistakes; each ends the program with exit 2
// before a window opens or the port is touched.
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/sim_process.h"
#include "tests/support/special_files.h"
#include "ui/command_line.h"

using namespace openframe;

namespace {

// The code stays -1 when the panel did not start, did not finish in time or crashed. Tests here
// compare with 2, so none of these can pass for a refusal.
struct Run {
    int code = -1;
    QString err;
};

// Runs the panel once with these arguments, waits for its end and hands back the exit code with
// all it wrote to standard error.
Run run_panel(const QStringList& args) {
    QProcess panel;
    panel.start(QStringLiteral(OPENFRAME_PANEL_PATH), args);
    // A panel that accepts its line opens a window and does not end by itself, so the 20 seconds
    // turn that into a failed run instead of a hang. The wait after kill() lets the process end
    // before its QProcess is destroyed.
    if (!panel.waitForStarted() || !panel.waitForFinished(20000)) {
        panel.kill();
        panel.waitForFinished();
        return {};
    }
    // exitCode() means something only after a normal exit, so a crash is mapped to -1.
    return {panel.exitStatus() == QProcess::NormalExit ? panel.exitCode() : -1,
            QString::fromUtf8(panel.readAllStandardError())};
}

// Turns an option's example into arguments: it splits at spaces, then swaps each word that is
// exactly FILE for the path. "--opt FILE" gives {"--opt", path}. Because the path goes in after
// the split, a space in it cannot break it into two arguments.
QStringList with_file(const char* example, const QString& file) {
    QStringList args = QString::fromLatin1(example).split(QLatin1Char(' '));
    for (QString& word : args) {
        if (word == QStringLiteral("FILE")) {
            word = file;
        }
    }
    return args;
}

}  // namespace

class PanelLineTest : public QObject {
    Q_OBJECT

  private slots:
    void everyFileThatCannotServeEndsTheProgramBeforeThePort() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const std::filesystem::path root = dir.path().toStdString();
        // Opening a FIFO that has no other end normally blocks, so a panel that opened it before
        // checking its kind would run into the time limit of run_panel().
        test_support::make_fifo(root / "fifo");
        std::filesystem::create_directory(root / "directory");
        std::ofstream(root / "existing") << "x\n";
        // One unusable path: "what" names it in a failure message, "says" is the text the panel
        // must print, and the two flags tell whether it is wrong for options that read, that
        // write, or both.
        struct Bad {
            const char* what;
            std::filesystem::path path;
            const char* says;
            bool for_read;
            bool for_write;
        };
        // A missing file is wrong only for reading, since writing may create it; an existing one
        // is wrong only for writing. So a reading option is run with four of these rows and a
        // writing option with five.
        const Bad bad[] = {
            {"a FIFO", root / "fifo", " is a FIFO (named pipe)", true, true},
            {"a directory", root / "directory", " is a directory", true, true},
            {"a device", "/dev/null", "/dev/null is a device", true, true},
            {"a missing file", root / "missing", "No such file or directory", true, false},
            {"a missing directory", root / "nowhere" / "f", "there is no directory", false, true},
            {"an existing file", root / "existing", "exists already; add --overwrite", false, true},
        };
        // One simulated board serves all the runs, so its log gathers whatever any of them sent.
        const test_support::SimProcess sim;
        int walked = 0;
        for (const ui::PanelOption& option : ui::panel_options()) {
            if (!option.file) {
                continue;
            }
            // Without an example there is no line to build, so an option that takes a file but has
            // none fails here by name.
            QVERIFY2(option.example != nullptr, qPrintable(option.option.names().front()));
            ++walked;
            const bool read = *option.file == session::FileUse::Read;
            for (const Bad& file : bad) {
                if (!(read ? file.for_read : file.for_write)) {
                    continue;
                }
                QStringList args =
                    with_file(option.example, QString::fromStdString(file.path.string()));
                // With a real port and --connect, a panel that let the bad file through would go
                // on to talk to the board, and the log check at the end would show it.
                args << QStringLiteral("--port") << QString::fromStdString(sim.device())
                     << QStringLiteral("--connect");
                const Run run = run_panel(args);
                // The error text is filled in last, so a percent sign in it cannot be taken for a
                // place still to be filled.
                const QString context =
                    QStringLiteral("%1 with %2: exit %3, %4")
                        .arg(option.option.names().front(), QString::fromLatin1(file.what))
                        .arg(run.code)
                        .arg(run.err);
                QVERIFY2(run.code == 2, qPrintable(context));
                // The message has to name the option as well as the reason; exit 2 alone could
                // come from some other mistake in the line.
                QVERIFY2(run.err.contains(QStringLiteral("openframe-panel: --%1: ")
                                              .arg(option.option.names().front())) &&
                             run.err.contains(QString::fromLatin1(file.says)),
                         qPrintable(context));
            }
        }
        // Guards against a walk that checks too little: options without a file use are skipped
        // silently, so an empty table would otherwise pass. Adding or removing an option that
        // takes a file means changing this number.
        QCOMPARE(walked, 4);
        QVERIFY(sim.log_lines().empty());
    }

    // As root every file is readable: the panel runs as nobody, from a copy
    // that account may execute, on a file only root may read.
    void anUnreadableFileIsRefusedByName() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const std::filesystem::path root = dir.path().toStdString();
        const auto secret = root / "secret";
        std::ofstream(secret) << "x\n";
        // Mode 0400 shuts out other accounts but not the owner, which is enough when the panel
        // runs as nobody. The branch for an ordinary user has to take the owner's bit away too.
        std::filesystem::permissions(secret, std::filesystem::perms::owner_read);
        QString program = QStringLiteral(OPENFRAME_PANEL_PATH);
        QStringList prefix;
        if (::geteuid() == 0) {
            const auto copy = root / "openframe-panel";
            std::filesystem::copy_file(OPENFRAME_PANEL_PATH, copy);
            // QTemporaryDir makes a directory for its owner alone, so others need read and search
            // rights to reach the copy. The add option keeps the owner's own rights, which a plain
            // call would replace.
            std::filesystem::permissions(
                root, std::filesystem::perms::others_read | std::filesystem::perms::others_exec,
                std::filesystem::perm_options::add);
            // These words come before the panel's own arguments. The "--" ends setpriv's options,
            // and the copy's path after it is the program that setpriv runs in its own place, so
            // the exit code seen is the panel's.
            prefix = {QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                      QStringLiteral("--clear-groups"), QStringLiteral("--"),
                      QString::fromStdString(copy.string())};
            program = QStringLiteral("/usr/bin/setpriv");
        } else {
            std::filesystem::permissions(secret, std::filesystem::perms::none);
        }
        for (const ui::PanelOption& option : ui::panel_options()) {
            // An empty optional compares unequal to Read, so this skips options without a file
            // along with those that write.
            if (option.file != session::FileUse::Read) {
                continue;
            }
            QProcess panel;
            // For an ordinary user the prefix is empty and the panel is started directly.
            panel.start(program, prefix + with_file(option.example,
                                                    QString::fromStdString(secret.string())));
            QVERIFY(panel.waitForFinished(20000));
            const QString err = QString::fromUtf8(panel.readAllStandardError());
            QVERIFY2(panel.exitCode() == 2 &&
                         err.contains(QStringLiteral("--%1: cannot read %2: Permission denied")
                                          .arg(option.option.names().front(),
                                               QString::fromStdString(secret.string()))),
                     qPrintable(err));
        }
    }

    // Each row holds a command line and a piece of the error it must cause. The rows named "alone"
    // give an option without the one it depends on.
    void wrongLinesEndWithExit2_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("says");
        QTest::newRow("unknown option") << QStringList{"--bogus"} << "Unknown option 'bogus'";
        QTest::newRow("missing value") << QStringList{"--record"} << "Missing value after";
        QTest::newRow("stray word") << QStringList{"extra"}
                                    << "unexpected word on the command "
                                       "line: extra";
        QTest::newRow("given twice")
            << QStringList{"--port", "/dev/ttyS1", "--port", "/dev/ttyS2"} << "--port given twice";
        QTest::newRow("overwrite alone")
            << QStringList{"--overwrite"} << "--overwrite goes with --record";
        QTest::newRow("ca alone") << QStringList{"--ca", "/etc/hostname"}
                                  << "--ca goes with --publish";
        QTest::newRow("auth alone")
            << QStringList{"--mqtt-auth", "/etc/hostname"} << "--mqtt-auth goes with --publish";
        QTest::newRow("allow alone")
            << QStringList{"--allow", "10.0.0.0/8"} << "--allow goes with --serve";
        // An IPv4 prefix has at most 32 bits, so /33 is refused. The valid range before it shows
        // that later values of a repeated option are checked too, and that the message names the
        // wrong one.
        QTest::newRow("no range") << QStringList{"--serve",    "127.0.0.1:5025", "--allow",
                                                 "10.0.0.0/8", "--allow",        "10.0.0.0/33"}
                                  << "--allow 10.0.0.0/33: ";
        QTest::newRow("no language")
            << QStringList{"--lang", "zz"} << "--lang zz: not a language code";
        // Asking for help must not hide the mistake: the run has to end with 2, not with the
        // success that help alone would give.
        QTest::newRow("help and a wrong option")
            << QStringList{"--help", "--bogus"} << "Unknown option 'bogus'";
    }
    void wrongLinesEndWithExit2() {
        QFETCH(QStringList, args);
        QFETCH(QString, says);
        const Run run = run_panel(args);
        QVERIFY2(run.code == 2 && run.err.contains(says),
                 qPrintable(QStringLiteral("exit %1: %2").arg(run.code).arg(run.err)));
    }
};

// The class with Q_OBJECT is defined in this .cpp, so its moc output is included below, after the
// class.
QTEST_MAIN(PanelLineTest)
#include "tst_panel_line.moc"
