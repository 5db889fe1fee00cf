// One side of a pseudo-terminal for tests. Either the test is the board: it holds the master and
// the panel opens the slave by path(). Or the test is the panel: it opens a slave that someone
// else (the simulated board) created. POSIX only, no Qt.
#pragma once

#include <termios.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace openframe::test_support {

// Generous: the machine running the tests may be loaded.
inline constexpr std::chrono::milliseconds kArrivalTimeout{5000};

// A pseudo-terminal call failed or the line would not take the bytes; what() says which.
class PtyError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct PtyOptions {
    // The slave starts in raw mode at 19200 baud, as a serial port is opened. Off, the line
    // keeps what the system gave it (line editing, echo, CR/LF translation).
    bool raw = true;
};

class Pty {
  public:
    // A new pseudo-terminal with the test on the board's side. The test also keeps the slave
    // open, as the simulated board does: its settings and unread input stay put while the panel
    // opens and closes it, and they can be inspected below.
    static Pty board(PtyOptions options = {});
    // The existing slave at `path`, with the test on the panel's side.
    static Pty panel(const std::string& path, PtyOptions options = {});

    ~Pty();
    Pty(Pty&& other) noexcept;
    Pty& operator=(Pty&&) = delete;
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    // The slave's device path.
    const std::string& path() const { return path_; }

    // Sends all of `bytes` to the other side or throws PtyError.
    void send(std::string_view bytes);

    // Everything that arrives until done(received) holds, the far end goes away or `timeout`
    // passes. while_waiting (e.g. a spin of the Qt event loop) runs between short polls.
    std::string receive_until(const std::function<bool(std::string_view)>& done,
                              std::chrono::milliseconds timeout = kArrivalTimeout,
                              const std::function<void()>& while_waiting = {});
    // What arrives up to and including the first `last`.
    std::string receive_through(std::string_view last,
                                std::chrono::milliseconds timeout = kArrivalTimeout,
                                const std::function<void()>& while_waiting = {});
    // Everything that arrives within `wait`.
    std::string drain(std::chrono::milliseconds wait,
                      const std::function<void()>& while_waiting = {});

    // True once a read finds the far end gone (end of file or EIO).
    bool wait_for_end(std::chrono::milliseconds timeout = kArrivalTimeout);

    // Closes the test's side. On the board's side the kernel hangs up the panel's line.
    void hang_up();

    // The board's side only (PtyError otherwise):
    // Bytes sent to the panel that it has not read yet.
    std::size_t unread_by_panel() const;
    // Waits until at least `count` bytes are unread by the panel.
    bool wait_until_unread_by_panel(std::size_t count,
                                    std::chrono::milliseconds timeout = kArrivalTimeout) const;
    // The slave's line settings, whoever set them.
    termios line_settings() const;
    void set_line_settings(const termios& settings);
    // Fills the line towards the board, which reads nothing meanwhile, until it takes no more
    // bytes from the panel. Returns how many went in; they arrive first once the board reads.
    std::size_t stall_board();

  private:
    Pty(int held, int slave, std::string path);
    int slave_or_throw() const;
    // Appends what is there, waiting at most `wait`; false once the far end is gone.
    bool read_some(std::string& into, std::chrono::milliseconds wait);

    int held_ = -1;   // what the test reads and writes: the master, or the panel's slave
    int slave_ = -1;  // on the board's side the slave kept open by the test; else -1
    std::string path_;
};

}  // namespace openframe::test_support
