// File -> Publish...: the broker address, the CA to trust and the
// credentials file, checked before the dialog closes. The password itself is
// never typed here: it stays in its file or the environment.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QLineEdit>

#include <optional>

#include "publish/publisher.h"

namespace openframe::ui {

struct PublishChoice {
    QString url;  // empty: stop publishing
    QString ca_file;
    QString auth_file;
};

class PublishDialog final : public QDialog {
    Q_OBJECT
  public:
    PublishDialog(const PublishChoice& shown, QWidget* parent = nullptr);

    PublishChoice choice() const;
    // What the choice stands for once accepted; nothing to stop publishing.
    const std::optional<publish::PublishOptions>& options() const { return options_; }

    void accept() override;

  private:
    void show_problem(const QString& text);

    QLineEdit* url_;
    QLineEdit* ca_;
    QLineEdit* auth_;
    QLabel* problem_;
    std::optional<publish::PublishOptions> options_;
};

}  // namespace openframe::ui
