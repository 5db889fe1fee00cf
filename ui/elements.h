// The window's controls seen through the engine's panel element interfaces.
#pragma once

#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSlider>
#include <QWidget>

#include <optional>

#include "engine/panel.h"

namespace openframe::ui {

QColor to_qcolor(engine::Rgb c);

// The rectangle that shows the status: a fill and a grey pen 3 pixels wide.
class TShape final : public QWidget {
    Q_OBJECT
  public:
    explicit TShape(QWidget* parent = nullptr);
    void set_fill(QColor fill);
    QColor fill() const { return fill_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor fill_{Qt::red};
};

// The bar colour goes into a style sheet: native styles ignore the palette
// for the chunk, and the operator relies on these exact colours.
void set_bar_colour(QProgressBar* bar, const QColor& colour);
void set_default_bar_colour(QProgressBar* bar);

class SliderElement final : public engine::Slider {
  public:
    explicit SliderElement(QSlider* s) : s_(s) {}
    int minimum() const override { return s_->minimum(); }
    int maximum() const override { return s_->maximum(); }
    int position() const override { return s_->value(); }
    // QSlider clamps and emits valueChanged (wired to the change handler)
    // synchronously, and only when the value really changes.
    void set_position(int position) override { s_->setValue(position); }

  private:
    QSlider* s_;
};

class BarElement final : public engine::ProgressBar {
  public:
    explicit BarElement(QProgressBar* b) : b_(b) {}
    void set_position(int position) override;
    int position() const override { return b_->value(); }
    // Restyling a widget is costly; the potentiometer bar is coloured on every reply.
    void set_colour(engine::Rgb colour) override {
        if (!colour_ || !(*colour_ == colour)) {
            colour_ = colour;
            set_bar_colour(b_, to_qcolor(colour));
        }
    }
    void set_visible(bool visible) override { b_->setVisible(visible); }

  private:
    QProgressBar* b_;
    std::optional<engine::Rgb> colour_;
};

class LabelElement final : public engine::TextElement {
  public:
    explicit LabelElement(QLabel* l) : l_(l) {}
    void set_text(const std::string& text) override;
    void set_visible(bool visible) override { l_->setVisible(visible); }

  private:
    QLabel* l_;
};

class BoxElement final : public engine::TextElement {
  public:
    explicit BoxElement(QLineEdit* e) : e_(e) {}
    void set_text(const std::string& text) override;
    void set_visible(bool visible) override { e_->setVisible(visible); }

  private:
    QLineEdit* e_;
};

class ShapeElement final : public engine::Shape {
  public:
    explicit ShapeElement(TShape* s) : s_(s) {}
    void set_fill(engine::Rgb colour) override { s_->set_fill(to_qcolor(colour)); }

  private:
    TShape* s_;
};

}  // namespace openframe::ui
