// F12 stops the output from every window of the program, dialogs included.
// The Board menu's Stop carries the key as an application shortcut, which a
// modal window (the scan, a message box, a file dialog) blocks; while one is
// open the key is taken here and sent to the same action.
#pragma once

#include <QAction>
#include <QKeySequence>
#include <QObject>

namespace openframe::ui {

inline const QKeySequence kStopKey{Qt::Key_F12};

class StopKey final : public QObject {
    Q_OBJECT
  public:
    // Gives stop its key and watches the whole application for it.
    StopKey(QAction& stop, QObject* parent);
    ~StopKey() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QAction& stop_;
};

}  // namespace openframe::ui
