/*
 * Paints a label's text shortened to the current width while text() keeps the whole, and
 * recomputes the tooltip whenever the text or the size changes.
 */
#include "ui/elided_label.h"

#include <QPainter>
#include <QStyle>

namespace openframe::ui {

void ElidedLabel::set_full_text(const QString& text) {
    setText(text);
    update_tooltip();
}

// Shrinks with the window instead of widening it for a long text.
QSize ElidedLabel::minimumSizeHint() const {
    // A minimum width of 0 lets a layout squeeze the label; the height stays that of QLabel.
    return {0, QLabel::minimumSizeHint().height()};
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
    style()->drawItemText(&painter, area, static_cast<int>(alignment()), palette(), isEnabled(),
                          shown, foregroundRole());
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    update_tooltip();
}

void ElidedLabel::update_tooltip() {
    const bool cut = fontMetrics().horizontalAdvance(text()) > contentsRect().width();
    // An empty tooltip removes the one left from a narrower size.
    setToolTip(cut ? text() : QString());
}

}  // namespace openframe::ui
