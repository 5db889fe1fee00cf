/*
 * Fills a trend history with ten minutes of made-up loops, shows a real trend window on it, and
 * checks what the user would see. Most checks read either the time axis or the pixels of a grabbed
 * chart, where a line is recognised by its exact colour. Every test gets a newly filled history
 * and a new window, so tests may append, hide or pan without undoing it. Appended loops reach the
 * view only once something redraws it: a refresh, a change of span, the end of a pause, a pan to
 * the end or a restore from minimised.
 */
#include <QImage>
#include <QLegend>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>

#include "tests/support/special_files.h"
#include "trend/history.h"
#include "ui/trend_window.h"

using namespace openframe;

using engine::Meter;
using trend::Marker;
using trend::Time;
using ui::TrendWindow;

namespace {

// Ten minutes do not divide evenly into loops of 350 ms: 600000 / 350 gives 1714 whole loops, so
// the last one lies 599.9 s after the start, not 600 s. The expected axis ends build on that
// remainder.
constexpr std::chrono::milliseconds kLoop{350};
constexpr std::chrono::minutes kFilled{10};
const Time kStart{std::chrono::sys_days{std::chrono::year{2024} / 3 / 1} + std::chrono::hours{12}};
// The last loop of the fill.
const Time kLast = kStart + (kFilled / kLoop) * kLoop;

// Ten minutes of loops: a sine per meter, each in its own band so no line
// covers another, and one marker of every kind.
void fill(trend::History& history) {
    // Seconds after the start, in ascending order. The fill walks this list once with a single
    // index, so an entry out of order would hold back those behind it.
    const std::array<std::pair<int, Marker::Kind>, trend::kMarkerKindCount> markers{{
        {60, Marker::Kind::Start},
        {180, Marker::Kind::SettingWritten},
        {240, Marker::Kind::Write},
        {360, Marker::Kind::ReadError},
        {540, Marker::Kind::Stop},
        {570, Marker::Kind::Alarm},
        {585, Marker::Kind::Reconnect},
    }};
    std::size_t next_marker = 0;
    const auto loops = kFilled / kLoop;
    for (long long i = 0; i <= loops; ++i) {
        const Time now = kStart + i * kLoop;
        // At most one marker goes in per loop, stamped with the loop's own time rather than the
        // listed second. The marker for 60 s lands on loop 172, at 60.2 s, because loop 171 is
        // still at 59.85 s.
        if (next_marker < markers.size() &&
            now >= kStart + std::chrono::seconds{markers[next_marker].first}) {
            history.append(Marker{now, markers[next_marker].second, "marker"});
            ++next_marker;
        }
        const double phase = static_cast<double>(i) / 40.0;
        trend::Sample s{.time = now};
        // Centre and amplitude fix each band: Phase stays within 400 to 600, Current within 190 to
        // 310, AcCurrent within 740 to 860. Bands that overlapped would let one line hide
        // another's pixels and upset the colour counts. A full sine takes about 251 loops, or 88
        // s.
        const auto put = [&](Meter m, double centre, double amplitude, double shift) {
            s.values[engine::index_of(m)] =
                static_cast<float>(centre + amplitude * std::sin(phase + shift));
        };
        put(Meter::Potentiometer, 60, 15, 0.0);
        put(Meter::Phase, 500, 100, 1.0);
        put(Meter::Current, 250, 60, 2.0);
        put(Meter::Tracking, 0, 20, 3.0);
        put(Meter::AcCurrent, 800, 60, 4.0);
        history.append(s);
    }
}

qint64 ms_of(Time t) {
    return t.time_since_epoch().count();
}

// Where a view that follows and spans length ends once the newest loop is at
// t: the next twentieth of length, counted from the epoch.
qint64 shown_end(Time t, qint64 length) {
    // Rounds up in whole steps; a time already on a step stays there. For a length of 60000 the
    // step is 3000, so 599900 ms past the start becomes 600000, and 604900 becomes 606000. This
    // works on absolute time because the noon start is itself a multiple of the steps used here.
    const qint64 step = length / 20;
    return (ms_of(t) + step - 1) / step * step;
}

}  // namespace

class TrendWindowTest : public QObject {
    Q_OBJECT

  private:
    trend::History history;
    // Declared after the history it is built on, so that it is destroyed first.
    std::unique_ptr<TrendWindow> window;

    // Pixels of exactly this colour inside the plot area, away from its edges
    // where the axes are drawn; only between two times when given.
    int pixels_of(const QColor& colour, std::optional<std::pair<Time, Time>> between = {}) {
        // Pending layout and paint events have to run before the grab, or the image could show the
        // chart as it was before the last change.
        QCoreApplication::processEvents();
        const QImage image = window->chart().grab().toImage();
        QRect plot = window->chart().plot_rect().adjusted(3, 3, -3, -3);
        if (between) {
            // The two times replace the inset left and right edges, while top and bottom keep
            // their inset. Both columns are counted, so callers leave a margin around a
            // neighbouring line.
            plot.setLeft(x_at(between->first));
            plot.setRight(x_at(between->second));
        }
        int count = 0;
        for (int y = plot.top(); y <= plot.bottom(); ++y) {
            for (int x = plot.left(); x <= plot.right(); ++x) {
                // Only an exact match counts. Pixels blended with the background at a line's edge
                // are left out, which is why the tests ask for a minimum number and not an exact
                // one.
                count += image.pixelColor(x, y).rgb() == colour.rgb() ? 1 : 0;
            }
        }
        return count;
    }

    // The pixel column a time is drawn in.
    int x_at(Time t) {
        const QRect plot = window->chart().plot_rect();
        const QDateTimeAxis& axis = window->chart().time_axis();
        const double t0 = static_cast<double>(axis.min().toMSecsSinceEpoch());
        const double t1 = static_cast<double>(axis.max().toMSecsSinceEpoch());
        // Linear between the axis ends: on a plot 600 pixels wide spanning ten minutes, a time 60
        // s after the left end is drawn 60 columns in. Nothing is clamped, so a time outside the
        // view gives a column outside the plot.
        return plot.left() + static_cast<int>(static_cast<double>(plot.width()) *
                                              (static_cast<double>(ms_of(t)) - t0) / (t1 - t0));
    }

  private slots:
    // Qt Test runs this before each test function and each data row, and cleanup after it. The
    // window must be exposed before anything is grabbed from it.
    void init() {
        history.clear();
        fill(history);
        window = std::make_unique<TrendWindow>(history);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->refresh();
    }
    void cleanup() { window.reset(); }

    void opensAsItsOwnWindow() {
        QCOMPARE(window->windowTitle(), QStringLiteral("Trends"));
        QCOMPARE(window->objectName(), QStringLiteral("TrendWindow"));
        QVERIFY(window->isWindow());
    }

    void everyLineAndMarkerIsDrawnInItsColour() {
        // The followed end rounds up to exactly ten minutes after the start, so the view begins at
        // the first loop and takes in all the markers, from 60 s to 585 s.
        window->set_span(ui::TrendWindow::Span::TenMinutes);  // all of the synthetic session
        for (std::size_t i = 0; i < engine::kMeterCount; ++i) {
            const auto m = static_cast<Meter>(i);
            QVERIFY2(pixels_of(window->chart().colour(m)) > 50, engine::info(m).caption);
        }
        for (std::size_t i = 0; i < trend::kMarkerKindCount; ++i) {
            QVERIFY2(pixels_of(ui::TrendChart::marker_colour(static_cast<Marker::Kind>(i))) > 10,
                     QByteArray::number(static_cast<int>(i)));
        }
    }

    void aLegendClickHidesAndShowsItsSeries() {
        for (std::size_t i = 0; i < engine::kMeterCount; ++i) {
            const auto m = static_cast<Meter>(i);
            const QColor colour = window->chart().colour(m);
            emit window->chart().legend_marker(m)->clicked();
            QCOMPARE(pixels_of(colour), 0);
            // Qt Charts hides a legend marker along with its series by default. It has to stay
            // visible, or there would be nothing left to click to bring the line back.
            QVERIFY(window->chart().legend_marker(m)->isVisible());
            emit window->chart().legend_marker(m)->clicked();
            QVERIFY(pixels_of(colour) > 50);
        }
        const QColor start = ui::TrendChart::marker_colour(Marker::Kind::Start);
        emit window->chart().legend_marker(Marker::Kind::Start)->clicked();
        QCOMPARE(pixels_of(start), 0);
    }

    // Qt Test finds this by the _data suffix and runs the test once per row. The column types must
    // match those fetched in the test, so the span travels as an int and is cast there.
    void eachTimeWindowSetsTheAxisRange_data() {
        QTest::addColumn<int>("span");
        QTest::addColumn<qint64>("from");
        QTest::addColumn<qint64>("to");
        // A view that follows ends at the newest loop, moved on to the next
        // twentieth of its length.
        for (const auto& [span, name, length] : {std::tuple{0, "1 min", qint64{60'000}},
                                                 {1, "10 min", qint64{600'000}},
                                                 {2, "1 h", qint64{3'600'000}}}) {
            // For 1 min and 10 min the end is 600 s after the start. For 1 h the step is 180 s, so
            // the end moves on to 720 s and the view begins 48 minutes before the first loop.
            const qint64 end = shown_end(kLast, length);
            QVERIFY(end >= ms_of(kLast) && end - ms_of(kLast) < length / 20);
            QTest::newRow(name) << span << end - length << end;
        }
        // With everything in view the end moves in steps of a hundredth of
        // the span or more: for ten minutes, to the next ten seconds.
        QTest::newRow("all") << 3 << ms_of(kStart) << ms_of(kStart) + 600'000;
    }
    void eachTimeWindowSetsTheAxisRange() {
        QFETCH(int, span);
        QFETCH(qint64, from);
        QFETCH(qint64, to);
        window->set_span(static_cast<TrendWindow::Span>(span));
        QCOMPARE(window->chart().time_axis().min().toMSecsSinceEpoch(), from);
        QCOMPARE(window->chart().time_axis().max().toMSecsSinceEpoch(), to);
    }

    // However narrow the window is made, every legend entry keeps its room.
    void theLegendIsNeverCutOff() {
        window->resize(600, 520);
        // The new size reaches the legend through the event loop, so its geometry is read only
        // after a short wait. The comparison then allows one pixel for rounding.
        QTest::qWait(50);
        QLegend* legend = window->chart().chart()->legend();
        QVERIFY2(
            legend->geometry().width() + 1 >= legend->effectiveSizeHint(Qt::PreferredSize).width(),
            qPrintable(QStringLiteral("%1 of %2")
                           .arg(legend->geometry().width())
                           .arg(legend->effectiveSizeHint(Qt::PreferredSize).width())));
    }

    // The axis names the day once the view crosses midnight, and only then.
    void theAxisNamesTheDayAcrossMidnight() {
        // Midnight in local time, which is what the axis labels show. An offset of -300000 gives
        // 23:55 to 00:05 and crosses it; -900000 gives 23:45 to 23:55 and does not.
        const qint64 midnight = QDateTime(QDate(2024, 3, 2), QTime(0, 0)).toMSecsSinceEpoch();
        for (const auto& [offset, dated] :
             {std::pair{qint64{-300'000}, true}, std::pair{qint64{-900'000}, false}}) {
            trend::History local;
            for (qint64 t = midnight + offset; t < midnight + offset + 600'000; t += 350) {
                trend::Sample sample{.time = Time{std::chrono::milliseconds{t}}};
                sample.values[engine::index_of(Meter::Phase)] = 500;
                local.append(sample);
            }
            TrendWindow view(local);
            view.show();
            view.set_span(TrendWindow::Span::All);
            view.refresh();
            const QString format = view.chart().time_axis().format();
            QVERIFY2(format.startsWith(QStringLiteral("dd.MM.")) == dated, qPrintable(format));
        }
    }

    // Loops the board did not answer leave a gap in every line, and a single
    // answered loop among them still shows.
    void unansweredLoopsAreGapsAndALoneAnswerShows() {
        // 57 loops, or 19.95 s. What follows the fill is a gap, one answered loop, a second gap
        // and an answered stretch, the last three starting where the one before ended.
        const auto stretch = std::chrono::seconds{20} / kLoop;
        Time t = kLast;
        const auto add = [&](bool answered) {
            t += kLoop;
            // A sample with only its time set stands for a loop without an answer.
            trend::Sample s{.time = t};
            if (answered) {
                // Apart, so that no line covers another.
                for (const auto& [m, v] : {std::pair{Meter::Phase, 300.0f},
                                           {Meter::Current, 200.0f},
                                           {Meter::Tracking, 0.0f},
                                           {Meter::Potentiometer, 50.0f},
                                           {Meter::AcCurrent, 400.0f}}) {
                    s.values[engine::index_of(m)] = v;
                }
            }
            history.append(s);
        };
        for (long long i = 0; i < stretch; ++i) {
            add(false);
        }
        const Time gap_end = t;
        add(true);
        const Time lone = t;
        for (long long i = 0; i < stretch; ++i) {
            add(false);
        }
        for (long long i = 0; i < stretch; ++i) {
            add(true);
        }
        window->refresh();
        const QColor phase = window->chart().colour(Meter::Phase);
        // A margin of one second, nearly three loops, which keeps the drawn width of a
        // neighbouring line or point out of the counted columns.
        const auto ms = std::chrono::milliseconds{1000};
        QCOMPARE(pixels_of(phase, {{kLast + ms, gap_end - ms}}), 0);
        QVERIFY(pixels_of(phase, {{lone - ms, lone + ms}}) > 0);
        QCOMPARE(pixels_of(phase, {{lone + ms, lone + stretch * kLoop - ms}}), 0);
        QVERIFY(pixels_of(phase, {{t - std::chrono::seconds{15}, t - ms}}) > 20);
    }

    // Thinned to a pixel column's lowest and highest value, hours of data
    // still show a reading that stood out for one loop.
    void aOneLoopSpikeShowsWithHoursInView() {
        // 30857 loops, with the spike on loop 15428 alone. Together with the fill, a plot 600
        // pixels wide has over 50 loops to each column, so keeping one loop in so many, or their
        // average, would lose the spike.
        const auto loops = std::chrono::hours{3} / kLoop;
        Time t = kLast;
        for (long long i = 1; i <= loops; ++i) {
            t += kLoop;
            trend::Sample s{.time = t};
            s.values[engine::index_of(Meter::Current)] = i == loops / 2 ? 980.0f : 100.0f;
            history.append(s);
        }
        window->set_span(TrendWindow::Span::All);
        const QColor current = window->chart().colour(Meter::Current);
        const QRect plot = window->chart().plot_rect();
        // Above the line at 100 and the other meters' bands lies only the spike.
        QCoreApplication::processEvents();
        const QImage image = window->chart().grab().toImage();
        int above = 0;
        for (int y = plot.top() + 3; y < plot.top() + plot.height() / 10; ++y) {
            for (int x = plot.left() + 3; x < plot.right() - 3; ++x) {
                above += image.pixelColor(x, y).rgb() == current.rgb() ? 1 : 0;
            }
        }
        QVERIFY(above > 0);
    }

    void panningBackStopsFollowingUntilTheEnd() {
        window->set_span(TrendWindow::Span::Minute);
        QScrollBar& pan = window->pan_bar();
        QVERIFY(pan.isEnabled());
        // The left end of the bar is the oldest data, so the view starts exactly at the first
        // loop.
        pan.setValue(0);
        QVERIFY(!window->following());
        QCOMPARE(window->chart().time_axis().min().toMSecsSinceEpoch(), ms_of(kStart));

        // New data does not move a view the operator has put elsewhere.
        history.append(trend::Sample{.time = kLast + kLoop});
        window->refresh();
        QCOMPARE(window->chart().time_axis().min().toMSecsSinceEpoch(), ms_of(kStart));

        // Reaching the right end resumes following and takes in the loop appended meanwhile:
        // 600.25 s rounds up to 603 s.
        pan.setValue(pan.maximum());
        QVERIFY(window->following());
        QCOMPARE(window->chart().time_axis().max().toMSecsSinceEpoch(),
                 shown_end(kLast + kLoop, 60'000));
    }

    void pausedTheViewStandsStill() {
        window->set_span(TrendWindow::Span::Minute);
        const qint64 before = window->chart().time_axis().max().toMSecsSinceEpoch();
        window->set_paused(true);
        // Far enough on for the view to move.
        const Time later = kLast + std::chrono::seconds{5};
        history.append(trend::Sample{.time = later});
        window->refresh();
        QCOMPARE(window->chart().time_axis().max().toMSecsSinceEpoch(), before);
        window->set_paused(false);
        QCOMPARE(window->chart().time_axis().max().toMSecsSinceEpoch(), shown_end(later, 60'000));
    }

    void aMinimisedWindowDrawsNothingUntilRestored() {
        window->set_span(TrendWindow::Span::Minute);
        const qint64 before = window->chart().time_axis().max().toMSecsSinceEpoch();
        window->showMinimized();
        const Time later = kLast + std::chrono::seconds{5};
        history.append(trend::Sample{.time = later});
        window->refresh();
        QCOMPARE(window->chart().time_axis().max().toMSecsSinceEpoch(), before);
        // Restoring has to bring the axis up to date by itself, as no refresh follows.
        window->showNormal();
        QCOMPARE(window->chart().time_axis().max().toMSecsSinceEpoch(), shown_end(later, 60'000));
    }

    void exportWritesThePlotAsPng() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("trends.png"));
        window->export_png(path);
        const QImage image(path);
        QVERIFY(!image.isNull());
        QCOMPARE(image.size(), window->chart().size());
        const QString missing = dir.filePath(QStringLiteral("missing/trends.png"));
        try {
            window->export_png(missing);
            QFAIL("exported into a missing directory");
        } catch (const ui::ExportError& e) {
            // The message has to carry both the path and the system's own reason.
            QCOMPARE(QString::fromStdString(e.what()),
                     QStringLiteral("Could not write %1: No such file or directory").arg(missing));
        }
    }

    // Only a regular file takes the plot; anything else is named as what it
    // is, at once, and left as it was.
    void exportRefusesWhatIsNotARegularFile() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        for (const auto& special : test_support::make_special_files(dir.path().toStdString())) {
            // Opening a FIFO for writing normally blocks until a reader appears, so the guard is
            // set up before the export. The export has to fail without its help.
            const test_support::FifoRescue rescue(special.path);
            try {
                window->export_png(QString::fromStdString(special.path.string()));
                QFAIL(special.what);
            } catch (const ui::ExportError& e) {
                QCOMPARE(QString::fromStdString(e.what()),
                         QString::fromStdString(special.path.string() + special.refusal));
            }
            QVERIFY2(!rescue.had_to(), special.what);
            // An export that wrote a new file and renamed it over the path would leave a regular
            // file here.
            QVERIFY(!std::filesystem::is_regular_file(special.path));
        }
    }
};

// The test class is declared in a source file, so the moc output included below is what supplies
// its meta-object code; without it the program would not link.
QTEST_MAIN(TrendWindowTest)
#include "tst_trend_window.moc"
