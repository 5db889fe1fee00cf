/*
 * Drives the main window with a pseudo-terminal in the board's place, and checks what the operator
 * sees, which bytes reach the other end and where the polling cycle stands. Each test starts with
 * a new window, shown by init() and destroyed by cleanup(). Tests that need a port connect through
 * the window's own controls, then wait for a step of the cycle or drain what was already sent, so
 * that what they read next follows from their own action. The terminal never answers, so these
 * tests cover the panel's side of the talk and its behaviour with a silent or vanished board.
 * Where exact bytes are compared, the cycle's timer is stopped around the action and started again
 * if the test goes on to need it.
 */
#include <QApplication>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "engine/protocol.h"
#include "tests/support/pty.h"
#include "tests/ui/box_watcher.h"
#include "tests/ui/panel_controls.h"
#include "tests/ui/window_fixture.h"
#include "ui/main_window.h"
#include "ui/window_geometry.h"

using namespace openframe;

using engine::Setting;
using test_support::Pty;
using ui::SettingRow;

namespace {

// What the board has received within wait_ms, with the panel running meanwhile.
std::string drain(Pty& pty, int wait_ms = 0) {
    // qWait runs the event loop, so the panel's timer and port go on working during the wait. A
    // plain sleep would hold back the very bytes the test is waiting for.
    return pty.drain(std::chrono::milliseconds(wait_ms), [] { QTest::qWait(2); });
}

}  // namespace

class WindowTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<ui::MainWindow> form;

    // Goes through the Connect button with the terminal's path, and returns with the port open but
    // the first poll frame not necessarily sent. Tests that depend on the cycle follow it with
    // wait_for_step() or drain().
    void connect_to(const Pty& pty) {
        test_support::press_connect(*form, pty.path());
        QVERIFY(form->connection().is_open());
    }
    // Runs ticks until the cycle stands at step (a QTRY poll could step over it).
    void wait_for_step(int step) {
        QElapsedTimer t;
        t.start();
        // A look every 2 ms against a tick of 50 ms sees each step as it passes. The 5 s limit
        // keeps a stalled cycle from hanging the run; the comparison after the loop then fails and
        // prints the step it stuck at.
        while (form->connection().poll_step() != step && t.elapsed() < 5000) {
            QTest::qWait(2);
        }
        QCOMPARE(form->connection().poll_step(), step);
    }

  private slots:
    // Geometry, focus and visibility are settled only once the window is exposed, so no test body
    // runs before that.
    void init() {
        form = test_support::fresh_window();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    void cleanup() { form.reset(); }

    void windowAfterCreate() {
        QCOMPARE(form->windowTitle(), QStringLiteral("Open frame control panel"));
        const QWidget* panel = control<QWidget>(*form, "MainForm");
        QCOMPARE(panel->size(), QSize(492, 570));
        QCOMPARE(form->pos(), QPoint(270, 113));
        // Equal minimum and maximum sizes are what keep the window from being resized.
        QCOMPARE(form->minimumSize(), form->maximumSize());
        const auto flags = form->windowFlags();
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(flags & Qt::WindowSystemMenuHint);
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        // The size is set in pixels, not points, so the screen's DPI setting does not change how
        // much room a text needs in the fixed layout.
        QCOMPARE(panel->font().pixelSize(), 11);
        QCOMPARE(panel->palette().color(QPalette::Window),
                 panel->palette().color(QPalette::Button));

        QCOMPARE(control<QComboBox>(*form, "CB")->currentText(), QStringLiteral("COM1"));
        // The box must take typed text: the tests connect by putting a device path into it that is
        // not in its list.
        QVERIFY(control<QComboBox>(*form, "CB")->isEditable());
        for (int n = 1; n <= 10; ++n) {
            QCOMPARE(control<QComboBox>(*form, "CB")->itemText(n - 1),
                     QStringLiteral("COM%1").arg(n));
        }
        for (QLineEdit* box :
             {control<QLineEdit>(*form, "Efreq"), control<QLineEdit>(*form, "Epower"),
              control<QLineEdit>(*form, "Epwmp"), control<QLineEdit>(*form, "Epwmr"),
              control<QLineEdit>(*form, "Esweep"), control<QLineEdit>(*form, "Eds"),
              control<QLineEdit>(*form, "Etrr")}) {
            // These seven boxes belong to the settings and say that a value is awaited, while the
            // boxes checked next show their own object names until a reading replaces them.
            QCOMPARE(box->text(), QStringLiteral("waiting......."));
        }
        for (const char* name : {"Ephase", "Ecurent", "Etracking", "Epoti", "Eacc", "Esr"}) {
            QCOMPARE(control<QLineEdit>(*form, name)->text(), QString::fromLatin1(name));
        }
        QCOMPARE(control<QLabel>(*form, "Ls")->text(), QStringLiteral("Status - unknown"));
        QCOMPARE(control<ui::StatusShape>(*form, "Sh")->fill(), QColor(255, 0, 0));
        QVERIFY(control<QLabel>(*form, "Lcpb")->isVisible());
        QCOMPARE(control<QLabel>(*form, "Lcpb")->text(), QStringLiteral("COM port busy"));
        QCOMPARE(control<QTimer>(*form, "Timer1")->interval(), 50);
        QVERIFY(control<QTimer>(*form, "Timer1")->isActive());
        // Qt's default coarse timer may be off by 5 %, which is 2.5 ms of each 50 ms tick.
        QCOMPARE(control<QTimer>(*form, "Timer1")->timerType(), Qt::PreciseTimer);
        // The timer runs from the start, but without a port its ticks leave the cycle at its first
        // step.
        QCOMPARE(form->connection().poll_step(), 0);
        QVERIFY(!form->connection().is_open());
        QCOMPARE(control<QLabel>(*form, "Image1")->pixmap().size(), QSize(445, 68));
    }

    // The rows are named by the letter each setting has in the board's frames, as in "#04p010" for
    // power. Positions are those before any value has been read. The PWM period is the one range
    // that does not begin at 0.
    void sliders_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("position");
        QTest::newRow("f") << "TBfreq" << 0 << 255 << 255;
        QTest::newRow("p") << "TBpower" << 0 << 100 << 100;
        QTest::newRow("w") << "TBpwmp" << 1 << 100 << 100;
        QTest::newRow("m") << "TBpwmr" << 0 << 100 << 50;
        QTest::newRow("s") << "TBsweep" << 0 << 255 << 7;
        QTest::newRow("d") << "Tds" << 0 << 7 << 0;
        QTest::newRow("r") << "TBtrr" << 0 << 30 << 0;
    }
    void sliders() {
        QFETCH(QString, name);
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(int, position);
        auto* s = control<QSlider>(*form, name.toLatin1().constData());
        QCOMPARE(s->minimum(), minimum);
        QCOMPARE(s->maximum(), maximum);
        QCOMPARE(s->value(), position);
        QCOMPARE(s->orientation(), Qt::Horizontal);
        QCOMPARE(s->tickPosition(), QSlider::TicksBelow);
        // An interval as long as the range puts a tick at each end and none between: the PWM
        // period runs from 1 to 100, so its interval is 99 and its ticks stand at 1 and 100.
        QCOMPARE(s->tickInterval(), maximum - minimum);
    }

    void geometry_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("rect");  // width -1: a label sized by its text
        // Left, top, width and height, relative to the widget's parent. A width of -1 passes
        // through QRect unchanged, and geometry() tests for it.
        const struct {
            const char* name;
            int l, t, w, h;
        } rows[] = {
            {"TBfreq", 16, 24, 150, 33},   {"Efreq", 192, 24, 113, 21},
            {"Label2", 24, 8, -1, 0},      {"min", 24, 56, -1, 0},
            {"Label1", 144, 56, -1, 0},    {"TBpower", 16, 88, 150, 33},
            {"Epower", 192, 88, 113, 21},  {"Label5", 24, 72, -1, 0},
            {"Label3", 24, 120, -1, 0},    {"Label4", 144, 120, -1, 0},
            {"TBpwmp", 16, 152, 150, 33},  {"Epwmp", 192, 160, 113, 21},
            {"Label8", 24, 136, -1, 0},    {"Label6", 24, 184, -1, 0},
            {"Label7", 144, 184, -1, 0},   {"TBpwmr", 16, 216, 150, 33},
            {"Epwmr", 192, 224, 113, 21},  {"Label11", 24, 200, -1, 0},
            {"Label9", 24, 248, -1, 0},    {"Label10", 144, 248, -1, 0},
            {"TBsweep", 16, 280, 150, 33}, {"Esweep", 192, 288, 113, 21},
            {"Label14", 24, 264, -1, 0},   {"Label12", 24, 312, -1, 0},
            {"Label13", 144, 312, -1, 0},  {"Tds", 16, 344, 150, 33},
            {"Eds", 192, 344, 113, 21},    {"Label19", 24, 328, -1, 0},
            {"Label17", 24, 376, -1, 0},   {"Label18", 144, 376, -1, 0},
            {"TBtrr", 16, 408, 150, 33},   {"Etrr", 192, 408, 113, 21},
            {"Label24", 24, 392, -1, 0},   {"Label22", 24, 440, -1, 0},
            {"Label23", 144, 440, -1, 0},  {"Label20", 328, 8, -1, 0},
            {"PBP", 328, 24, 150, 17},     {"Ephase", 328, 48, 65, 21},
            {"Label16", 328, 72, -1, 0},   {"PBC", 328, 88, 150, 17},
            {"Ecurent", 328, 112, 65, 21}, {"Label21", 328, 144, -1, 0},
            {"PBT", 328, 160, 150, 17},    {"Etracking", 328, 184, 65, 21},
            {"Label15", 328, 208, -1, 0},  {"PB", 328, 224, 150, 17},
            {"Epoti", 328, 248, 65, 21},   {"Lacc", 328, 280, -1, 0},
            {"PBacc", 328, 296, 150, 17},  {"Eacc", 328, 320, 65, 21},
            {"Label25", 328, 352, -1, 0},  {"Esr", 328, 368, 65, 21},
            {"Ls", 392, 352, -1, 0},       {"Sh", 216, 440, 73, 17},
            {"Lcpb", 408, 384, -1, 0},     {"CB", 24, 464, 89, 21},
            {"BO", 128, 464, 75, 25},      {"Button4", 216, 464, 75, 25},
            {"Button5", 296, 464, 75, 25}, {"Button3", 400, 400, 75, 25},
            {"Button2", 400, 432, 75, 25}, {"Button1", 400, 464, 75, 25},
            {"Image1", 24, 497, 449, 73},
        };
        // Each widget becomes a row of its own, so one that is misplaced is reported by name and
        // does not hide the others.
        for (const auto& r : rows) {
            QTest::newRow(r.name) << QString::fromLatin1(r.name) << QRect(r.l, r.t, r.w, r.h);
        }
    }
    void geometry() {
        QFETCH(QString, name);
        QFETCH(QRect, rect);
        const QRect actual = control<QWidget>(*form, name.toLatin1().constData())->geometry();
        // The width of such a label depends on the font, so only its corner is fixed. "Label2",
        // for example, must start at (24, 8) whatever size its text takes.
        if (rect.width() < 0) {
            QCOMPARE(actual.topLeft(), rect.topLeft());
        } else {
            QCOMPARE(actual, rect);
        }
    }

    // Labels are compared as they stand, buttons with their '&' taken out, since that marks the
    // shortcut letter and is not shown.
    void captions() {
        const struct {
            const char* name;
            const char* text;
        } rows[] = {{"Label2", "Frequency"},
                    {"Label5", "Power"},
                    {"Label8", "PWM period"},
                    {"Label11", "PWM ratio"},
                    {"Label14", "Fast sweeping"},
                    {"Label19", "Sweeping"},
                    {"Label24", "Tracking range"},
                    {"Label20", "Phase"},
                    {"Label16", "Curent"},
                    {"Label21", "Tracking"},
                    {"Label15", "Poti"},
                    {"Lacc", "AC current"},
                    {"Label25", "Version"},
                    {"min", "min"},
                    {"Label1", "max"},
                    {"Label22", "min"},
                    {"Label23", "max"}};
        for (const auto& r : rows) {
            QCOMPARE(control<QLabel>(*form, r.name)->text(), QString::fromLatin1(r.text));
        }
        const struct {
            const char* name;
            const char* text;
        } buttons[] = {{"BO", "Connect"},    {"Button4", "Start"}, {"Button5", "Stop"},
                       {"Button3", "Write"}, {"Button2", "Read"},  {"Button1", "Exit"}};
        for (const auto& b : buttons) {
            const QString text = control<QPushButton>(*form, b.name)->text();
            QCOMPARE(QString(text).remove(QLatin1Char('&')), QString::fromLatin1(b.text));
            // Alt and a letter press each button but Start, which starts the
            // output only from its focused button.
            QCOMPARE(QKeySequence::mnemonic(text).isEmpty(), b.text == std::string("Start"));
        }
    }

    // Tab's path in reading order, with no other control on the way.
    void tabOrder() {
        const char* const expected[] = {
            "CB",     "BO",      "TBfreq",    "Efreq",   "TBpower", "Epower",  "TBpwmp",
            "Epwmp",  "TBpwmr",  "Epwmr",     "TBsweep", "Esweep",  "Tds",     "Eds",
            "TBtrr",  "Etrr",    "Button4",   "Button5", "Button3", "Button2", "Button1",
            "Ephase", "Ecurent", "Etracking", "Epoti",   "Eacc",    "Esr"};
        QStringList walked;
        QWidget* const first = control<QWidget>(*form, "CB");
        QWidget* w = first;
        // The focus chain is a ring, so the walk begins at the port box and ends when it comes
        // back there. It is a do loop because the condition is false before the first step.
        do {
            // The port box's own line edit is part of it, not a stop of its own.
            const bool part = w->focusProxy() != nullptr || (w->parentWidget() != nullptr &&
                                                             w->parentWidget()->focusProxy() == w);
            // The chain also holds widgets that Tab passes by, such as labels, and these are left
            // out by their focus policy. Widgets that belong to another window are left out as
            // well.
            if ((w->focusPolicy() & Qt::TabFocus) != 0 && w->window() == form.get() && !part) {
                walked << w->objectName();
            }
            w = w->nextInFocusChain();
        } while (w != first);
        QStringList names;
        for (const char* name : expected) {
            names << QString::fromLatin1(name);
        }
        // Joined into one string each, so that a failure prints both paths whole and not just the
        // first name that differs.
        QCOMPARE(walked.join(QLatin1Char(' ')), names.join(QLatin1Char(' ')));
        // The walk follows the chain without moving the focus, so this still checks where it
        // stands when the window opens.
        QCOMPARE(QApplication::focusWidget(), first);
    }

    // The program puts its window back where the operator left it.
    void windowComesBackWhereItWasClosed() {
        form->move(QPoint(300, 150));
        // The position has to be stored before the next window restores it, so the close comes
        // first. The first window is hidden by this but not destroyed, and its size can still be
        // compared at the end.
        QVERIFY(form->close());
        ui::MainWindow next;
        // Done before show(), so that the window first appears at the restored place.
        ui::restore_geometry(next, QString::fromLatin1(ui::kMainWindowPlaceKey));
        next.show();
        QVERIFY(QTest::qWaitForWindowExposed(&next));
        QCOMPARE(next.pos(), QPoint(300, 150));
        QCOMPARE(next.size(), form->size());
    }

    // F12 sends Stop from the panel, from the trend window and from a modal
    // box over them, which blocks every other shortcut.
    void stopKeyFromEveryWindow() {
        Pty pty = Pty::board();
        connect_to(pty);
        // Takes away the frames sent just after connecting, which would otherwise stand before the
        // Stop frame.
        drain(pty, 100);
        form->show_trends();
        QWidget* trends = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QLatin1String("TrendWindow")) {
                trends = w;
            }
        }
        QVERIFY(trends != nullptr);
        QMessageBox box(QMessageBox::Information, QStringLiteral("box"), QStringLiteral("box"),
                        QMessageBox::Ok);
        // The box is shown with show(), not exec(), so the test goes on running while the box
        // blocks input to the other windows.
        box.setWindowModality(Qt::ApplicationModal);
        // The box has to come last: once it is up, the application's other windows can no longer
        // take ordinary input.
        for (QWidget* window :
             {static_cast<QWidget*>(form.get()), trends, static_cast<QWidget*>(&box)}) {
            window->show();
            window->activateWindow();
            // The key has to arrive in the window that is active, as it would for an operator; a
            // shortcut is matched against the active window.
            QVERIFY(QTest::qWaitForWindowActive(window));
            control<QTimer>(*form, "Timer1")->stop();  // nothing from the cycle in between
            QTest::keyClick(window, Qt::Key_F12);
            QCOMPARE(drain(pty, 50), std::string("@04stop\r"));
            // Started again so that the next window is tried with the cycle running up to the key
            // press.
            control<QTimer>(*form, "Timer1")->start();
        }
    }

    // The chunk really shows the colour the operator reads status from.
    void barColours() {
        const struct {
            QProgressBar* bar;
            QColor colour;
        } rows[] = {
            {control<QProgressBar>(*form, "PB"), QColor(255, 0, 0)},
            {control<QProgressBar>(*form, "PBP"), QColor(255, 128, 128)},
            {control<QProgressBar>(*form, "PBacc"), QColor(0, 128, 0)},
            {control<QProgressBar>(*form, "PBT"), QColor(0, 0, 0)},
            {control<QProgressBar>(*form, "PBC"), form->palette().color(QPalette::Highlight)}};
        for (const auto& r : rows) {
            // At its maximum the chunk covers the middle of the bar, where the pixel is taken. A
            // percentage drawn there could hide the colour, hence the check that no text is shown.
            r.bar->setValue(r.bar->maximum());
            const QImage image = r.bar->grab().toImage();
            QCOMPARE(image.pixelColor(image.width() / 2, image.height() / 2), r.colour);
            QVERIFY(!r.bar->isTextVisible());
        }
        const QImage shape = control<ui::StatusShape>(*form, "Sh")->grab().toImage();
        QCOMPARE(shape.pixelColor(shape.width() / 2, shape.height() / 2), QColor(255, 0, 0));
        // One pixel in from the left lies the outline, which stays grey while the middle carries
        // the status colour.
        QCOMPARE(shape.pixelColor(1, shape.height() / 2), QColor(128, 128, 128));
    }

    // With no port open there is no board to hold a move: the slider goes
    // back to where the board's value stands.
    void sliderMoveWithoutAPortIsRefused() {
        auto* slider = control<QSlider>(*form, "TBpwmp");
        const int before = slider->value();
        // setValue() sends the same change signal as a drag and works on a disabled slider too, so
        // the refusal itself is tested here and not just the greyed control. The slider is back at
        // 100 by the time the call returns.
        slider->setValue(37);
        QCOMPARE(slider->value(), before);
        QCOMPARE(form->connection().board().value(Setting::PwmPeriod), before);
        QVERIFY(!form->connection().board().pending(Setting::PwmPeriod));
    }

    void sliderMoveShowsTextAndMarksSetting() {
        Pty pty = Pty::board();
        connect_to(pty);
        // Lets the new connection get under way first, because moves made before its cycle starts
        // are dropped.
        wait_for_step(5);
        control<QSlider>(*form, "TBpwmp")->setValue(37);
        // The box follows the slider at once, without waiting for the board: a PWM period of 37
        // stands for 370 ms, so one step is 10 ms.
        QCOMPARE(control<QLineEdit>(*form, "Epwmp")->text(), QStringLiteral("370 ms"));
        QCOMPARE(form->connection().board().value(Setting::PwmPeriod), 37);
        // The move is marked as still to be sent, and the cycle's write slot will carry it to the
        // board.
        QVERIFY(form->connection().board().pending(Setting::PwmPeriod));
        control<QSlider>(*form, "Tds")->setValue(3);
        // The blank after the digit is part of the text shown and is compared too.
        QCOMPARE(control<QLineEdit>(*form, "Eds")->text(), QStringLiteral("3 "));
        control<QSlider>(*form, "TBfreq")->setValue(49);
        QCOMPARE(control<QLineEdit>(*form, "Efreq")->text(), QStringLiteral("20.447 kHz"));
    }

    void connectStartsTheCycle() {
        Pty pty = Pty::board();
        QVERIFY(test_support::let_ticks_pass(form->connection(), 3));
        QCOMPARE(form->connection().poll_step(), 0);  // idle until Connect
        connect_to(pty);
        // The wait gathers whatever the cycle sends in 400 ms, but only the first frame is of
        // interest. "%@04SR\r" is seven characters long, hence the substr.
        QCOMPARE(drain(pty, 400).substr(0, 7), std::string("%@04SR\r"));
        QVERIFY(!control<QLabel>(*form, "Lcpb")->isVisible());
        QCOMPARE(control<QLabel>(*form, "StatusText")->text(),
                 QStringLiteral("Connected to %1, 19200 baud, 8N1")
                     .arg(QString::fromStdString(pty.path())));
    }

    void connectFailureIsSilent() {
        // In place before the click, so that a box opened by the failed connect would be seen.
        BoxWatcher watcher;
        control<QComboBox>(*form, "CB")
            ->setCurrentText(QStringLiteral("/dev/openframe-no-such-port"));
        QTest::mouseClick(control<QPushButton>(*form, "BO"), Qt::LeftButton);
        QVERIFY(test_support::let_ticks_pass(form->connection(), 3));
        QVERIFY(!form->connection().is_open());
        QVERIFY(watcher.seen.empty());
        QVERIFY(control<QLabel>(*form, "Lcpb")->isVisible());
        // The reason goes to the status bar instead of a box. Only its beginning is compared, as
        // more text follows the path.
        QVERIFY2(control<QLabel>(*form, "StatusText")
                     ->text()
                     .startsWith("Connect failed: No such port: /dev/openframe-no-such-port. "),
                 qPrintable(control<QLabel>(*form, "StatusText")->text()));
        QVERIFY(control<QLabel>(*form, "Lcpb")
                    ->toolTip()
                    .startsWith("Unable to open com port (win error code: 2): No such port"));
    }

    // The Board menu runs the buttons' own handlers.
    void boardMenuSendsLikeTheButtons() {
        Pty pty = Pty::board();
        // Finds an action by the text the operator reads, with the '&' removed from a copy. When
        // none matches, qFatal ends the program, so the lambda never returns without an action.
        const auto action = [&](const char* text) {
            for (QAction* a : form->findChildren<QAction*>()) {
                if (a->text().remove(QLatin1Char('&')) == QLatin1String(text)) {
                    return a;
                }
            }
            qFatal("no action %s", text);
        };
        control<QComboBox>(*form, "CB")->setCurrentText(QString::fromStdString(pty.path()));
        action("Connect")->trigger();
        QVERIFY(form->connection().is_open());
        drain(pty, 100);
        // With the timer stopped, the three commands must arrive back to back, in the order they
        // were triggered.
        control<QTimer>(*form, "Timer1")->stop();
        action("Start")->trigger();
        action("Stop")->trigger();
        action("Write")->trigger();
        const std::string sent = drain(pty, 50);
        // The frames end in carriage returns, so a failure prints them escaped to keep the message
        // readable.
        QVERIFY2(sent == "@04start\r@04stop\r@04wr\r", engine::escape(sent).c_str());
        action("Read")->trigger();
        // Read sends no frame that is checked here; it puts the cycle back to step 0, where it
        // stays because the timer is still stopped.
        QCOMPARE(form->connection().poll_step(), 0);
    }

    void buttonsSendTheirFramesAtOnce() {
        Pty pty = Pty::board();
        connect_to(pty);
        drain(pty, 100);
        const struct {
            QPushButton* button;
            std::string frame;
        } rows[] = {{control<QPushButton>(*form, "Button3"), "@04wr\r"},
                    {control<QPushButton>(*form, "Button4"), "@04start\r"},
                    {control<QPushButton>(*form, "Button5"), "@04stop\r"}};
        for (const auto& r : rows) {
            control<QTimer>(*form, "Timer1")->stop();  // nothing from the cycle in between
            // The frame must leave with the click itself: the timer is stopped, so no later tick
            // could send it.
            QTest::mouseClick(r.button, Qt::LeftButton);
            QCOMPARE(drain(pty, 50), r.frame);
            control<QTimer>(*form, "Timer1")->start();
        }
    }

    void readRestartsTheFirstPass() {
        Pty pty = Pty::board();
        connect_to(pty);
        wait_for_step(5);
        // Leaves a move waiting to be sent, to show further down that Read keeps it although the
        // box goes back to its waiting text.
        control<QSlider>(*form, "TBpower")->setValue(60);
        QTest::mouseClick(control<QPushButton>(*form, "Button2"), Qt::LeftButton);
        QCOMPARE(form->connection().poll_step(), 0);
        QCOMPARE(control<QLineEdit>(*form, "Epower")->text(), QStringLiteral("waiting......."));
        QVERIFY(form->connection().board().pending(Setting::Power));
        // Throws away frames sent before the click, so that the one found next belongs to the new
        // pass.
        drain(pty);
        std::string sent;
        // The macro evaluates its condition again and again, so each try appends what has just
        // come in. A frame split between two reads is still found this way.
        QTRY_VERIFY_WITH_TIMEOUT((sent += drain(pty)).find("%@04SR\r") != std::string::npos, 2000);
    }

    void exitClosesTheWindow() {
        QTest::mouseClick(control<QPushButton>(*form, "Button1"), Qt::LeftButton);
        // Closing hides the window and leaves the object to its owner, so it can still be asked.
        QVERIFY(!form->isVisible());
    }

    // A port that fails is reported once, then closed; Connect begins anew.
    void readErrorShownOnceThenIdle() {
        auto pty = std::make_unique<Pty>(Pty::board());
        connect_to(*pty);
        wait_for_step(4);
        BoxWatcher watcher(400);
        int step_under_box = -1;
        bool stepped_under_box = false;
        // Runs while a box is up. The first call notes the step, later calls compare with it, and
        // the |= keeps a single deviation even if the cycle were back at the same step afterwards.
        watcher.while_up = [&] {
            if (step_under_box < 0) {
                step_under_box = form->connection().poll_step();
            }
            stepped_under_box |= form->connection().poll_step() != step_under_box;
        };
        pty->hang_up();
        QTRY_COMPARE_WITH_TIMEOUT(watcher.seen.size(), std::size_t{1}, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!form->connection().is_open(), 5000);
        // Taken once the port is closed. The cycle must still stand here after six more ticks, and
        // must leave this step after the new connection.
        const int held = form->connection().poll_step();
        QVERIFY(test_support::let_ticks_pass(form->connection(), 6));
        QCOMPARE(watcher.seen.size(), std::size_t{1});
        QCOMPARE(watcher.most_at_once, 1);
        QVERIFY(!stepped_under_box);
        QCOMPARE(watcher.seen[0].name, QStringLiteral("ErrorDisplay"));
        QCOMPARE(watcher.seen[0].icon, QMessageBox::Critical);
        // The error code differs between systems, so the comparison stops in front of it.
        QVERIFY2(watcher.seen[0].text.startsWith("ReadFile function failed (win error code: "),
                 qPrintable(watcher.seen[0].text));
        QVERIFY(control<QLabel>(*form, "Lcpb")->isVisible());
        QCOMPARE(form->connection().poll_step(), held);

        Pty again = Pty::board();
        connect_to(again);
        QTRY_VERIFY_WITH_TIMEOUT(form->connection().poll_step() != held, 2000);
        QVERIFY(!control<QLabel>(*form, "Lcpb")->isVisible());
    }

    // The write slot meets a dead port: one message, the port closed and
    // watched for, and the panel goes on.
    void writeFailureIsOneMessageAndThePanelStays() {
        auto pty = std::make_unique<Pty>(Pty::board());
        connect_to(*pty);
        wait_for_step(1);  // a new connection drops moves made before it
        wait_for_step(11);
        // Three moves are waiting when the port dies, so a message for each failed write would
        // show up as more than one box.
        control<QSlider>(*form, "TBpower")->setValue(10);
        control<QSlider>(*form, "TBpwmr")->setValue(20);
        control<QSlider>(*form, "TBtrr")->setValue(5);
        BoxWatcher watcher(200);
        pty->hang_up();
        QTRY_COMPARE_WITH_TIMEOUT(watcher.seen.size(), std::size_t{1}, 5000);
        QVERIFY(test_support::let_ticks_pass(form->connection(), 6));
        QCOMPARE(watcher.seen.size(), std::size_t{1});
        QVERIFY(form->isVisible());
        QVERIFY(!form->connection().is_open());
        // Either name is right: it depends on whether a write or a read is the first to meet the
        // dead port. The text is compared only for the write failure.
        QVERIFY(watcher.seen[0].name == QStringLiteral("WriteFailed") ||
                watcher.seen[0].name == QStringLiteral("ErrorDisplay"));
        if (watcher.seen[0].name == QStringLiteral("WriteFailed")) {
            QCOMPARE(watcher.seen[0].text, QStringLiteral("Could not write to COM port."));
        }
        QVERIFY(control<QLabel>(*form, "Lcpb")->isVisible());
    }

    // Before the port is open Start, Stop and Write could only fail and end
    // the program: they cannot be pressed, and come alive with the port.
    void actionsWaitForAnOpenPort() {
        BoxWatcher watcher(200);
        const char* buttons[] = {"Button3", "Button4", "Button5"};
        for (const char* name : buttons) {
            QVERIFY(!control<QPushButton>(*form, name)->isEnabled());
            // A click on a disabled button must do nothing. The ticks that follow give a late
            // error box time to appear before the watcher is asked.
            QTest::mouseClick(control<QPushButton>(*form, name), Qt::LeftButton);
        }
        QVERIFY(test_support::let_ticks_pass(form->connection(), 5));
        QVERIFY(watcher.seen.empty());
        QVERIFY(form->isVisible());
        QVERIFY(!form->connection().takes_commands());

        Pty pty = Pty::board();
        connect_to(pty);
        // Polled, because the buttons need not come alive in the same instant as the port. They do
        // not wait for an answer from the board, as this terminal gives none.
        QTRY_VERIFY_WITH_TIMEOUT(control<QPushButton>(*form, "Button4")->isEnabled(), 1000);
        for (const char* name : buttons) {
            QVERIFY(control<QPushButton>(*form, name)->isEnabled());
        }
    }

    // A slider takes the operator's hand only once the board's value for it
    // has been read: a silent board leaves every one where it cannot be moved.
    void slidersWaitForTheBoardsValue() {
        for (const SettingRow& row : ui::kSettingRows) {
            QVERIFY(!control<QSlider>(*form, row.slider_name)->isEnabled());
        }
        Pty pty = Pty::board();  // never answers
        connect_to(pty);
        // By this step a number of reads have gone unanswered, so the sliders are held back by the
        // missing values and not by a cycle that has yet to start.
        wait_for_step(14);
        // The slider is 150 by 33, so this point lies inside it, near the right end and at half
        // height. The click goes through the mouse because setValue() would move even a disabled
        // slider.
        QTest::mouseClick(control<QSlider>(*form, "TBpower"), Qt::LeftButton, {}, QPoint(140, 16));
        QCOMPARE(control<QSlider>(*form, "TBpower")->value(), 100);
        QVERIFY(!form->connection().board().pending(Setting::Power));
        for (const SettingRow& row : ui::kSettingRows) {
            QVERIFY(!control<QSlider>(*form, row.slider_name)->isEnabled());
        }
        // Empties the terminal without running the event loop, so the text read below holds what
        // the next eight ticks send.
        pty.drain(std::chrono::milliseconds(0));
        QVERIFY(test_support::let_ticks_pass(form->connection(), 8));
        // Frames that set a value begin with '#', as in "#04p080\r". None may appear, or the panel
        // would be writing its own starting values over the board's.
        QVERIFY(drain(pty).find('#') == std::string::npos);
    }
};

// Supplies the main() that creates the QApplication the widgets need and runs the private slots as
// tests. The moc file is included because a class with Q_OBJECT is defined in this source file and
// not in a header.
QTEST_MAIN(WindowTest)
#include "tst_window.moc"
