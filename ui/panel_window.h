// The control panel window: its controls, and one handler per event.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <memory>
#include <vector>

#include "engine/poll_cycle.h"
#include "link/serial_link.h"
#include "ui/elements.h"

namespace openframe::ui {

using namespace std::chrono_literals;

constexpr auto kTickInterval = 50ms;
inline constexpr const char* kWriteFailedText =
    "Could not write to COM port. Application will close!";

class TMainForm final : public QWidget, private link::WriteFailureSink {
    Q_OBJECT
  public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // Handlers, named after their control and event.
    void FormCreate();
    void BOClick();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void TBfreqChange() { engine_.TBfreqChange(); }
    void TBpowerChange() { engine_.TBpowerChange(); }
    void TBpwmpChange() { engine_.TBpwmpChange(); }
    void TBpwmrChange() { engine_.TBpwmrChange(); }
    void TBsweepChange() { engine_.TBsweepChange(); }
    void TdsChange() { engine_.TdsChange(); }
    void TBtrrChange() { engine_.TBtrrChange(); }
    void Timer1Timer();

    const engine::PollCycle& engine() const { return engine_; }
    link::SerialLink& port() { return CP; }

    // Setting rows.
    QLabel *Label2, *Label5, *Label8, *Label11, *Label14, *Label19, *Label24;
    QSlider *TBfreq, *TBpower, *TBpwmp, *TBpwmr, *TBsweep, *Tds, *TBtrr;
    QLineEdit *Efreq, *Epower, *Epwmp, *Epwmr, *Esweep, *Eds, *Etrr;
    QLabel *min, *Label1, *Label3, *Label4, *Label6, *Label7, *Label9, *Label10, *Label12, *Label13,
        *Label17, *Label18, *Label22, *Label23;
    // Measurement column.
    QLabel *Label20, *Label16, *Label21, *Label15, *Lacc, *Label25;
    QProgressBar *PBP, *PBC, *PBT, *PB, *PBacc;
    QLineEdit *Ephase, *Ecurent, *Etracking, *Epoti, *Eacc, *Esr;
    // Status, port and buttons.
    QLabel* Ls;
    TShape* Sh;
    QLabel* Lcpb;
    QComboBox* CB;
    QPushButton *BO, *Button4, *Button5, *Button3, *Button2, *Button1;
    QLabel* Image1;
    QTimer* Timer1;

  private:
    void build_controls();  // window setup, kept apart from the handlers
    void connect_handlers();
    engine::PanelElements panel_elements();
    engine::PanelElements build_panel() {
        build_controls();
        return panel_elements();
    }
    void write_failed(const engine::LinkError& error) override;
    void show_error(const engine::LinkError& error);

    link::SerialLink CP;
    std::vector<std::unique_ptr<engine::Slider>> slider_elements_;
    std::vector<std::unique_ptr<engine::ProgressBar>> bar_elements_;
    std::vector<std::unique_ptr<engine::TextElement>> text_elements_;
    std::unique_ptr<engine::Shape> shape_element_;
    engine::PollCycle engine_;
    // Qt's modal boxes keep dispatching timer events; a tick must never run
    // inside another tick or under a message box.
    int hold_ticks_ = 0;
    // After a failed write the program is ending: nothing more is read or shown.
    bool ending_ = false;
};

}  // namespace openframe::ui
