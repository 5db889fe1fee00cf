// Building the window: controls, their places and their first state.
#include <QFontDatabase>
#include <QFontInfo>
#include <QSerialPortInfo>

#include <algorithm>

#include "ui/banner.h"
#include "ui/panel_window.h"

namespace openframe::ui {

namespace {

// The client area that setFixedSize applies. Coordinates below are relative to it, so the lowest
// control must end at or above 570.
constexpr int kClientWidth = 492;
constexpr int kClientHeight = 570;
constexpr int kFirstLeft = 270;
constexpr int kFirstTop = 113;
constexpr int kFontPixels = 11;

// Returns the widget with its own type, so a control can be created, named and placed in one
// expression. Without a width the widget takes the size its content asks for, so its text must be
// set before this call, as label() does.
template <typename W>
W* place(W* w, const char* name, int left, int top, int width = -1, int height = -1) {
    w->setObjectName(QString::fromLatin1(name));
    // Only the width is tested: a caller that gives a width must give a height too, and a height
    // given without a width is replaced.
    if (width < 0) {
        w->adjustSize();
        width = w->width();
        height = w->height();
    }
    w->setGeometry(left, top, width, height);
    return w;
}

QLabel* label(QWidget* parent, const char* name, const char* caption, int left, int top) {
    return place(new QLabel(QString::fromLatin1(caption), parent), name, left, top);
}

// The box shows its own object name, such as "Efreq", until a first value is written into it.
QLineEdit* box(QWidget* parent, const char* name, int left, int top, int width) {
    auto* e = place(new QLineEdit(parent), name, left, top, width, 21);
    e->setText(QString::fromLatin1(name));
    return e;
}

QSlider* slider(QWidget* parent, const char* name, int top, const engine::SettingInfo& info) {
    auto* s = place(new QSlider(Qt::Horizontal, parent), name, 16, top, 150, 33);
    // The range goes first because QSlider clamps a value to its current range, 0 to 99 by
    // default; a start position of 150 set earlier would end up as 99.
    s->setRange(info.minimum, info.maximum);
    s->setValue(info.start_position);
    s->setTickPosition(QSlider::TicksBelow);
    s->setTickInterval(info.maximum - info.minimum);  // a tick at each end only
    // A click beside the handle moves a tenth of the range. Integer division gives 25 for a range
    // of 255 and 0 for a range of 5, which the lower bound turns into 1.
    s->setPageStep(std::max(1, (info.maximum - info.minimum) / 10));
    s->setAccessibleName(QString::fromLatin1(info.caption));
    return s;
}

// QProgressBar ignores a value outside its range instead of clipping it, so a setValue above
// maximum leaves the bar where it was.
QProgressBar* bar(QWidget* parent, const char* name, const char* caption, int top, int maximum) {
    auto* b = place(new QProgressBar(parent), name, 328, top, 150, 17);
    b->setRange(0, maximum);
    // A new QProgressBar holds a value below its minimum, meaning no progress yet; 0 makes it a
    // real reading at the empty end.
    b->setValue(0);
    b->setTextVisible(false);
    b->setAccessibleName(QString::fromLatin1(caption));
    return b;
}

QPushButton* button(QWidget* parent, const char* name, const char* caption, int left, int top) {
    return place(new QPushButton(QString::fromLatin1(caption), parent), name, left, top, 75, 25);
}

// QFontInfo describes the font the system really picked, so a missing family shows up as an
// inexact match. The general system font then stands in, and needs the pixel size again because it
// brings its own; fixed positions leave little room for larger text.
QFont panel_font() {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(kFontPixels);
    if (!QFontInfo(font).exactMatch()) {
        font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        font.setPixelSize(kFontPixels);
    }
    return font;
}

}  // namespace

// Must run before panel_elements, which reads the pointers set here. Each control gets the form as
// its parent, so Qt deletes it with the form and nothing here needs a delete.
void TMainForm::build_controls() {
    setWindowTitle(QStringLiteral("Open frame control panel"));
    // CustomizeWindowHint switches off the default title bar buttons, so only the hints listed
    // here apply: title, system menu and close, without minimize or maximize.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // Controls sit at absolute positions without a layout, so a resized window would not rearrange
    // them.
    setFixedSize(kClientWidth, kClientHeight);
    move(kFirstLeft, kFirstTop);
    // Set before any control exists: children inherit the font, and label() measures its text with
    // it.
    setFont(panel_font());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    setPalette(pal);
    setAutoFillBackground(true);

    using engine::Setting;
    // Indexed in row order, 0 for frequency to 6 for tracking range. A slider given the wrong
    // index would take the range and start position of another setting.
    const auto& k = engine::kSettings;
    // Seven rows, 64 pixels apart; the boxes of some rows sit 8 pixels lower.
    Label2 = label(this, "Label2", "Frequency", 24, 8);
    TBfreq = slider(this, "TBfreq", 24, k[0]);
    Efreq = box(this, "Efreq", 192, 24, 113);
    min = label(this, "min", "min", 24, 56);
    Label1 = label(this, "Label1", "max", 144, 56);
    Label5 = label(this, "Label5", "Power", 24, 72);
    TBpower = slider(this, "TBpower", 88, k[1]);
    Epower = box(this, "Epower", 192, 88, 113);
    Label3 = label(this, "Label3", "min", 24, 120);
    Label4 = label(this, "Label4", "max", 144, 120);
    // Row n, counted from 0, has its caption at 8 + 64n, its slider 16 lower and its limit labels
    // 48 lower. Here n is 2: 136, 152 and 184. The box is 16 or 24 below the caption, in this row
    // 24, so 160.
    Label8 = label(this, "Label8", "PWM period", 24, 136);
    TBpwmp = slider(this, "TBpwmp", 152, k[2]);
    Epwmp = box(this, "Epwmp", 192, 160, 113);
    Label6 = label(this, "Label6", "min", 24, 184);
    Label7 = label(this, "Label7", "max", 144, 184);
    Label11 = label(this, "Label11", "PWM ratio", 24, 200);
    TBpwmr = slider(this, "TBpwmr", 216, k[3]);
    Epwmr = box(this, "Epwmr", 192, 224, 113);
    Label9 = label(this, "Label9", "min", 24, 248);
    Label10 = label(this, "Label10", "max", 144, 248);
    Label14 = label(this, "Label14", "Fast sweeping", 24, 264);
    TBsweep = slider(this, "TBsweep", 280, k[4]);
    Esweep = box(this, "Esweep", 192, 288, 113);
    Label12 = label(this, "Label12", "min", 24, 312);
    Label13 = label(this, "Label13", "max", 144, 312);
    Label19 = label(this, "Label19", "Sweeping", 24, 328);
    Tds = slider(this, "Tds", 344, k[5]);
    Eds = box(this, "Eds", 192, 344, 113);
    Label17 = label(this, "Label17", "min", 24, 376);
    Label18 = label(this, "Label18", "max", 144, 376);
    Label24 = label(this, "Label24", "Tracking range", 24, 392);
    TBtrr = slider(this, "TBtrr", 408, k[6]);
    Etrr = box(this, "Etrr", 192, 408, 113);
    Label22 = label(this, "Label22", "min", 24, 440);
    Label23 = label(this, "Label23", "max", 144, 440);

    Label20 = label(this, "Label20", "Phase", 328, 8);
    // The last argument is the value at which the bar is full, and it differs between meters: 350
    // fills half of PBC, whose maximum is 700, but about a third of PBP.
    PBP = bar(this, "PBP", "Phase", 24, 1000);
    Ephase = box(this, "Ephase", 328, 48, 65);
    Label16 = label(this, "Label16", "Curent", 328, 72);
    PBC = bar(this, "PBC", "Curent", 88, 700);
    Ecurent = box(this, "Ecurent", 328, 112, 65);
    Label21 = label(this, "Label21", "Tracking", 328, 144);
    PBT = bar(this, "PBT", "Tracking", 160, 60);
    Etracking = box(this, "Etracking", 328, 184, 65);
    Label15 = label(this, "Label15", "Poti", 328, 208);
    PB = bar(this, "PB", "Poti", 224, 100);
    Epoti = box(this, "Epoti", 328, 248, 65);
    Lacc = label(this, "Lacc", "AC current", 328, 280);
    PBacc = bar(this, "PBacc", "AC current", 296, 1000);
    Eacc = box(this, "Eacc", 328, 320, 65);
    Label25 = label(this, "Label25", "Version", 328, 352);
    Esr = box(this, "Esr", 328, 368, 65);
    for (QProgressBar* b : {PBP, PBC, PBT, PB, PBacc}) {
        set_default_bar_colour(b);
    }

    // Sized for this first text. Without a layout, a later setText alone does not resize the
    // label.
    Ls = label(this, "Ls", "Status - unknown", 392, 352);
    Sh = place(new TShape(this), "Sh", 216, 440, 73, 17);
    Sh->setAccessibleName(QStringLiteral("Status"));
    Lcpb = label(this, "Lcpb", "COM port busy", 408, 384);

    CB = place(new QComboBox(this), "CB", 24, 464, 89, 21);
    // Editable, so a port that is not listed can be typed; NoInsert keeps Enter from adding the
    // typed text to the list.
    CB->setEditable(true);
    CB->setInsertPolicy(QComboBox::NoInsert);
    CB->setAccessibleName(QStringLiteral("Port"));
    for (int n = 1; n <= 10; ++n) {
        CB->addItem(QStringLiteral("COM%1").arg(n));
    }
    // Then the ports this machine really has, so an adapter can be picked.
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        // findText gives -1 when there is no match, so a real COM3 is not listed twice while a
        // ttyUSB0 is appended.
        if (CB->findText(info.portName()) < 0) {
            CB->addItem(info.portName());
        }
    }
    BO = button(this, "BO", "Connect", 128, 464);
    Button4 = button(this, "Button4", "Start", 216, 464);
    Button5 = button(this, "Button5", "Stop", 296, 464);
    Button3 = button(this, "Button3", "Write", 400, 400);
    Button2 = button(this, "Button2", "Read", 400, 432);
    Button1 = button(this, "Button1", "Exit", 400, 464);

    // Ends flush with the window's lower edge: 497 + 73 = 570.
    Image1 = place(new QLabel(this), "Image1", 24, 497, 449, 73);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setPixmap(draw_banner());
    Image1->setAccessibleName(QStringLiteral("Open frame generator"));

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Qt's default coarse timer may be off by 5 percent, 2.5 ms on a 50 ms tick. The timer is only
    // configured here, not started.
    Timer1->setTimerType(Qt::PreciseTimer);
    Timer1->setInterval(kTickInterval);
}

// Wraps the controls in the adapters the engine works with. The form owns the adapters and the
// result holds plain pointers to them; they are declared before engine_, so they are destroyed
// after it. Meant to run once, since a second call would append a second set.
engine::PanelElements TMainForm::panel_elements() {
    engine::PanelElements e;
    // Both arrays follow the order of the settings table, because index i ties slider, box and
    // setting together. A new setting needs an entry in each at the same position.
    QSlider* const sliders[] = {TBfreq, TBpower, TBpwmp, TBpwmr, TBsweep, Tds, TBtrr};
    QLineEdit* const boxes[] = {Efreq, Epower, Epwmp, Epwmr, Esweep, Eds, Etrr};
    for (std::size_t i = 0; i < engine::kSettingCount; ++i) {
        slider_elements_.push_back(std::make_unique<SliderElement>(sliders[i]));
        // The pointer stays valid when the vector grows: reallocation moves the unique_ptr, not
        // the element it owns.
        e.sliders[i] = slider_elements_.back().get();
        text_elements_.push_back(std::make_unique<BoxElement>(boxes[i]));
        e.boxes[i] = text_elements_.back().get();
    }
    auto bar_of = [this](QProgressBar* b) {
        bar_elements_.push_back(std::make_unique<BarElement>(b));
        return bar_elements_.back().get();
    };
    auto box_of = [this](QLineEdit* b) {
        text_elements_.push_back(std::make_unique<BoxElement>(b));
        return text_elements_.back().get();
    };
    // Labels and boxes share one vector because the engine sees both as a TextElement.
    auto label_of = [this](QLabel* l) {
        text_elements_.push_back(std::make_unique<LabelElement>(l));
        return text_elements_.back().get();
    };
    e.PBP = bar_of(PBP);
    e.PBC = bar_of(PBC);
    e.PBT = bar_of(PBT);
    e.PB = bar_of(PB);
    e.PBacc = bar_of(PBacc);
    e.Ephase = box_of(Ephase);
    e.Ecurent = box_of(Ecurent);
    e.Etracking = box_of(Etracking);
    e.Epoti = box_of(Epoti);
    e.Eacc = box_of(Eacc);
    e.Esr = box_of(Esr);
    e.Lacc = label_of(Lacc);
    e.Ls = label_of(Ls);
    e.Lcpb = label_of(Lcpb);
    shape_element_ = std::make_unique<ShapeElement>(Sh);
    e.Sh = shape_element_.get();
    return e;
}

}  // namespace openframe::ui
