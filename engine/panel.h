// The panel elements the engine drives. The window implements them with real
// controls; tests implement them in memory.
#pragma once

#include <cstdint>
#include <string>

namespace openframe::engine {

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

class Slider {
  public:
    virtual ~Slider() = default;
    virtual int minimum() const = 0;
    virtual int maximum() const = 0;
    virtual int position() const = 0;
    // Clamps into the range. When the position changes, the slider's change
    // handler runs before this returns; the same position runs nothing.
    virtual void set_position(int position) = 0;
};

class ProgressBar {
  public:
    virtual ~ProgressBar() = default;
    virtual void set_position(int position) = 0;  // clamps into the range
    virtual int position() const = 0;
    virtual void set_colour(Rgb colour) = 0;
    virtual void set_visible(bool visible) = 0;
};

// A label or a text box.
class TextElement {
  public:
    virtual ~TextElement() = default;
    virtual void set_text(const std::string& text) = 0;
    virtual void set_visible(bool visible) = 0;
};

class Shape {
  public:
    virtual ~Shape() = default;
    virtual void set_fill(Rgb colour) = 0;
};

}  // namespace openframe::engine
