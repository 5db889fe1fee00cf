// Recordings opened in the panel: a run with known values and events comes
// back in a trend window of its own, bad files get one message and open
// nothing, and a second run is drawn dashed, lined up at Start.
#include <QApplication>
#include <QDateTimeEdit>
#include <QLabel>
#include <QProgressDialog>
#include <QTest>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "session/csv.h"
#include "session/recorder.h"
#include "session/row.h"
#include "session/timestamp.h"
#include "tests/session/temp_dir.h"
#include "tests/support/special_files.h"
#include "tests/ui/box_watcher.h"
#include "tests/ui/window_fixture.h"
#include "trend/feed.h"
#include "ui/main_window.h"
#include "ui/replay_window.h"

using namespace openframe;
using namespace std::chrono_literals;

namespace {

using engine::Meter;
using session::testing::TempDir;
using session::testing::write_text;
using trend::Marker;
using trend::Time;

// The instant has millisecond ticks: its count is compared directly with toMSecsSinceEpoch()
// below. The rows typed out by hand in the bad-file test start at this same moment.
const Time kT0{std::chrono::sys_days{std::chrono::year{2026} / 12 / 16} + 9h};

// Each value is paired with its mark or arrived flag. Phase and current are the two parameters, so
// a test can tell one run from another by its phase alone.
engine::Reading loop(std::int32_t phase, std::int32_t current) {
    engine::Reading r;
    r.pass = engine::Reading::Pass::Loop;
    r.mark(engine::Field::Potentiometer);
    r.mark(engine::Field::Measurements);
    r.mark(engine::Field::Status);
    r.potentiometer = 50;
    r.measurements = {.phase = phase,
                      .current = current,
                      .tracking = 30,
                      .form = engine::MeasureForm::Long,
                      .ac_current = 100,
                      .phase_arrived = true,
                      .current_arrived = true,
                      .tracking_arrived = true};
    // The status is the character '1', not the number 1.
    r.status = '1';
    return r;
}

// Two minutes of a run as the recorder writes it, a loop every 350 ms: Start
// at loop start_loop, a setting written, Stop near the end; phase and current
// constant.
void record_run(const std::filesystem::path& file, Time begin, long long start_loop,
                std::int32_t phase) {
    // The recorder's clock lambda holds a reference to this variable. It is therefore declared
    // before the recorder, which makes it outlive it, and is moved on before anything is recorded.
    Time now = begin;
    session::Recorder recorder(file, session::Overwrite::No,
                               [&] { return session::TimePoint{now}; });
    // Integer division of durations: 120,000 ms / 350 ms gives 342 loops, the last at 119.35 s.
    // The tests repeat the same expression for the sample count they expect.
    const auto loops = 2min / 350ms;
    for (long long i = 0; i < loops; ++i) {
        // Computed from the start each time rather than added up, so a test can name the exact
        // time of loop i as begin + i * 350ms.
        now = begin + i * 350ms;
        // Events go in ahead of the reading of the same loop and share its time. With start_loop
        // 20 the Start falls 7 s into the run; a start_loop of 342 or more would record no Start.
        if (i == start_loop) {
            recorder.on_event(
                {.kind = engine::Event::Kind::ActionSent, .action = engine::Action::Start});
        }
        // Loop 171, so 59.85 s in. The replay is expected to show this event as the marker text
        // "set f=128".
        if (i == loops / 2) {
            recorder.on_event({.kind = engine::Event::Kind::SettingWritten,
                               .setting = engine::Setting::Freq,
                               .value = 128});
        }
        // Loop 332, at 116.2 s, which leaves ten readings from the Stop on.
        if (i == loops - 10) {
            recorder.on_event(
                {.kind = engine::Event::Kind::ActionSent, .action = engine::Action::Stop});
        }
        recorder.on_reading(loop(phase, 200));
    }
}

// Hidden windows are left out, so an empty result means that no replay is on screen. Qt promises
// no order for its top-level widgets, so taking the front one is meaningful while a single window
// is open.
std::vector<ui::ReplayWindow*> replay_windows() {
    std::vector<ui::ReplayWindow*> found;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* r = qobject_cast<ui::ReplayWindow*>(w); r != nullptr && r->isVisible()) {
            found.push_back(r);
        }
    }
    return found;
}

// Pixels of exactly this colour in the plot area, away from its edges.
int pixels_of(ui::TrendChart& chart, const QColor& colour, int top = 0, int bottom = 1 << 20) {
    // Lets pending layout and paint events run first, so that the picture and the plot rectangle
    // read after it belong to the same state.
    QCoreApplication::processEvents();
    const QImage image = chart.grab().toImage();
    const QRect plot = chart.plot_rect().adjusted(3, 3, -3, -3);
    int count = 0;
    // Both end rows are counted. The default bottom of 1,048,576 lies far below any plot, so
    // std::min then picks the plot's own last row.
    for (int y = std::max(plot.top(), top); y <= std::min(plot.bottom(), bottom); ++y) {
        for (int x = plot.left(); x <= plot.right(); ++x) {
            // The match is exact, so a pixel blended with its background at the edge of a line
            // does not count. That is why callers compare with loose lower bounds instead of exact
            // numbers.
            count += image.pixelColor(x, y).rgb() == colour.rgb() ? 1 : 0;
        }
    }
    return count;
}

}  // namespace

// Qt Test calls init() before each test slot and cleanup() after it, so every test begins with a
// fresh window and an empty list of replays.
class ReplayTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<ui::MainWindow> form;
    std::unique_ptr<TempDir> dir;

    // Returns null when no window appears in time, so callers check the result before using it. No
    // replay may be visible beforehand. QVERIFY leaves its function with a plain return, which
    // does not fit a function that returns a pointer; hence the lambda around it.
    ui::ReplayWindow* open(const std::filesystem::path& file) {
        form->open_recording(QString::fromStdString(file.string()));
        // Read on a thread of its own: nothing is open when the call returns.
        [&] { QVERIFY(replay_windows().empty()); }();
        // qWaitFor keeps the event loop turning, which the window needs in order to appear once
        // the reading thread is done.
        if (!QTest::qWaitFor([] { return !replay_windows().empty(); }, 10'000)) {
            return nullptr;
        }
        return replay_windows().front();
    }

  private slots:
    void init() {
        form = test_support::fresh_window();
        dir = std::make_unique<TempDir>();
    }
    void cleanup() {
        // The window goes before the directory that holds the recordings it was given.
        form.reset();
        dir.reset();
    }

    void aRecordedRunOpensWithItsValuesAndMarkers() {
        const auto file = *dir / "run.csv";
        record_run(file, kT0, 20, 300);
        ui::ReplayWindow* window = open(file);
        QVERIFY(window != nullptr);
        // The title is the bare file name, without the temporary directory's path.
        QCOMPARE(window->windowTitle(), QStringLiteral("run.csv"));
        // The note stays hidden for a whole file that fits in the view; the tests of a long and of
        // a cut-off run expect it to speak.
        QVERIFY(!window->findChild<QLabel*>(QStringLiteral("ReplayNote"))->isVisible());

        const trend::History& history = window->replay().history;
        // 342 samples, one for each loop: the three events must add markers and no samples.
        QCOMPARE(history.size(), static_cast<std::size_t>(2min / 350ms));
        for (std::size_t i = 0; i < history.size(); ++i) {
            QCOMPARE(history.sample(i).value(Meter::Phase), 300.0f);
            QCOMPARE(history.sample(i).value(Meter::Current), 200.0f);
        }
        // The markers come back in the order of recording: Start at loop 20, which is 09:00:07,
        // then the setting, then Stop.
        QCOMPARE(history.marker_count(), std::size_t{3});
        QCOMPARE(history.marker(0).kind, Marker::Kind::Start);
        QCOMPARE(history.marker(0).time, kT0 + 20 * 350ms);
        QCOMPARE(history.marker(1).text, std::string("set f=128"));
        QCOMPARE(history.marker(2).kind, Marker::Kind::Stop);

        // Everything in view, on the file's own clock.
        ui::TrendWindow& trend = window->trend();
        // With the span at All, the left edge of the time axis is the first row's time to the
        // millisecond.
        QCOMPARE(trend.span(), ui::TrendWindow::Span::All);
        QCOMPARE(trend.chart().time_axis().min().toMSecsSinceEpoch(),
                 kT0.time_since_epoch().count());
        // Each kind of marker has a colour of its own, so finding some pixels of it shows that
        // this marker was really drawn.
        for (const auto kind :
             {Marker::Kind::Start, Marker::Kind::SettingWritten, Marker::Kind::Stop}) {
            QVERIFY(pixels_of(trend.chart(), ui::TrendChart::marker_colour(kind)) > 10);
        }
        QVERIFY(pixels_of(trend.chart(), trend.chart().colour(Meter::Phase)) > 200);
    }

    // A run longer than the view holds says which part it shows, and shows
    // another part when asked.
    void aLongRunSaysWhatItShowsAndShowsAnotherPart() {
        const auto file = *dir / "long.csv";
        // The extra 20,000 loops of 350 ms are 7,000 s, about 1.9 h. That is the gap between the
        // 9.7 h shown and the 11.7 h recorded in the expected note, within rounding.
        constexpr long long kLoops = trend::History::kSampleBound + 20'000;
        std::string text = session::csv_line(session::header_row());
        // The seconds column stays at 0.000 in every row while the time column advances, so the
        // lengths in the note can come from the time column alone.
        for (long long i = 0; i < kLoops; ++i) {
            text += session::utc_millis_text(session::TimePoint{kT0 + i * 350ms}) +
                    ",0.000,,,,,,,,,42,512,300,5,777,1,Status - ON,\r\n";
        }
        // The unnamed stream is closed at the end of this statement, so the file is complete
        // before it is opened below. Binary mode keeps the \r\n line ends as written.
        std::ofstream(file, std::ios::binary) << text;
        ui::ReplayWindow* window = open(file);
        QVERIFY(window != nullptr);
        auto* note = window->findChild<QLabel*>(QStringLiteral("ReplayNote"));
        QVERIFY2(note->text().startsWith(QStringLiteral("Shows the last 9.7 h of 11.7 h (")),
                 qPrintable(note->text()));
        auto* from = window->findChild<QDateTimeEdit*>(QStringLiteral("ReplayFrom"));
        QVERIFY(from->isVisible());
        // The earliest time the box accepts stands for the start of the recording, which the first
        // view left out.
        from->setDateTime(from->minimumDateTime());
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("ReplayShow")),
                          Qt::LeftButton);
        // The other part is not there at once after the click, so the history is fetched anew on
        // each poll until it begins at the first row.
        QTRY_VERIFY_WITH_TIMEOUT(window->replay().history.earliest() == kT0, 20'000);
        // The word "last" has gone from the note, because the part shown no longer reaches the end
        // of the run.
        QVERIFY2(note->text().startsWith(QStringLiteral("Shows 9.7 h of 11.7 h (")),
                 qPrintable(note->text()));
        // The new view sets its axis when it first draws, not when it is made.
        QTRY_COMPARE_WITH_TIMEOUT(window->trend().chart().time_axis().min().toMSecsSinceEpoch(),
                                  kT0.time_since_epoch().count(), 20'000);
    }

    // Each is refused by the window's own open path in one message that
    // names the file, and nothing opens; polling is not involved.
    void aBadFileGetsOneMessageAndOpensNothing() {
        const std::string header =
            "time,seconds,f,frequency_khz,p,w,m,s,d,r,potentiometer,phase,current,tracking,"
            "ac_current,status_code,status_text,event\r\n";
        // Eight empty cells stand between the seconds and the potentiometer value 50, and two
        // empty ones end the row, which makes the header's 18 columns.
        const std::string row = "2026-12-16T09:00:00.000Z,0.000,,,,,,,,,50,300,200,30,100,1,,\r\n";
        struct Bad {
            const char* name;
            std::string text;
            const char* expected;
        };
        const std::vector<Bad> files{
            {"empty", "", "empty"},
            {"not csv", std::string("\x89PNG\r\n\x1a\n\0\0", 10), "line 1"},
            {"another header", "a,b,c\r\n" + row, "line 1"},
            {"a cell short", header + row + "2026-12-16T09:00:00.350Z,0.350,,,\r\n", "line 3"},
            {"time backwards", header + row + row.substr(0, 17) + "-1" + row.substr(19), "line 3"},
            {"not a number",
             header + "2026-12-16T09:00:00.000Z,0.000,,,,,,,,,50,abc,200,30,100,1,,\r\n", "line 2"},
        };
        for (const Bad& bad : files) {
            const auto file = *dir / (std::string(bad.name) + ".csv");
            write_text(file, bad.text);
            // Held past the moment after which progress would show: the
            // box stands alone all the same.
            BoxWatcher boxes(700);
            bool progress_beside = false;
            // The flag keeps its value once set, so a progress dialog seen a single time while the
            // box is up is enough to fail the case.
            boxes.while_up = [&progress_beside] {
                for (QWidget* w : QApplication::allWidgets()) {
                    progress_beside =
                        progress_beside ||
                        (qobject_cast<QProgressDialog*>(w) != nullptr && w->isVisible());
                }
            };
            form->open_recording(QString::fromStdString(file.string()));
            QTRY_COMPARE_WITH_TIMEOUT(boxes.seen.size(), std::size_t{1}, 10'000);
            // The box must have closed before the checks, since one that fails returns from the
            // test and would leave a modal box waiting.
            QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeModalWidget() == nullptr, 5000);
            QVERIFY2(!progress_beside, bad.name);
            QCOMPARE(boxes.seen.front().icon, QMessageBox::Warning);
            const QString text = boxes.seen.front().text;
            QVERIFY2(text.contains(QString::fromStdString(file.filename().string())) &&
                         text.contains(QLatin1String(bad.expected)),
                     qPrintable(QStringLiteral("%1: %2").arg(bad.name, text)));
            // Gives a late second message time to show up before the count is checked again.
            QTest::qWait(100);
            QCOMPARE(boxes.seen.size(), std::size_t{1});
            QVERIFY2(replay_windows().empty(), bad.name);
        }
        for (const auto& special : test_support::make_special_files(dir->path().string())) {
            // Set up before the file is opened and asked after the message has come: the refusal
            // must arrive without the rescue having had to act.
            const test_support::FifoRescue rescue(special.path);
            BoxWatcher boxes(50);
            form->open_recording(QString::fromStdString(special.path.string()));
            QTRY_COMPARE_WITH_TIMEOUT(boxes.seen.size(), std::size_t{1}, 10'000);
            QVERIFY2(boxes.seen.front().text.contains(QString::fromStdString(special.refusal)),
                     qPrintable(boxes.seen.front().text));
            QVERIFY2(!rescue.had_to(), special.what);
            QVERIFY(replay_windows().empty());
        }
    }

    void aRunCutOffMidRowOpensWithItsWholeRowsAndSaysSo() {
        const auto file = *dir / "crashed.csv";
        record_run(file, kT0, 20, 300);
        const std::string whole = session::testing::file_text(file);
        // The added row stops inside the potentiometer cell and has no line end. Its time, 120 s,
        // still follows the last whole row at 119.35 s, so the cut is what is wrong with it.
        write_text(file, whole + "2026-12-16T09:02:00.000Z,120.000,,,,,,,,,5");
        ui::ReplayWindow* window = open(file);
        QVERIFY(window != nullptr);
        // Still 342 samples: the partial row is not counted and costs none of the whole ones.
        QCOMPARE(window->replay().history.size(), static_cast<std::size_t>(2min / 350ms));
        auto* note = window->findChild<QLabel*>(QStringLiteral("ReplayNote"));
        QVERIFY(note->isVisible());
        QVERIFY2(note->text().contains(QStringLiteral("crashed.csv, line")) &&
                     note->text().contains(QStringLiteral("cut off")),
                 qPrintable(note->text()));
    }

    // A reference run a day later that started later in its recording comes
    // in dashed, moved so that both Starts fall at the same place.
    void aSecondRunIsDrawnDashedLinedUpAtStart() {
        const auto run = *dir / "run.csv";
        const auto reference = *dir / "reference.csv";
        record_run(run, kT0, 20, 300);
        // The reference differs in three ways: it begins 24 h and 5 s later, its Start comes at
        // loop 50 instead of 20, and its phase is 800, which keeps the two lines apart in height.
        record_run(reference, kT0 + 24h + 5s, 50, 800);
        ui::ReplayWindow* window = open(run);
        QVERIFY(window != nullptr);
        ui::TrendChart& chart = window->trend().chart();
        // Both runs draw phase in this colour, so the test tells them apart by where the pixels
        // lie.
        const QColor phase = chart.colour(Meter::Phase);
        const QRect plot = chart.plot_rect();
        // Phase 800 is drawn in the top quarter of the plot, 300 below it.
        const int band = plot.top() + plot.height() / 4;
        // Nothing of this colour may be in the upper band yet; what is counted there after the
        // comparison is then the reference.
        QCOMPARE(pixels_of(chart, phase, 0, band), 0);
        const int solid = pixels_of(chart, phase, band, plot.bottom());

        window->compare_with(QString::fromStdString(reference.string()));
        QTRY_VERIFY_WITH_TIMEOUT(window->compared() != nullptr, 10'000);
        // The run's Start is at 7 s and the reference's at 86,422.5 s, both counted from kT0, so
        // the shift is -86,415.5 s. It is negative because the reference has to move back in time.
        QCOMPARE(window->shift(), (kT0 + 20 * 350ms) - (kT0 + 24h + 5s + 50 * 350ms));
        QCOMPARE(window->windowTitle(),
                 QStringLiteral("run.csv compared with reference.csv (dashed)"));
        const int dashed = pixels_of(chart, phase, 0, band);
        QVERIFY2(dashed > 50, qPrintable(QString::number(dashed)));
        // Both lines cover 342 loops and are about equally long, so the gaps show as missing
        // pixels: with 800 solid ones, the dashed line must have fewer than 600.
        QVERIFY2(dashed < solid * 3 / 4,
                 qPrintable(QStringLiteral("%1 %2").arg(dashed).arg(solid)));
        // The view spans both runs: the reference's thirty loops more before
        // its Start put its first row that much before the run's.
        QCOMPARE(window->trend().chart().time_axis().min().toMSecsSinceEpoch(),
                 (kT0 - 30 * 350ms).time_since_epoch().count());
    }
};

// Supplies main() with a QApplication. The moc file is included below because the Q_OBJECT class
// is defined in this source file and not in a header.
QTEST_MAIN(ReplayTest)
#include "tst_replay.moc"
