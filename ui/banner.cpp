/*
 * Paints the banner into a pixmap from back to front: gradient, grid, sweep curve, then the text
 * on the left. Coordinates are in points of a 445 x 68 area, and the device pixel ratio alone
 * decides how many pixels lie behind them.
 */
#include "ui/banner.h"

#include <QCoreApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

#include "engine/frequency.h"
#include "ui/language.h"

namespace openframe::ui {

namespace {

constexpr int kWidth = 445;
constexpr int kHeight = 68;

// A burst of the generator's output: a sine whose frequency sweeps up, as the
// board's does across its band.
QPainterPath sweep_path(QRectF area) {
    QPainterPath path;
    const double mid = area.center().y();
    const double amp = area.height() / 2.0;
    double phase = 0.0;
    // Includes both ends: the banner's area is 235 wide, which gives 236 points, with t running
    // from 0 to 1.
    for (int x = 0; x <= static_cast<int>(area.width()); ++x) {
        const double t = x / area.width();
        // The phase is summed step by step so the curve stays continuous while its frequency
        // changes. The step grows from 0.18 to 0.73 radians per point, so a cycle shrinks from
        // about 35 points to about 9.
        phase += 0.18 + 0.55 * t * t;
        // Zero at both ends and one in the middle, so the burst swells and fades on the centre
        // line.
        const double envelope = std::sin(std::numbers::pi * t);
        const QPointF p(area.left() + x, mid - amp * envelope * std::sin(phase));
        if (x == 0) {
            path.moveTo(p);
        } else {
            path.lineTo(p);
        }
    }
    return path;
}

}  // namespace

QPixmap draw_banner(qreal device_pixel_ratio) {
    // Drawn at the screen's own pixel density: a pixmap scaled up after
    // drawing blurs the banner's text at 150 and 200 %.
    QPixmap pixmap(QSize(kWidth, kHeight) * device_pixel_ratio);
    // Must be set before the painter opens, so that it draws in points. At a ratio of 2 the pixmap
    // has 890 x 136 pixels and the coordinates below stay the same.
    pixmap.setDevicePixelRatio(device_pixel_ratio);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(0, 0, 0, kHeight);
    sky.setColorAt(0.0, QColor(18, 38, 64));
    sky.setColorAt(1.0, QColor(6, 14, 26));
    p.fillRect(QRect(0, 0, kWidth, kHeight), sky);

    p.setPen(QPen(QColor(40, 70, 100), 1));
    for (int x = 200; x < kWidth; x += 20) {
        p.drawLine(x, 6, x, kHeight - 6);
    }
    // Lines fall at 14, 34 and 54; the middle one is also the centre line of the sweep, whose area
    // runs from 8 to 60.
    for (int y = 14; y < kHeight; y += 20) {
        p.drawLine(200, y, kWidth - 8, y);
    }
    p.setPen(QPen(QColor(90, 220, 140), 1.6));
    p.drawPath(sweep_path(QRectF(200, 8, kWidth - 210, kHeight - 16)));

    QFont title(QStringLiteral("Sans Serif"));
    // Sized in pixels, not typographic points, so the text fits its fixed rectangles whatever the
    // font DPI.
    title.setPixelSize(20);
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor(235, 240, 245));
    p.drawText(QRect(14, 8, 190, 28), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("OPEN FRAME"));
    QFont sub(QStringLiteral("Sans Serif"));
    sub.setPixelSize(11);
    p.setFont(sub);
    p.setPen(QColor(150, 180, 210));
    p.drawText(QRect(14, 36, 190, 16), Qt::AlignLeft | Qt::AlignVCenter,
               QCoreApplication::translate("Banner", "Generator control panel"));
    // The range comes from the first and last entries of the frequency table, so it follows the
    // engine's band.
    p.drawText(QRect(14, 50, 190, 14), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("%1 \u2013 %2 kHz")
                   .arg(shown_value(engine::khz_text(0)),
                        shown_value(engine::khz_text(engine::kLastFrequencyIndex))));
    return pixmap;
}

}  // namespace openframe::ui
