// The main window on any screen: at 100, 150 and 200 % (ctest runs this
// program once per QT_SCALE_FACTOR) no text of the panel or the status bar is
// cut, in any language shipped; and under a dark palette, as under the light
// one, the bars, the status shape and the texts stand out from what they are
// drawn on by WCAG's ratios.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTest>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/settings.h"
#include "tests/ui/window_fixture.h"
#include "ui/contrast.h"
#include "ui/language.h"
#include "ui/main_window.h"
#include "ui/panel_display.h"
#include "ui/panel_layout.h"
#include "ui/status_shape.h"

using namespace openframe;

namespace {

// The text as drawn: a single '&' marks a mnemonic and takes no room.
QString drawn(QString text) {
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    return text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
}

// Where the widget's style lays out its text.
QRect text_area(const QWidget& w) {
    if (const auto* edit = qobject_cast<const QLineEdit*>(&w)) {
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.rect = edit->contentsRect();
        option.lineWidth =
            edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
        const QMargins margins = edit->textMargins();
        // QLineEdit keeps 2 pixels clear either side of its text.
        return edit->style()
            ->subElementRect(QStyle::SE_LineEditContents, &option, edit)
            .adjusted(margins.left() + 2, margins.top(), -margins.right() - 2, -margins.bottom());
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(&w)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const bool check = qobject_cast<const QCheckBox*>(button) != nullptr;
        return button->style()->subElementRect(
            check ? QStyle::SE_CheckBoxContents : QStyle::SE_PushButtonContents, &option, button);
    }
    const auto& label = static_cast<const QLabel&>(w);
    return label.contentsRect().adjusted(label.margin(), label.margin(), -label.margin(),
                                         -label.margin());
}

QString text_of(const QWidget& w) {
    if (const auto* label = qobject_cast<const QLabel*>(&w)) {
        return label->text();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(&w)) {
        return drawn(button->text());
    }
    if (const auto* edit = qobject_cast<const QLineEdit*>(&w)) {
        return edit->text();
    }
    return {};
}

bool shows_text(const QWidget& w) {
    return qobject_cast<const QLabel*>(&w) != nullptr ||
           qobject_cast<const QPushButton*>(&w) != nullptr ||
           qobject_cast<const QCheckBox*>(&w) != nullptr ||
           qobject_cast<const QLineEdit*>(&w) != nullptr;
}

Qt::Alignment alignment_of(const QWidget& w) {
    if (const auto* label = qobject_cast<const QLabel*>(&w)) {
        return label->alignment();
    }
    if (const auto* edit = qobject_cast<const QLineEdit*>(&w)) {
        return edit->alignment();
    }
    return qobject_cast<const QCheckBox*>(&w) != nullptr ? Qt::AlignLeft | Qt::AlignVCenter
                                                         : Qt::AlignCenter;
}

// Where text lands in w, wrapped if w wraps it.
QRect text_rect(const QWidget& w, const QString& text) {
    const QRect area = text_area(w);
    const QFontMetrics metrics = w.fontMetrics();
    const auto* label = qobject_cast<const QLabel*>(&w);
    const QSize size =
        label != nullptr && label->wordWrap()
            ? metrics.boundingRect(QRect(0, 0, area.width(), 100000), Qt::TextWordWrap, text).size()
            : QSize(metrics.horizontalAdvance(text), metrics.height());
    return QStyle::alignedRect(w.layoutDirection(), alignment_of(w), size, area);
}

// Empty if text fits where w lays it out, else what does not fit.
QString misfit(const QWidget& w, const QString& text) {
    const QRect area = text_area(w);
    const QRect needs = text_rect(w, text);
    if (area.contains(needs)) {
        return {};
    }
    return QStringLiteral("needs %1x%2, has %3x%4")
        .arg(needs.width())
        .arg(needs.height())
        .arg(area.width())
        .arg(area.height());
}

// Each text widget of the panel and the status bar, visible now or not (the
// busy label, the AC current row show later).
std::vector<QWidget*> text_widgets(ui::MainWindow& window) {
    std::vector<QWidget*> found;
    for (QWidget* parent :
         {static_cast<QWidget*>(&window.panel()), static_cast<QWidget*>(window.statusBar())}) {
        for (QWidget* w : parent->findChildren<QWidget*>()) {
            if (shows_text(*w) && !text_of(*w).isEmpty()) {
                found.push_back(w);
            }
        }
    }
    return found;
}

QString name_of(const QWidget& w) {
    return w.objectName().isEmpty() ? QString::fromLatin1(w.metaObject()->className())
                                    : w.objectName();
}

QPalette dark_palette(QColor window, QColor base) {
    QPalette p(window, window);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window.lighter(120));
    p.setColor(QPalette::Text, Qt::white);
    p.setColor(QPalette::ButtonText, Qt::white);
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::Highlight, QColor(42, 130, 218));
    p.setColor(QPalette::HighlightedText, Qt::black);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, Qt::white);
    return p;
}

// The colours met on a row of an image, left to right, each run once: a bar
// half full shows at least its frame, its chunk and its empty part.
std::vector<QColor> runs(const QImage& image, int y) {
    std::vector<QColor> colours;
    for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        if (colours.empty() || colours.back() != c) {
            colours.push_back(c);
        }
    }
    return colours;
}

// Where a drawn object meets what it is drawn on: the best contrast among the
// pixels of the first logical pixel inside the object's edge. With a scale
// that is not whole, that edge may be one device pixel blended with the
// background and one that is not.
double edge_contrast(const QImage& image, int y, int background_x, int direction) {
    const QColor background = image.pixelColor(background_x, y);
    int x = background_x;
    while (x >= 0 && x < image.width() && image.pixelColor(x, y) == background) {
        x += direction;
    }
    double best = 1;
    const int device_pixels = static_cast<int>(std::ceil(image.devicePixelRatio()));
    for (int i = 0; i < device_pixels && x >= 0 && x < image.width(); ++i, x += direction) {
        best = std::max(best, ui::contrast_ratio(image.pixelColor(x, y), background));
    }
    return best;
}

}  // namespace

class ScreensTest : public QObject {
    Q_OBJECT

    QPalette light_;

  private slots:
    void initTestCase() { light_ = QApplication::palette(); }
    void cleanup() {
        QApplication::setPalette(light_);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void contrastRatio_data() {
        QTest::addColumn<QColor>("a");
        QTest::addColumn<QColor>("b");
        QTest::addColumn<double>("ratio");
        QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
        QTest::newRow("white on black") << QColor(Qt::white) << QColor(Qt::black) << 21.0;
        QTest::newRow("the same grey") << QColor(90, 90, 90) << QColor(90, 90, 90) << 1.0;
        QTest::newRow("red on white") << QColor(255, 0, 0) << QColor(Qt::white) << 4.00;
        QTest::newRow("green on white") << QColor(0, 128, 0) << QColor(Qt::white) << 5.14;
        QTest::newRow("pink on white") << QColor(255, 128, 128) << QColor(Qt::white) << 2.43;
        QTest::newRow("grey on #767676") << QColor(Qt::white) << QColor(118, 118, 118) << 4.54;
    }
    void contrastRatio() {
        QFETCH(QColor, a);
        QFETCH(QColor, b);
        QFETCH(double, ratio);
        QVERIFY2(std::abs(ui::contrast_ratio(a, b) - ratio) < 0.01,
                 qPrintable(QString::number(ui::contrast_ratio(a, b))));
        // A colour that stands out already is kept; one that does not moves
        // only as far as it must, keeping its hue.
        const QColor out = ui::standing_out(a, b, 3.0);
        QCOMPARE(out == a, ratio >= 3.0);
        if (ratio < 3.0 && a.saturation() > 0) {
            QVERIFY(ui::contrast_ratio(out, b) >= 3.0);
            QVERIFY(ui::contrast_ratio(out, b) < 3.1);
            QCOMPARE(out.hue(), a.hue());
        }
    }

    void textsFit_data() {
        QTest::addColumn<QString>("code");
        QTest::newRow("English") << QStringLiteral("en");
        QTest::newRow("German") << QStringLiteral("de");
        QTest::newRow("Spanish") << QStringLiteral("es");
    }
    // Each text fits where its widget lays it out, inside the widget's parent
    // and clear of the controls stacked above it, so that nothing is cut or
    // covered. The status label is tried with every status.
    void textsFit() {
        QFETCH(QString, code);
        const ui::PanelLanguage language(ui::choose_locale(code));
        const auto window = test_support::fresh_window();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        const std::vector<QWidget*> widgets = text_widgets(*window);
        QVERIFY(widgets.size() > 40);
        for (const QWidget* w : widgets) {
            const QString where =
                name_of(*w) + QStringLiteral(" \"") + text_of(*w) + QStringLiteral("\": ");
            const QString wrong = misfit(*w, text_of(*w));
            QVERIFY2(wrong.isEmpty(), qPrintable(where + wrong));
            const QRect text = text_rect(*w, text_of(*w)).translated(w->pos());
            QVERIFY2(w->parentWidget()->rect().contains(text),
                     qPrintable(where + QStringLiteral("outside its parent")));
            // Siblings later in the list are stacked above, and would cover it.
            const QObjectList& siblings = w->parentWidget()->children();
            for (qsizetype i = siblings.indexOf(w) + 1; i < siblings.size(); ++i) {
                const auto* other = qobject_cast<const QWidget*>(siblings[i]);
                if (other != nullptr && !other->isWindow()) {
                    QVERIFY2(!other->geometry().intersects(text),
                             qPrintable(where + QStringLiteral("under ") + name_of(*other)));
                }
            }
        }
        // What a setting's box shows in time: each value of its range, and
        // "waiting......." while it is read.
        for (const engine::Setting setting : engine::kAllSettings) {
            const QLineEdit* box = window->panel().findChild<QLineEdit*>(
                QString::fromLatin1(ui::kSettingRows[engine::index_of(setting)].box_name));
            const engine::SettingInfo& range = engine::info(setting);
            QStringList texts{ui::shown_value(engine::kWaitingText)};
            for (int value = range.minimum; value <= range.maximum; ++value) {
                texts << ui::shown_value(engine::setting_text(setting, value));
            }
            for (const QString& text : texts) {
                const QString wrong = misfit(*box, text);
                QVERIFY2(wrong.isEmpty(), qPrintable(text + QStringLiteral(": ") + wrong));
            }
        }
        const QLabel* status = control<QLabel>(*window, "Ls");
        for (const char status_code : {'0', '1', '2', '3', '4'}) {
            const QString text = ui::shown_text(engine::status_view(status_code)->text);
            const QString wrong = misfit(*status, text);
            QVERIFY2(wrong.isEmpty(), qPrintable(text + QStringLiteral(": ") + wrong));
        }
    }

    // The banner has a pixel for each of the screen's, not one blown up.
    void bannerIsDrawnAtTheScreensDensity() {
        const auto window = test_support::fresh_window();
        const QPixmap banner = control<QLabel>(*window, "Image1")->pixmap();
        QCOMPARE(banner.devicePixelRatio(), window->devicePixelRatioF());
        QCOMPARE(banner.deviceIndependentSize().toSize(), QSize(445, 68));
    }

    void coloursStandOut_data() {
        QTest::addColumn<QPalette>("palette");
        QTest::addColumn<bool>("after");
        QTest::newRow("light") << QApplication::palette() << false;
        const QPalette dark = dark_palette(QColor(53, 53, 53), QColor(42, 42, 42));
        QTest::newRow("dark") << dark << false;
        QTest::newRow("dark, switched to while open") << dark << true;
        QTest::newRow("black") << dark_palette(QColor(20, 20, 20), Qt::black) << false;
        // Where the status shape's grey pen itself is lost.
        QTest::newRow("mid grey") << dark_palette(QColor(118, 118, 118), QColor(100, 100, 100))
                                  << false;
    }
    // Each bar's chunk and the status shape meet the background they are
    // drawn on 3:1 apart (where a fixed colour cannot, its edge does), and
    // every text 4.5:1 apart from its own.
    void coloursStandOut() {
        QFETCH(QPalette, palette);
        QFETCH(bool, after);
        if (!after) {
            QApplication::setPalette(palette);
        }
        const auto window = test_support::fresh_window();
        if (after) {
            QApplication::setPalette(palette);
        }
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));

        auto* potentiometer = control<QProgressBar>(*window, "PB");
        for (auto* bar : window->panel().findChildren<QProgressBar*>()) {
            bar->setValue(bar->maximum() / 2);
            const QImage image = bar->grab().toImage();
            const int y = image.height() / 2;
            const double ratio = edge_contrast(image, y, image.width() - 3, -1);
            QVERIFY2(ratio >= ui::kGraphicsContrast,
                     qPrintable(bar->objectName() + QStringLiteral(": ") + QString::number(ratio)));
            QVERIFY2(runs(image, y).size() >= 3, qPrintable(bar->objectName()));
        }
        // The potentiometer's low colour, which only a reading shows.
        ui::set_bar_colour(*potentiometer, ui::to_qcolor(engine::kPotentiometerLow));
        const QImage low = potentiometer->grab().toImage();
        QVERIFY(edge_contrast(low, low.height() / 2, low.width() - 3, -1) >= ui::kGraphicsContrast);

        auto* shape = control<ui::StatusShape>(*window, "Sh");
        for (const engine::Rgb fill : {engine::kRed, engine::kGreen, engine::kYellow}) {
            shape->set_fill(ui::to_qcolor(fill));
            const QImage image =
                window->panel().grab(shape->geometry().adjusted(-4, -4, 4, 4)).toImage();
            const int y = image.height() / 2;
            const double ratio = std::min(edge_contrast(image, y, 0, 1),
                                          edge_contrast(image, y, image.width() - 1, -1));
            QVERIFY2(ratio >= ui::kGraphicsContrast,
                     qPrintable(ui::to_qcolor(fill).name() + QStringLiteral(": ") +
                                QString::number(ratio)));
        }

        // A control that cannot be used now (Start with no port open) is
        // greyed on purpose; WCAG asks nothing of it.
        for (const QWidget* w : text_widgets(*window)) {
            if (!w->isEnabled()) {
                continue;
            }
            const QPalette& p = w->palette();
            const double ratio =
                ui::contrast_ratio(p.color(w->foregroundRole()), p.color(w->backgroundRole()));
            QVERIFY2(ratio >= ui::kTextContrast,
                     qPrintable(name_of(*w) + QStringLiteral(": ") + QString::number(ratio)));
        }
        // The labels have no background of their own: the panel's shows.
        const QPalette& panel = window->panel().palette();
        QCOMPARE(panel.color(QPalette::Window), panel.color(QPalette::Button));
    }
};

QTEST_MAIN(ScreensTest)
#include "tst_screens.moc"
