// What the poll cycle needs of the serial link.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace openframe::engine {

// A failure of the link; what() is the text shown to the operator.
class LinkError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class Link {
  public:
    virtual ~Link() = default;

    virtual bool connected() const = 0;

    // Returns at once with 0..count bytes that have already arrived, copied to
    // the start of buffer. Throws LinkError when the port fails.
    virtual std::size_t read(char* buffer, std::size_t count) = 0;

    // Sends one frame. A failure is handled by the implementation (it tells
    // the operator and ends the program); this never throws.
    virtual void send_string(std::string_view text) = 0;

    void send_data(int address, char letter, std::int32_t value);
};

}  // namespace openframe::engine
