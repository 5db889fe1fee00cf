#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <filesystem>
#include <memory>

#include "tests/support/special_files.h"
#include "trend/history.h"
#include "ui/trend_window.h"

using namespace openframe;

using engine::Meter;
using trend::Marker;
using trend::Time;
using ui::TrendWindow;

namespace {

constexpr std::chrono::milliseconds kLoop{350};
constexpr std::chrono::minutes kFilled{10};
const Time kStart{std::chrono::sys_days{std::chrono::year{2024} / 3 / 1} + std::chrono::hours{12}};
// The last loop of the fill.
const Time kLast = kStart + (kFilled / kLoop) * kLoop;

// Ten minutes of loops: a sine per meter, each in its own band so no line
// covers another, and one marker of every kind.
void fill(trend::History& history) {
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
        if (next_marker < markers.size() &&
            now >= kStart + std::chrono::seconds{markers[next_marker].first}) {
            history.append(Marker{now, markers[next_marker].second, "marker"});
            ++next_marker;
        }
        const double phase = static_cast<double>(i) / 40.0;
        trend::Sample s{.time = now};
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

}  // namespace

class TrendWindowTest : public QObject {
    Q_OBJECT

  private:
    trend::History history;
    std::unique_ptr<TrendWindow> window;

    // Pixels of exactly this colour inside the plot area, away from its edges
    // where the axes are drawn.
    int pixels_of(const QColor& colour) {
        QCoreApplication::processEvents();
        const QImage image = window->chart().grab().toImage();
        const QRect plot = window->chart().plot_rect().adjusted(3, 3, -3, -3);
        int count = 0;
        for (int y = plot.top(); y <= plot.bottom(); ++y) {
            for (int x = plot.left(); x <= plot.right(); ++x) {
                count += image.pixelColor(x, y).rgb() == colour.rgb() ? 1 : 0;
            }
        }
        return count;
    }

  private slots:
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
            QVERIFY(window->chart().legend_marker(m)->isVisible());
            emit window->chart().legend_marker(m)->clicked();
            QVERIFY(pixels_of(colour) > 50);
        }
        const QColor start = ui::TrendChart::marker_colour(Marker::Kind::Start);
        emit window->chart().legend_marker(Marker::Kind::Start)->clicked();
        QCOMPARE(pixels_of(start), 0);
    }

    void eachTimeWindowSetsTheAxisRange_data() {
        QTest::addColumn<int>("span");
        QTest::addColumn<qint64>("from");
        QTest::addColumn<qint64>("to");
        const qint64 end = ms_of(kLast);
        QTest::newRow("1 min") << 0 << end - 60'000 << end;
        QTest::newRow("10 min") << 1 << end - 600'000 << end;
        QTest::newRow("1 h") << 2 << end - 3'600'000 << end;
        QTest::newRow("all") << 3 << ms_of(kStart) << end;
    }
    void eachTimeWindowSetsTheAxisRange() {
        QFETCH(int, span);
        QFETCH(qint64, from);
        QFETCH(qint64, to);
        window->set_span(static_cast<TrendWindow::Span>(span));
        QCOMPARE(window->chart().time_axis().min().toMSecsSinceEpoch(), from);
        QCOMPARE(window->chart().time_axis().max().toMSecsSinceEpoch(), to);
    }

    // A loop the board did not answer breaks every line there; once the
    // breaks leave the view, the series that drew the pieces go too, so a
    // board that missed replies for a while does not leave its cost behind.
    void gapsBreakTheLinesAndTheirSeriesGoWhenOutOfView() {
        QChart& chart = *window->chart().chart();
        const auto series_count = [&] { return static_cast<std::size_t>(chart.series().size()); };
        const std::size_t whole = series_count();
        QCOMPARE(whole, engine::kMeterCount + trend::kMarkerKindCount);

        // Every fourth loop of the next five minutes unanswered, then five
        // minutes answered.
        const auto loops = std::chrono::minutes{5} / kLoop;
        for (long long i = 1; i <= 2 * loops; ++i) {
            trend::Sample s{.time = kLast + i * kLoop};
            if (i > loops || i % 4 != 0) {
                s.values.fill(100.0f);
            }
            history.append(s);
        }
        window->set_span(TrendWindow::Span::TenMinutes);
        QVERIFY(series_count() > whole + 10 * engine::kMeterCount);
        const int broken = pixels_of(window->chart().colour(Meter::Phase));

        window->set_span(TrendWindow::Span::Minute);
        QCOMPARE_LE(series_count(), whole + engine::kMeterCount * 4);
        for (std::size_t i = 0; i < engine::kMeterCount; ++i) {
            QVERIFY(window->chart().legend_marker(static_cast<Meter>(i))->isVisible());
        }
        // Back to the broken stretch: the same picture as before.
        window->set_span(TrendWindow::Span::TenMinutes);
        QCOMPARE(pixels_of(window->chart().colour(Meter::Phase)), broken);
    }

    void panningBackStopsFollowingUntilTheEnd() {
        window->set_span(TrendWindow::Span::Minute);
        QScrollBar& pan = window->pan_bar();
        QVERIFY(pan.isEnabled());
        pan.setValue(0);
        QVERIFY(!window->following());
        QCOMPARE(window->chart().time_axis().min().toMSecsSinceEpoch(), ms_of(kStart));

        // New data does not move a view the operator has put elsewhere.
        history.append(trend::Sample{.time = kLast + kLoop});
        window->refresh();
        QCOMPARE(window->chart().time_axis().min().toMSecsSinceEpoch(), ms_of(kStart));

        pan.setValue(pan.maximum());
        QVERIFY(window->following());
        QCOMPARE(window->chart().time_axis().max().toMSecsSinceEpoch(), ms_of(kLast + kLoop));
    }

    void pausedTheViewStandsStill() {
        window->set_span(TrendWindow::Span::Minute);
        const qint64 before = window->chart().time_axis().max().toMSecsSinceEpoch();
        window->set_paused(true);
        history.append(trend::Sample{.time = kLast + kLoop});
        window->refresh();
        QCOMPARE(window->chart().time_axis().max().toMSecsSinceEpoch(), before);
        window->set_paused(false);
        QCOMPARE(window->chart().time_axis().max().toMSecsSinceEpoch(), ms_of(kLast + kLoop));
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
            const test_support::FifoRescue rescue(special.path);
            try {
                window->export_png(QString::fromStdString(special.path.string()));
                QFAIL(special.what);
            } catch (const ui::ExportError& e) {
                QCOMPARE(QString::fromStdString(e.what()),
                         QString::fromStdString(special.path.string() + special.refusal));
            }
            QVERIFY2(!rescue.had_to(), special.what);
            QVERIFY(!std::filesystem::is_regular_file(special.path));
        }
    }
};

QTEST_MAIN(TrendWindowTest)
#include "tst_trend_window.moc"
