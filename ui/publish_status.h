// The panel's word on publishing: a label at the right of the status bar
// with the broker's state and the readings dropped while it was away, the
// latest message in its tooltip and on standard error.
#pragma once

#include <QLabel>

#include "publish/publisher.h"

namespace openframe::ui {

class PublishStatus final : public QLabel {
    Q_OBJECT
  public:
    PublishStatus(publish::Publisher& publisher, QWidget* parent = nullptr);

  private:
    void show_message(const QString& text);
    void refresh();

    publish::Publisher& publisher_;
};

}  // namespace openframe::ui
