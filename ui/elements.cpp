/*
 * Carries the engine's values to Qt widgets: the element classes forward texts, positions and
 * colours, and TShape paints the status rectangle itself. Most setters compare with what is
 * already there first, since values arrive repeatedly and a needless repaint or restyle costs
 * time.
 */
#include "ui/elements.h"

#include <QPainter>

#include <algorithm>

namespace openframe::ui {

namespace {

constexpr int kShapePenWidth = 3;

// Updating a text that did not change would still repaint, three times a second.
template <typename W>
void set_text_if_changed(W* widget, const std::string& text) {
    // Latin-1 maps each byte to one character, so no byte value is rejected.
    const QString q = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    if (widget->text() != q) {
        widget->setText(q);
    }
}

}  // namespace

QColor to_qcolor(engine::Rgb c) {
    return QColor(c.r, c.g, c.b);
}

TShape::TShape(QWidget* parent) : QWidget(parent) {}

void TShape::set_fill(QColor fill) {
    if (fill != fill_) {
        fill_ = fill;
        update();
    }
}

void TShape::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QPen pen(QColor(128, 128, 128));
    pen.setWidth(kShapePenWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(fill_);
    // The pen is centred on the outline; keep all of it inside the widget.
    const int inset = kShapePenWidth / 2;
    // With a width of 100 the inset is 1 and the outline runs from 1 to 98; the pen adds a pixel
    // on either side and so covers 0 to 99.
    p.drawRect(rect().adjusted(inset, inset, -inset - 1, -inset - 1));
}

void set_bar_colour(QProgressBar* bar, const QColor& colour) {
    const QString sheet = QStringLiteral(
                              "QProgressBar { border: 1px solid palette(mid); background: "
                              "palette(base); }"
                              "QProgressBar::chunk { background-color: %1; }")
                              .arg(colour.name());
    if (bar->styleSheet() != sheet) {
        bar->setStyleSheet(sheet);
    }
}

void set_default_bar_colour(QProgressBar* bar) {
    set_bar_colour(bar, bar->palette().color(QPalette::Highlight));
}

void BarElement::set_position(int position) {
    // QProgressBar ignores a value outside its range; clamped, 120 on a bar of 0 to 100 shows as
    // full instead of leaving the old position.
    b_->setValue(std::clamp(position, b_->minimum(), b_->maximum()));
}

void LabelElement::set_text(const std::string& text) {
    set_text_if_changed(l_, text);
}

void BoxElement::set_text(const std::string& text) {
    set_text_if_changed(e_, text);
    // setText() leaves the cursor at the end, which would scroll a long text's beginning out of
    // view.
    e_->setCursorPosition(0);
}

}  // namespace openframe::ui
