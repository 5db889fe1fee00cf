/*
 * Turns the chosen span, the follow state and the pan bar into one time range and has the chart
 * draw it. view_range() works that range out, with the overlay run's times shifted onto this run's
 * clock. redraw() first brings the pan bar into line, then draws unless data, range and plot width
 * are as last drawn. Span changes and panning call redraw() directly, while refresh() does nothing
 * when paused or out of sight. Where state is written back to a button or the bar, signals are
 * blocked so that its slot is not entered again.
 */
#include "ui/trend_window.h"

#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "session/regular_file.h"
#include "trend/feed.h"

namespace openframe::ui {

namespace {

using std::chrono::duration_cast;
using std::chrono::milliseconds;
using std::chrono::seconds;

// In the order of Span, since the box's index is cast straight to it. QT_TRANSLATE_NOOP only marks
// the text; tr() in the constructor looks it up, so the context given here must stay the class's
// full name.
constexpr std::array<const char*, 4> kSpanNames{
    QT_TRANSLATE_NOOP("openframe::ui::TrendWindow", "1 min"),
    QT_TRANSLATE_NOOP("openframe::ui::TrendWindow", "10 min"),
    QT_TRANSLATE_NOOP("openframe::ui::TrendWindow", "1 h"),
    QT_TRANSLATE_NOOP("openframe::ui::TrendWindow", "All")};
// Indexed by Span like the names, but with no entry for All: rule that out before indexing.
constexpr std::array<milliseconds, 3> kSpanLengths{std::chrono::minutes{1},
                                                   std::chrono::minutes{10}, std::chrono::hours{1}};
// The plot is never narrower than this, even with hardly any data.
constexpr milliseconds kShortestSpan = std::chrono::minutes{1};

// With everything in view, the end moves in steps of at least a hundredth of
// the span rather than with each loop: between steps the axis stands still
// and a redraw walks only the loops that came since the last.
constexpr std::array<milliseconds, 12> kEndSteps{seconds{1},
                                                 seconds{2},
                                                 seconds{5},
                                                 seconds{10},
                                                 seconds{30},
                                                 std::chrono::minutes{1},
                                                 std::chrono::minutes{2},
                                                 std::chrono::minutes{5},
                                                 std::chrono::minutes{10},
                                                 std::chrono::minutes{15},
                                                 std::chrono::minutes{30},
                                                 std::chrono::hours{1}};

// Rounds the end up to a whole number of steps after start. For a span of 603 s a hundredth is
// 6.03 s, so the step is 10 s and the end lands at 610 s. An exact multiple stays put, and beyond
// 100 hours the step remains one hour.
trend::Time stepped_end(trend::Time start, trend::Time last) {
    const milliseconds span = last - start;
    const auto* step = std::find_if(kEndSteps.begin(), kEndSteps.end(),
                                    [&](milliseconds s) { return s * 100 >= span; });
    const milliseconds size = step == kEndSteps.end() ? kEndSteps.back() : *step;
    return start + (span + size - milliseconds{1}) / size * size;
}

// A view that follows moves on in steps of a twentieth of its length: in
// between, the axis stands still and each loop paints only its own columns,
// rather than the whole plot, its axes and labels moving a few pixels a loop.
trend::Time following_end(trend::Time last, milliseconds length) {
    // A one-minute view has 3 s steps: a newest sample 10 s past the epoch puts the end at 12 s.
    // Counted from the epoch, the steps do not shift when the oldest entry changes.
    const milliseconds step = length / 20;
    const milliseconds since_epoch = last.time_since_epoch();
    return trend::Time{(since_epoch + step - milliseconds{1}) / step * step};
}

// Drops the fraction, 1999 ms giving 1, because the scroll bar works in int.
int whole_seconds(milliseconds d) {
    return static_cast<int>(duration_cast<seconds>(d).count());
}

}  // namespace

TrendWindow::TrendWindow(const trend::History& history, QWidget* parent, Source source)
    : QWidget(parent, source == Source::Live ? Qt::Window : Qt::Widget),
      history_(history),
      chart_(new TrendChart(history, this)),
      span_box_(new QComboBox(this)),
      follow_(new QPushButton(tr("Follow"), this)),
      pause_(new QPushButton(tr("Pause"), this)),
      pan_(new QScrollBar(Qt::Horizontal, this)) {
    setObjectName(QStringLiteral("TrendWindow"));
    setWindowTitle(tr("Trends"));
    resize(900, 520);

    span_box_->setObjectName(QStringLiteral("Span"));
    for (const char* name : kSpanNames) {
        span_box_->addItem(tr(name));
    }
    // The box and the Follow button get their first values before the signals are connected, so no
    // redraw runs during construction.
    span_box_->setCurrentIndex(static_cast<int>(source == Source::Live ? Span::Minute : Span::All));
    follow_->setObjectName(QStringLiteral("Follow"));
    follow_->setCheckable(true);
    follow_->setChecked(true);
    pause_->setObjectName(QStringLiteral("Pause"));
    pause_->setCheckable(true);
    auto* export_button = new QPushButton(tr("Export PNG…"), this);
    export_button->setObjectName(QStringLiteral("Export"));
    pan_->setObjectName(QStringLiteral("Pan"));
    chart_->setObjectName(QStringLiteral("Chart"));

    auto* controls = new QHBoxLayout;
    controls->addWidget(new QLabel(tr("Time window"), this));
    controls->addWidget(span_box_);
    controls->addWidget(follow_);
    controls->addWidget(pause_);
    controls->addStretch();
    controls->addWidget(export_button);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addWidget(chart_, 1);
    layout->addWidget(pan_);

    if (source == Source::Recording) {
        follow_->hide();
        pause_->hide();
    }

    connect(span_box_, &QComboBox::currentIndexChanged, this, [this] { redraw(); });
    connect(follow_, &QPushButton::toggled, this, &TrendWindow::set_following);
    connect(pause_, &QPushButton::toggled, this, &TrendWindow::set_paused);
    connect(export_button, &QPushButton::clicked, this, &TrendWindow::ask_and_export);
    connect(pan_, &QScrollBar::valueChanged, this, &TrendWindow::pan_to);
    // setValue() clamps to the bar's range and a changed value goes on to pan_to(), so the wheel
    // obeys the same rules as dragging.
    connect(chart_, &TrendChart::panned, this,
            [this](int notches) { pan_->setValue(pan_->value() + notches * pan_->singleStep()); });
    // The plot's width is known only once the chart has laid itself out;
    // queued, so the redraw runs after that layout rather than inside it.
    connect(chart_->chart(), &QChart::plotAreaChanged, this, &TrendWindow::refresh,
            Qt::QueuedConnection);
}

TrendWindow::Span TrendWindow::span() const {
    return static_cast<Span>(span_box_->currentIndex());
}

void TrendWindow::set_span(Span span) {
    span_box_->setCurrentIndex(static_cast<int>(span));
}

void TrendWindow::set_following(bool follow) {
    // The end is taken while following_ is still true, because view_range() depends on it.
    if (!follow && following_) {
        view_end_ = view_range().t1;
    }
    following_ = follow;
    {
        const QSignalBlocker quiet(follow_);
        follow_->setChecked(follow);
    }
    redraw();
}

void TrendWindow::set_paused(bool paused) {
    paused_ = paused;
    {
        const QSignalBlocker quiet(pause_);
        pause_->setChecked(paused);
    }
    pause_->setText(paused ? tr("Resume") : tr("Pause"));
    // Resuming draws what arrived meanwhile; when pausing, refresh() returns at once because
    // paused_ is already set.
    refresh();
}

void TrendWindow::export_png(const QString& path) {
    // Opened as presets and recordings are, then handed to the image writer,
    // so what is checked is what gets written.
    int fd = -1;
    try {
        // Both kinds of failure become ExportError, the one type ask_and_export() catches.
        fd = session::open_regular(std::filesystem::path(path.toStdU16String()),
                                   session::OpenFor::Replacing);
    } catch (const session::NotRegularFile& e) {
        throw ExportError(e.what());
    } catch (const std::system_error& e) {
        throw ExportError(tr("Could not write %1: %2")
                              .arg(path, QString::fromStdString(e.code().message()))
                              .toStdString());
    }
    QFile file;
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        // Until open() succeeds the descriptor is still this method's to close; afterwards
        // AutoCloseHandle leaves that to file.
        session::close_descriptor(fd);
        throw ExportError(tr("Could not write %1").arg(path).toStdString());
    }
    // The format is named because a device has no file extension to go by. flush() brings out
    // write errors that buffering would hold back, and error() is read after close() so that a
    // failure there counts too.
    const bool saved = chart_->grab().save(&file, "PNG") && file.flush();
    file.close();
    if (!saved || file.error() != QFileDevice::NoError) {
        throw ExportError(tr("Could not write %1").arg(path).toStdString());
    }
}

void TrendWindow::ask_and_export() {
    const QString path = QFileDialog::getSaveFileName(
        this, tr("Export PNG"), QStringLiteral("trends.png"), tr("PNG images (*.png)"));
    // Empty when the dialog was cancelled.
    if (path.isEmpty()) {
        return;
    }
    try {
        export_png(path);
    } catch (const ExportError& e) {
        QMessageBox::warning(this, tr("Export PNG"), QString::fromStdString(e.what()));
    }
}

void TrendWindow::refresh() {
    // Nothing is drawn that nobody sees: a minimised window is still
    // "visible" to Qt.
    if (paused_ || !isVisible() || window()->isMinimized()) {
        return;
    }
    redraw();
}

void TrendWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        // Restoring the window draws what refresh() skipped while it was minimised.
        refresh();
    }
}

void TrendWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh();
}

void TrendWindow::set_overlay(const trend::History* history, std::chrono::milliseconds shift) {
    overlay_ = history;
    overlay_shift_ = shift;
    chart_->set_overlay(history, shift);
    // redraw() compares revision numbers, not which history or shift they belong to, so a new
    // overlay with an equal revision could pass for one already drawn.
    drawn_once_ = false;
    refresh();
}

bool TrendWindow::nothing_to_show() const {
    return history_.empty() && (overlay_ == nullptr || overlay_->empty());
}

// Needs data in at least one run: view_range() and update_pan_bar() check nothing_to_show() first,
// and pan_to() relies on the bar's empty range. An overlay starting at 09:00 with a shift of one
// hour counts as 10:00.
trend::Time TrendWindow::earliest() const {
    if (overlay_ == nullptr || overlay_->empty()) {
        return history_.earliest();
    }
    const trend::Time other = overlay_->earliest() + overlay_shift_;
    return history_.empty() ? other : std::min(history_.earliest(), other);
}

trend::Time TrendWindow::latest() const {
    if (overlay_ == nullptr || overlay_->empty()) {
        return history_.latest();
    }
    const trend::Time other = overlay_->latest() + overlay_shift_;
    return history_.empty() ? other : std::max(history_.latest(), other);
}

TrendWindow::Range TrendWindow::view_range() const {
    const trend::Time last = nothing_to_show() ? trend::wall_clock_now() : latest();
    if (span() == Span::All) {
        const trend::Time first = nothing_to_show() ? last : earliest();
        // With 20 s of data the start moves back to 60 s before the newest sample, so
        // stepped_end() gets a span of at least a minute.
        const trend::Time start = std::min(first, last - kShortestSpan);
        return {start, stepped_end(start, last)};
    }
    const milliseconds length = kSpanLengths[static_cast<std::size_t>(span())];
    // A view that does not follow keeps its end, but never past the newest sample.
    const trend::Time end = following_ ? following_end(last, length) : std::min(view_end_, last);
    return {end - length, end};
}

void TrendWindow::update_pan_bar() {
    // setRange() and setValue() can emit valueChanged, which pan_to() would take for the user's
    // doing and switch following on or off.
    const QSignalBlocker quiet(pan_);
    if (span() == Span::All || nothing_to_show()) {
        pan_->setRange(0, 0);
        pan_->setEnabled(false);
        return;
    }
    // In whole seconds from the oldest entry to where the view starts.
    const milliseconds length = kSpanLengths[static_cast<std::size_t>(span())];
    // 25 minutes of data in a ten-minute view give 900 s. Data shorter than the view would go
    // negative; 0 disables the bar instead.
    const int last_start = std::max(0, whole_seconds(latest() - earliest() - length));
    pan_->setEnabled(last_start > 0);
    pan_->setRange(0, last_start);
    pan_->setPageStep(whole_seconds(length));
    pan_->setSingleStep(std::max(1, whole_seconds(length) / 10));
    const Range r = view_range();
    // Comes after setRange(), or the value would be clamped to the old limits.
    pan_->setValue(following_ ? last_start : whole_seconds(r.t0 - earliest()));
}

void TrendWindow::pan_to(int position) {
    // The far end means following again. This also catches All, whose range is 0 to 0, before
    // kSpanLengths is indexed.
    if (position >= pan_->maximum()) {
        set_following(true);
        return;
    }
    const milliseconds length = kSpanLengths[static_cast<std::size_t>(span())];
    // Position 120 in a ten-minute view ends 720 s after the oldest entry; view_range() takes the
    // length off again.
    view_end_ = earliest() + seconds{position} + length;
    // Cleared directly, since set_following(false) would overwrite view_end_ with the end of the
    // old view.
    following_ = false;
    {
        const QSignalBlocker quiet(follow_);
        follow_->setChecked(false);
    }
    redraw();
}

void TrendWindow::redraw() {
    update_pan_bar();
    const Range range = view_range();
    const int width = chart_->plot_width();
    const std::uint64_t overlay_revision = overlay_ == nullptr ? 0 : overlay_->revision();
    // Width counts because the thinning aims at one column per pixel; the same data needs thinning
    // anew after a resize.
    if (drawn_once_ && drawn_revision_ == history_.revision() &&
        drawn_overlay_revision_ == overlay_revision && drawn_ == range && drawn_width_ == width) {
        return;
    }
    chart_->draw(range.t0, range.t1);
    drawn_once_ = true;
    drawn_revision_ = history_.revision();
    drawn_overlay_revision_ = overlay_revision;
    drawn_ = range;
    drawn_width_ = width;
}

}  // namespace openframe::ui
