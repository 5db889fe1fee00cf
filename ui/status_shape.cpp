#include "ui/status_shape.h"

#include <QPainter>

#include "ui/contrast.h"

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
    // The fill is the board's status colour and stays that colour; yellow on
    // a light panel or green on a dark one hardly stands out, so the pen is
    // what marks the shape off, in grey where grey stands out enough.
    QPen pen(
        standing_out(QColor(128, 128, 128), palette().color(QPalette::Window), kGraphicsContrast));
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
