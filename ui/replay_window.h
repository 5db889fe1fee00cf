// A recorded run in a window of its own: the trend view over the file's
// times, read-only, and another run to compare it with, drawn dashed and
// lined up at each run's first Start (or first row, when it never started).
#pragma once

#include <QDateTimeEdit>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <chrono>
#include <memory>

#include "trend/replay.h"
#include "ui/trend_window.h"

namespace openframe::ui {

class ReplayWindow final : public QWidget {
    Q_OBJECT

  public:
    // file names the run in the title; the window owns nothing of its parent.
    ReplayWindow(std::shared_ptr<const trend::Replay> replay, const QString& file,
                 QWidget* parent = nullptr);
    ~ReplayWindow() override;

    TrendWindow& trend() { return *trend_; }
    const trend::Replay& replay() const { return *replay_; }

    // Reads another recording and draws it under this one.
    void compare_with(const QString& file);
    const trend::Replay* compared() const { return compared_.get(); }
    // How far the compared run's times are moved to line up with this one's.
    std::chrono::milliseconds shift() const { return shift_; }

    // When a run is taken to begin: its first Start, else its first row.
    static trend::Time anchor_of(const trend::Replay& replay);

    // Reads the recording again, keeping what the bound holds from from on.
    void show_part_from(trend::Time from);

  private:
    void show_part(std::shared_ptr<const trend::Replay> replay);
    void show_compared(std::shared_ptr<const trend::Replay> replay, const QString& file);
    void ask_and_compare();
    void update_note();

    std::shared_ptr<const trend::Replay> replay_;
    std::shared_ptr<const trend::Replay> compared_;
    QString file_;
    QString compared_file_;
    std::chrono::milliseconds shift_{};
    QLabel* note_;
    QWidget* part_row_;
    QDateTimeEdit* part_from_;
    TrendWindow* trend_;
};

}  // namespace openframe::ui
