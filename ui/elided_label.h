// A one-line label that cuts a text too long for it with an ellipsis; the
// whole text stays its text() and its tooltip, so nothing is lost to the
// operator.
#pragma once

#include <QLabel>

namespace openframe::ui {

class ElidedLabel final : public QLabel {
    Q_OBJECT
  public:
    using QLabel::QLabel;

    // Sets the text and, when it does not fit, the tooltip to the whole of it.
    void set_full_text(const QString& text);

    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void update_tooltip();
};

}  // namespace openframe::ui
