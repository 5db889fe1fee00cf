// What the poll cycle needs of the line to the board. Serial ports and network
// links implement it; the cycle never knows which one it drives.
#pragma once

#include <cstddef>
#include <span>
#include <stdexcept>
#include <string_view>

namespace openframe::engine {

// A failure of the link; what() is the text shown to the operator, reason()
// the system's own words for it ("Connection reset by peer"), when known.
class LinkError : public std::runtime_error {
  public:
    explicit LinkError(const std::string& text, std::string reason = {})
        : std::runtime_error(text), reason_(std::move(reason)) {}
    const std::string& reason() const { return reason_; }

  private:
    std::string reason_;
};

class Link {
  public:
    virtual ~Link() = default;

    virtual bool connected() const = 0;

    // Returns at once with what has already arrived, at most buffer.size()
    // bytes, copied to the start of buffer; the rest stays for the next read.
    // Throws LinkError when the line fails.
    virtual std::size_t read(std::span<char> buffer) = 0;

    // Writes one frame and waits until it is out or its time is up. Throws
    // LinkError when it cannot be written.
    virtual void write(std::string_view frame) = 0;

    // Lets go of the port; connected() is false afterwards.
    virtual void close() = 0;
};

}  // namespace openframe::engine
