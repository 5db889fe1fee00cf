// Watches for modal message boxes from inside whatever event loop runs, and
// answers them after a while: no human, no hang.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <vector>

class BoxWatcher : public QObject {
  public:
    struct Seen {
        QString name;
        QString text;
        QMessageBox::Icon icon;
    };

    // Each box is left up for hold_ms before OK is pressed, so a test can see
    // whether anything runs (or nests) underneath it.
    explicit BoxWatcher(int hold_ms = 300) : hold_ms_(hold_ms) {
        connect(&timer_, &QTimer::timeout, this, &BoxWatcher::poll);
        timer_.start(10);
    }

    std::vector<Seen> seen;
    int most_at_once = 0;
    std::function<void()> while_up;  // called on each poll while a box is up

  private:
    void poll() {
        std::vector<QMessageBox*> boxes;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(w); box != nullptr && box->isVisible()) {
                boxes.push_back(box);
            }
        }
        most_at_once = std::max(most_at_once, static_cast<int>(boxes.size()));
        for (QMessageBox* box : boxes) {
            if (!box->property("watched").isValid()) {
                box->setProperty("watched", true);
                seen.push_back({box->objectName(), box->text(), box->icon()});
                // OK, or for a question its default answer.
                QTimer::singleShot(hold_ms_, box, [box] {
                    QAbstractButton* answer = box->button(QMessageBox::Ok);
                    if (answer == nullptr) {
                        answer = box->defaultButton();
                    }
                    if (answer != nullptr) {
                        answer->click();
                    }
                });
            }
            if (while_up) {
                while_up();
            }
        }
    }

    int hold_ms_;
    QTimer timer_;
};
