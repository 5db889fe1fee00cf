// The client's side of telnet with COM port control (RFC 854, 856, 858 and
// 2217) as a plain byte codec: bytes from the server in, the board's data and
// the client's answers out. No sockets and no Qt, so recorded sessions can be
// replayed against it byte by byte.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "link/board_line.h"

namespace openframe::link::rfc2217 {

inline constexpr unsigned char kIac = 255;
inline constexpr unsigned char kDont = 254;
inline constexpr unsigned char kDo = 253;
inline constexpr unsigned char kWont = 252;
inline constexpr unsigned char kWill = 251;
inline constexpr unsigned char kSb = 250;
inline constexpr unsigned char kSe = 240;

inline constexpr unsigned char kBinary = 0;
inline constexpr unsigned char kEcho = 1;
inline constexpr unsigned char kSuppressGoAhead = 3;
inline constexpr unsigned char kComPortOption = 44;

// COM-PORT-OPTION commands from client to server; the server's answer to one
// carries the same number plus kServerOffset.
enum class Command : unsigned char {
    SetBaudRate = 1,
    SetDataSize = 2,
    SetParity = 3,
    SetStopSize = 4,
    SetControl = 5,
};
inline constexpr unsigned char kServerOffset = 100;

class Client {
  public:
    explicit Client(LineSettings wanted = kBoardLine);

    // Asks for BINARY both ways, SUPPRESS-GO-AHEAD both ways and to do
    // COM-PORT-OPTION; the bytes go to the server first.
    std::string start();

    // Takes what came from the server, in pieces of any size: returns the
    // data among it, commands removed and a doubled IAC made single. Answers
    // the server's requests and, once it agrees to COM-PORT-OPTION, asks for
    // the line settings; take_output() has those bytes.
    std::string receive(std::string_view bytes);
    std::string take_output();

    // Data as it goes to the server: IAC doubled, and a carriage return
    // followed by NUL while the server has not agreed to binary input.
    std::string encode(std::string_view data) const;

    // Every request answered and, with COM-PORT-OPTION agreed, every line
    // setting confirmed.
    bool settled() const;
    // Whether the server sent any telnet command at all.
    bool heard_telnet() const { return heard_telnet_; }
    // Stops waiting for answers: what is still open becomes a notice.
    void stop_waiting();
    // Whether the server agreed to take the line settings.
    bool controls_line() const { return ours_[kComPortOption] == State::Yes; }

    // What the operator should know: options refused, settings the server
    // answered with another value, answers that never came.
    const std::vector<std::string>& notices() const { return notices_; }

  private:
    enum class State : std::uint8_t { No, WantYes, Yes };
    enum class Parse : std::uint8_t { Data, Iac, Verb, SbOption, SbData, SbIac };

    void on_command(unsigned char byte, std::string& data);
    void on_verb(unsigned char verb, unsigned char option);
    void on_subnegotiation();
    void on_setting_answer(Command command, std::string_view value);
    void send_verb(unsigned char verb, unsigned char option);
    void send_settings();
    void refused(unsigned char option, bool theirs);

    LineSettings wanted_;
    // Options on the client's side (WILL/WONT from us, DO/DONT from the server)
    // and on the server's side (DO/DONT from us, WILL/WONT from the server).
    std::array<State, 256> ours_{};
    std::array<State, 256> theirs_{};
    std::vector<Command> awaited_;
    Parse parse_ = Parse::Data;
    unsigned char verb_ = 0;
    unsigned char sb_option_ = 0;
    std::string sb_data_;
    bool after_cr_ = false;
    bool heard_telnet_ = false;
    std::string output_;
    std::vector<std::string> notices_;
};

}  // namespace openframe::link::rfc2217
