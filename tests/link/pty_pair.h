// A pseudo-terminal standing in for the board's serial line: the link opens the slave side,
// the test plays the board on the master side.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace link_test {

using namespace std::chrono_literals;

// Generous: the machine running the tests may be loaded.
inline constexpr auto kArrivalTimeout = 5s;

class PtyPair {
  public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    const std::string& slave_path() const { return slave_path_; }

    // What the board sends; all of it, or the test fails.
    void send(std::string_view bytes);
    // What the board has received, waiting up to kArrivalTimeout for `count` bytes; fewer
    // when they do not come.
    std::string receive(std::size_t count);
    // What the board receives until the bytes end with `last`, waiting up to kArrivalTimeout.
    std::string receive_through(std::string_view last);
    // Writes into the line from the link's side, without the link, until the board's end,
    // which reads nothing, takes no more. Returns how many bytes went in; the board receives
    // them first once it reads again.
    std::size_t fill_until_board_stalls();
    // The board's end goes away: the kernel hangs up the slave side.
    void hang_up();

  private:
    void receive_while(const std::function<bool()>& wanting, std::string& got);

    int master_ = -1;
    std::string slave_path_;
};

// Bytes waiting in the kernel's input queue of a terminal descriptor.
int queued_input(int fd);

// Waits up to kArrivalTimeout until at least `count` bytes wait on the descriptor.
bool wait_for_queued_input(int fd, int count);

}  // namespace link_test
