// The window's handlers: each wires one control event to the engine or port.
#include "ui/panel_window.h"

#include <QApplication>
#include <QMessageBox>

#include "engine/protocol.h"
#include "ui/error_display.h"

namespace openframe::ui {

namespace {

// Holds ticks back for as long as it lives.
class TickHold {
  public:
    explicit TickHold(int& count) : count_(count) { ++count_; }
    ~TickHold() { --count_; }
    TickHold(const TickHold&) = delete;
    TickHold& operator=(const TickHold&) = delete;

  private:
    int& count_;
};

}  // namespace

TMainForm::TMainForm(QWidget* parent) : QWidget(parent), engine_(CP, build_panel()) {
    CP.set_write_failure_sink(this);
    connect_handlers();
    FormCreate();
    Timer1->start();
}

TMainForm::~TMainForm() = default;

void TMainForm::connect_handlers() {
    connect(BO, &QPushButton::clicked, this, &TMainForm::BOClick);
    connect(Button1, &QPushButton::clicked, this, &TMainForm::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TMainForm::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TMainForm::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TMainForm::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &TMainForm::Button5Click);
    connect(TBfreq, &QSlider::valueChanged, this, &TMainForm::TBfreqChange);
    connect(TBpower, &QSlider::valueChanged, this, &TMainForm::TBpowerChange);
    connect(TBpwmp, &QSlider::valueChanged, this, &TMainForm::TBpwmpChange);
    connect(TBpwmr, &QSlider::valueChanged, this, &TMainForm::TBpwmrChange);
    connect(TBsweep, &QSlider::valueChanged, this, &TMainForm::TBsweepChange);
    connect(Tds, &QSlider::valueChanged, this, &TMainForm::TdsChange);
    connect(TBtrr, &QSlider::valueChanged, this, &TMainForm::TBtrrChange);
    connect(Timer1, &QTimer::timeout, this, &TMainForm::Timer1Timer);
}

void TMainForm::FormCreate() {
    CB->setCurrentText(QStringLiteral("COM1"));
    engine_.start();  // bar colours, step 0, "waiting......." in the setting boxes
}

void TMainForm::BOClick() {
    try {
        CP.set_port_name(CB->currentText().toStdString());
        CP.open();
    } catch (const engine::LinkError&) {
        // A port that does not open leaves the panel idle, "COM port busy" in view.
    }
}

void TMainForm::Button1Click() {
    close();
}

void TMainForm::Button2Click() {
    engine_.restart();
}

void TMainForm::Button3Click() {
    CP.send_string(engine::action_frame(engine::Action::Write));
}

void TMainForm::Button4Click() {
    CP.send_string(engine::action_frame(engine::Action::Start));
}

void TMainForm::Button5Click() {
    CP.send_string(engine::action_frame(engine::Action::Stop));
}

void TMainForm::Timer1Timer() {
    if (hold_ticks_ > 0 || ending_) {
        return;
    }
    const TickHold hold(hold_ticks_);
    try {
        engine_.Timer1Timer();
    } catch (const engine::LinkError& error) {
        if (!ending_) {
            show_error(error);
        }
    }
}

void TMainForm::show_error(const engine::LinkError& error) {
    {
        const TickHold hold(hold_ticks_);
        show_error_display(this, error.what());
    }
    // A port that fails once usually keeps failing (an adapter pulled out, a
    // board powered off): close it rather than trap the operator in a box per
    // tick. Connect resumes the cycle at the step where it stood.
    CP.close();
    Lcpb->setVisible(true);
}

void TMainForm::write_failed(const engine::LinkError&) {
    const TickHold hold(hold_ticks_);
    ending_ = true;
    QMessageBox box(QMessageBox::Warning, windowTitle(), QString::fromLatin1(kWriteFailedText),
                    QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("WriteFailed"));
    box.exec();
    close();
}

}  // namespace openframe::ui
