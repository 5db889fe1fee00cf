#include "ui/status_shape.h"

#include <QPainter>

namespace openframe::ui {

namespace {

constexpr int kPenWidth = 3;
constexpr int kFadedAlpha = 70;

}  // namespace

StatusShape::StatusShape(QWidget* parent) : QWidget(parent) {}

void StatusShape::set_fill(QColor fill) {
    if (fill != fill_) {
        fill_ = fill;
        update();
    }
}

void StatusShape::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QPen pen(QColor(128, 128, 128));
    pen.setWidth(kPenWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    // Faded while the status it shows is old (no port, no answer).
    QColor fill = fill_;
    if (!isEnabled()) {
        fill.setAlpha(kFadedAlpha);
    }
    p.setBrush(fill);
    // The pen is centred on the outline; keep all of it inside the widget.
    const int inset = kPenWidth / 2;
    p.drawRect(rect().adjusted(inset, inset, -inset - 1, -inset - 1));
}

}  // namespace openframe::ui
