// The rectangle that shows the board's status: a fill and a pen 3 pixels
// wide, grey unless grey is lost against the panel.
#pragma once

#include <QColor>
#include <QWidget>

namespace openframe::ui {

class StatusShape final : public QWidget {
    Q_OBJECT
  public:
    explicit StatusShape(QWidget* parent = nullptr);
    void set_fill(QColor fill);
    QColor fill() const { return fill_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor fill_{Qt::red};
};

}  // namespace openframe::ui
