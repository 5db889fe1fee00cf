// Files the operator names in the window: a preset that cannot be used is told
// in one message and changes nothing, and no name - a FIFO, a device, a
// directory, a socket - holds the window or the program up.
#include <QElapsedTimer>
#include <QProcess>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/sim_process.h"
#include "tests/support/special_files.h"
#include "tests/ui/box_watcher.h"
#include "tests/ui/panel_controls.h"
#include "tests/ui/window_fixture.h"
#include "ui/main_window.h"

using namespace openframe;

namespace {

using test_support::SimProcess;

const std::string kSix = R"("f": 128, "p": 60, "w": 50, "m": 40, "s": 7, "d": 3)";

std::string with_settings(const std::string& settings) {
    return R"({"version": "SR1.2", "settings": {)" + settings + "}}";
}

struct BadPreset {
    const char* name;
    std::filesystem::path file;
    std::string message;
};

// The refusals as the operator reads them: each names the file.
std::vector<BadPreset> bad_presets(const std::filesystem::path& dir) {
    struct Text {
        const char* name;
        std::string text;
        std::string problem;
    };
    const Text texts[] = {
        {"overflow.json", with_settings(kSix + R"(, "r": 1e999)"),
         ": Number overflow parsing '1e999'"},
        {"twice.json", R"({"settings": {"f": 1}, "settings": {"f": 2}})",
         ": Key \"settings\" given twice"},
        {"setting-twice.json", with_settings(kSix + R"(, "r": 10, "p": 61)"),
         ": Setting \"p\" given twice"},
        {"broken.json", R"({"settings": {"f": 1,})",
         ": Not valid JSON (byte 22): parse error at line 1, column 22: syntax error while "
         "parsing object key - unexpected '}'; expected string literal"},
        {"range.json", with_settings(kSix + R"(, "r": 31)"), ": r = 31 is outside 0..30"},
        {"empty.json", "",
         ": Not valid JSON (byte 1): parse error at line 1, column 1: syntax error while "
         "parsing value - unexpected end of input; expected '[', '{', or a literal"},
    };
    std::vector<BadPreset> presets;
    for (const Text& t : texts) {
        const auto file = dir / t.name;
        std::ofstream(file, std::ios::binary) << t.text;
        presets.push_back({t.name, file, file.string() + t.problem});
    }
    for (const auto& special : test_support::make_special_files(dir)) {
        presets.push_back({special.what, special.path, special.path.string() + special.refusal});
    }
    return presets;
}

std::vector<int> slider_positions(const QWidget& window) {
    std::vector<int> positions;
    for (const QSlider* s : window.findChildren<QSlider*>()) {
        positions.push_back(s->value());
    }
    return positions;
}

// Frames that set or do something on the board; reads start with '%'.
std::size_t frames_sent(const SimProcess& sim) {
    std::size_t sent = 0;
    for (const auto& line : sim.log_lines()) {
        sent += line.frame.starts_with('%') ? 0u : 1u;
    }
    return sent;
}

}  // namespace

class FilesTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<ui::MainWindow> form;
    QTemporaryDir dir;

    std::filesystem::path place(const char* name) const {
        return std::filesystem::path(dir.filePath(QString::fromLatin1(name)).toStdString());
    }
    std::filesystem::path new_folder(const char* name) const {
        const auto folder = place(name);
        std::filesystem::create_directory(folder);
        return folder;
    }

    // Connected, with every setting read and the sliders' values written
    // back as the first pass does: a preset would have something to change.
    void connect_to(SimProcess& sim) {
        form->panel().set_port_name(QString::fromStdString(sim.device()));
        form->panel().connect_port();
        QVERIFY(form->connection().is_open());
        QTRY_VERIFY_WITH_TIMEOUT(form->connection().board().all_known(), 10000);
        polling_goes_on(sim);
    }

    // Two loops of polling went by, so a write slot with them: whatever was
    // pending has gone out.
    static void polling_goes_on(const SimProcess& sim) {
        const std::size_t seen = sim.log_lines().size();
        QTRY_VERIFY_WITH_TIMEOUT(sim.log_lines().size() >= seen + 16, 10000);
    }

  private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }
    void init() {
        form = test_support::fresh_window();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    void cleanup() { form.reset(); }

    void badPresetsAreRefusedBeforeAnythingMoves() {
        const auto presets = bad_presets(new_folder("load"));
        SimProcess sim;
        connect_to(sim);
        const std::size_t sent = frames_sent(sim);
        const auto values = form->connection().board().values();
        const auto positions = slider_positions(*form);
        for (const BadPreset& bad : presets) {
            const test_support::FifoRescue rescue(bad.file);
            bool asked = false;
            try {
                form->load_settings(bad.file, [&](const auto&) {
                    asked = true;
                    return true;
                });
                QFAIL(bad.name);
            } catch (const session::PresetError& e) {
                QCOMPARE(QString::fromStdString(e.what()), QString::fromStdString(bad.message));
            }
            QVERIFY2(!asked, bad.name);
            QVERIFY2(!rescue.had_to(), bad.name);
            QVERIFY2(form->connection().board().values() == values, bad.name);
            QVERIFY2(slider_positions(*form) == positions, bad.name);
        }
        polling_goes_on(sim);
        QCOMPARE(frames_sent(sim), sent);
    }

    // File -> Load settings... with a FIFO, a directory, a socket or a device
    // chosen: one message box says what it is, and polling never stops.
    void theMenuTellsWhatTheFileIsAndPollingGoesOn() {
        const auto specials = test_support::make_special_files(new_folder("menu"));
        SimProcess sim;
        connect_to(sim);
        const std::size_t sent = frames_sent(sim);
        for (const auto& special : specials) {
            const test_support::FifoRescue rescue(special.path);
            BoxWatcher boxes(100);
            form->load_settings_from(QString::fromStdString(special.path.string()));
            QVERIFY2(!rescue.had_to(), special.what);
            QCOMPARE(boxes.seen.size(), std::size_t{1});
            QCOMPARE(boxes.seen.front().text,
                     QString::fromStdString(special.path.string() + special.refusal));
            QCOMPARE(boxes.seen.front().icon, QMessageBox::Warning);
            polling_goes_on(sim);
        }
        QCOMPARE(frames_sent(sim), sent);
    }

    void recordingTakesOnlyARegularFile() {
        for (const auto& special : test_support::make_special_files(new_folder("record"))) {
            for (const auto overwrite : {session::Overwrite::No, session::Overwrite::Yes}) {
                const test_support::FifoRescue rescue(special.path);
                try {
                    form->start_recording(special.path, overwrite);
                    QFAIL(special.what);
                } catch (const session::RecordError& e) {
                    QCOMPARE(QString::fromStdString(e.what()),
                             QString::fromStdString(special.path.string() + special.refusal));
                }
                QVERIFY2(!rescue.had_to(), special.what);
                QVERIFY(form->recording() == nullptr);
            }
        }
    }

    // The program given such a file to record into says so and ends, before
    // any window appears, overwrite or not.
    void theProgramRefusesToRecordIntoAFifo() {
        const auto fifo = place("panel.fifo");
        test_support::make_fifo(fifo);
        for (const bool overwrite : {true, false}) {
            QStringList args{QStringLiteral("--record"), QString::fromStdString(fifo.string())};
            if (overwrite) {
                args << QStringLiteral("--overwrite");
            }
            QProcess panel;
            panel.start(QStringLiteral(OPENFRAME_PANEL_PATH), args);
            QVERIFY(panel.waitForStarted());
            QVERIFY2(panel.waitForFinished(60000), "the program waits on the FIFO");
            QCOMPARE(panel.exitStatus(), QProcess::NormalExit);
            QCOMPARE(panel.exitCode(), 2);
            // Qt may have a word of its own to say about the platform.
            const QString said = QString::fromUtf8(panel.readAllStandardError());
            QVERIFY2(said.contains(QStringLiteral("openframe-panel: --record: %1 is a FIFO "
                                                  "(named pipe)\n")
                                       .arg(QString::fromStdString(fifo.string()))),
                     qPrintable(said));
        }
    }
};

QTEST_MAIN(FilesTest)
#include "tst_files.moc"
