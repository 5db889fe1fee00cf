// A window of its own with the board's readings over time. It only reads the
// history, which its owner fills; refresh() after each reading keeps it
// current at the cost of one thinned redraw, and none while hidden, minimised
// or paused.
#pragma once

#include <QComboBox>
#include <QPushButton>
#include <QScrollBar>
#include <QWidget>

#include <chrono>
#include <stdexcept>

#include "trend/history.h"
#include "ui/trend_chart.h"

namespace openframe::ui {

// The plot could not be exported; what() is the text shown to the operator.
class ExportError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class TrendWindow final : public QWidget {
    Q_OBJECT

  public:
    // How much time the plot spans, in the order the selector offers them.
    enum class Span { Minute, TenMinutes, Hour, All };

    // Live: a window of its own, following the board. Recording: a part of
    // another window, showing a finished run, everything in view at first;
    // nothing there follows or pauses.
    enum class Source { Live, Recording };

    explicit TrendWindow(const trend::History& history, QWidget* parent = nullptr,
                         Source source = Source::Live);

    // Another run drawn dashed under this one, its times moved by shift.
    // The view spans both.
    void set_overlay(const trend::History* history, std::chrono::milliseconds shift);

    Span span() const;
    void set_span(Span span);

    // Following keeps the newest data at the right edge; panning back stops it.
    bool following() const { return following_; }
    void set_following(bool follow);

    // Paused, the view stands still; the history keeps filling.
    bool paused() const { return paused_; }
    void set_paused(bool paused);

    // Writes the plot as it is shown. Throws ExportError when the file cannot
    // be written, or names anything but a regular file: a FIFO, a device, a
    // directory or a socket is refused without waiting on it.
    void export_png(const QString& path);

    TrendChart& chart() { return *chart_; }
    QScrollBar& pan_bar() { return *pan_; }

  public slots:
    void refresh();

  protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    struct Range {
        trend::Time t0;
        trend::Time t1;
        friend bool operator==(const Range&, const Range&) = default;
    };

    void redraw();
    Range view_range() const;
    // The time span of the history and the overlay together.
    bool nothing_to_show() const;
    trend::Time earliest() const;
    trend::Time latest() const;
    void update_pan_bar();
    void pan_to(int position);
    void ask_and_export();

    const trend::History& history_;
    const trend::History* overlay_ = nullptr;
    std::chrono::milliseconds overlay_shift_{};
    TrendChart* chart_;
    QComboBox* span_box_;
    QPushButton* follow_;
    QPushButton* pause_;
    QScrollBar* pan_;
    bool following_ = true;
    bool paused_ = false;
    // The right edge of the view while not following.
    trend::Time view_end_{};
    // What is on screen, so a refresh with nothing new costs nothing.
    std::uint64_t drawn_revision_ = 0;
    std::uint64_t drawn_overlay_revision_ = 0;
    Range drawn_{};
    int drawn_width_ = 0;
    bool drawn_once_ = false;
};

}  // namespace openframe::ui
