/*
 * Speaks the client's side of telnet with COM port control, without doing any input or output
 * itself. start queues the option requests, receive strips the telnet layer from incoming bytes
 * and queues replies in output_, and take_output hands those over, so it has to be called after
 * receive as well. Once the server agrees to COM-PORT-OPTION, the line settings go out and
 * awaited_ holds those not yet answered. settled tells when nothing is outstanding, stop_waiting
 * gives up on the rest, and whatever the server refused or changed ends up in notices_.
 */
#include "link/rfc2217.h"

#include <algorithm>

namespace openframe::link::rfc2217 {
namespace {

// A subnegotiation longer than any COM-PORT-OPTION answer is cut here, so a
// server that never ends one cannot grow the buffer without bound.
constexpr std::size_t kMaxSubnegotiation = 64;

constexpr unsigned char kWanted[] = {kBinary, kSuppressGoAhead};
constexpr Command kSettings[] = {Command::SetBaudRate, Command::SetDataSize, Command::SetParity,
                                 Command::SetStopSize, Command::SetControl};

std::string option_name(unsigned char option) {
    switch (option) {
        case kBinary:
            return "BINARY";
        case kSuppressGoAhead:
            return "SUPPRESS-GO-AHEAD";
        case kComPortOption:
            return "COM-PORT-OPTION";
        default:
            return "option " + std::to_string(option);
    }
}

const char* setting_name(Command command) {
    switch (command) {
        case Command::SetBaudRate:
            return "baud rate";
        case Command::SetDataSize:
            return "data bits";
        case Command::SetParity:
            return "parity";
        case Command::SetStopSize:
            return "stop bits";
        case Command::SetControl:
            return "flow control";
    }
    return "setting";
}

// Bytes 00 00 25 80 give 0x2580, 9600. The cast keeps bytes from 0x80 up from being sign-extended
// into the higher bits.
std::uint32_t big_endian(std::string_view bytes) {
    std::uint32_t value = 0;
    for (const char c : bytes) {
        value = (value << 8) | static_cast<unsigned char>(c);
    }
    return value;
}

// The number COM-PORT-OPTION gives a setting's value: parity 1 is none, 2
// odd, 3 even; stop size 1 is one bit, 2 two; control 1 is no flow control,
// 3 hardware.
std::uint32_t wire_value(const LineSettings& line, Command command) {
    switch (command) {
        case Command::SetBaudRate:
            return static_cast<std::uint32_t>(line.baud);
        case Command::SetDataSize:
            return line.data_bits;
        case Command::SetParity:
            switch (line.parity) {
                case Parity::None:
                    return 1;
                case Parity::Odd:
                    return 2;
                case Parity::Even:
                    return 3;
            }
            break;
        case Command::SetStopSize:
            return line.stop_bits;
        case Command::SetControl:
            return line.flow_control == FlowControl::Hardware ? 3 : 1;
    }
    return 0;
}

// A data byte equal to IAC is sent twice, or the receiver would take it for the start of a
// command.
void append_escaped(std::string& out, unsigned char byte) {
    out += static_cast<char>(byte);
    if (byte == kIac) {
        out += static_cast<char>(kIac);
    }
}

}  // namespace

Client::Client(LineSettings wanted) : wanted_(wanted) {}

// Each request is marked WantYes, so on_verb can tell the server's answer from a request of its
// own. COM-PORT-OPTION is only offered for our side, never asked of the server's.
std::string Client::start() {
    for (const unsigned char option : kWanted) {
        send_verb(kWill, option);
        ours_[option] = State::WantYes;
        send_verb(kDo, option);
        theirs_[option] = State::WantYes;
    }
    send_verb(kWill, kComPortOption);
    ours_[kComPortOption] = State::WantYes;
    return take_output();
}

// The swap leaves output_ empty, so nothing is sent twice.
std::string Client::take_output() {
    std::string out;
    out.swap(output_);
    return out;
}

// Until the server has agreed to our BINARY, a carriage return goes out as CR NUL; a request still
// waiting for its answer does not count as agreed. The result therefore depends on the moment of
// the call.
std::string Client::encode(std::string_view data) const {
    const bool binary = ours_[kBinary] == State::Yes;
    std::string out;
    out.reserve(data.size() + 2);
    for (const char c : data) {
        append_escaped(out, static_cast<unsigned char>(c));
        if (c == '\r' && !binary) {
            out += '\0';
        }
    }
    return out;
}

// The parser's state lives in members, so a command may be split at any byte between two calls.
// Only the line's own data is returned; negotiation is handled on the way.
std::string Client::receive(std::string_view bytes) {
    std::string data;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        switch (parse_) {
            case Parse::Data:
                if (byte == kIac) {
                    parse_ = Parse::Iac;
                } else if (!(after_cr_ && byte == 0 && theirs_[kBinary] != State::Yes)) {
                    // Outside binary mode a carriage return travels as CR NUL.
                    data += c;
                }
                after_cr_ = byte == '\r';
                break;
            case Parse::Iac:
                on_command(byte, data);
                break;
            case Parse::Verb:
                parse_ = Parse::Data;
                on_verb(verb_, byte);
                break;
            case Parse::SbOption:
                sb_option_ = byte;
                sb_data_.clear();
                parse_ = Parse::SbData;
                break;
            case Parse::SbData:
                if (byte == kIac) {
                    parse_ = Parse::SbIac;
                } else if (sb_data_.size() < kMaxSubnegotiation) {
                    sb_data_ += c;
                }
                break;
            case Parse::SbIac:
                if (byte == kIac) {
                    if (sb_data_.size() < kMaxSubnegotiation) {
                        sb_data_ += c;
                    }
                    parse_ = Parse::SbData;
                } else if (byte == kSe) {
                    parse_ = Parse::Data;
                    on_subnegotiation();
                } else {
                    // A command inside a subnegotiation ends it unfinished.
                    on_command(byte, data);
                }
                break;
        }
    }
    return data;
}

// Handles the byte after IAC, inside a subnegotiation too. It returns to Data first, so a command
// with no operand needs no case of its own.
void Client::on_command(unsigned char byte, std::string& data) {
    parse_ = Parse::Data;
    if (byte == kIac) {
        // A doubled IAC is one data byte, so it does not count as having heard telnet: a server
        // passing raw bytes could send it as well.
        data += static_cast<char>(kIac);
        after_cr_ = false;
        return;
    }
    heard_telnet_ = true;
    if (byte == kWill || byte == kWont || byte == kDo || byte == kDont) {
        verb_ = byte;
        parse_ = Parse::Verb;
    } else if (byte == kSb) {
        parse_ = Parse::SbOption;
    }
    // NOP, GA, a stray SE and the rest mean nothing to a serial line.
}

void Client::on_verb(unsigned char verb, unsigned char option) {
    // RFC 1143's rule against loops: only a change of state is answered, and
    // an answer to one of our own requests is never answered again.
    const bool about_theirs = verb == kWill || verb == kWont;
    const bool enable = verb == kWill || verb == kDo;
    // WILL and WONT speak of the server's side, DO and DONT of ours, and each side keeps its own
    // state per option. The answers cross over: WILL is met with DO or DONT, DO with WILL or WONT.
    auto& state = about_theirs ? theirs_[option] : ours_[option];
    const unsigned char yes = about_theirs ? kDo : kWill;
    const unsigned char no = about_theirs ? kDont : kWont;
    if (enable) {
        if (state == State::No) {
            const bool accept = option == kBinary || option == kSuppressGoAhead ||
                                (!about_theirs && option == kComPortOption);
            if (!accept) {
                // The state stays No, so a repeated request is refused again. DO for option 1, for
                // example, is answered with WONT 1.
                send_verb(no, option);
                return;
            }
            send_verb(yes, option);
        }
        // Coming from WantYes this is the answer to our request, and no verb goes back. The
        // settings are sent only on the change to Yes, so a repeated DO does not send them again.
        if (state != State::Yes) {
            state = State::Yes;
            if (!about_theirs && option == kComPortOption) {
                send_settings();
            }
        }
        return;
    }
    // Switching off an option in use is confirmed; a refusal of our request is only noted; for an
    // option already off nothing is sent.
    if (state == State::Yes) {
        send_verb(no, option);
    } else if (state == State::WantYes) {
        refused(option, about_theirs);
    }
    state = State::No;
    if (!about_theirs && option == kComPortOption) {
        // With the option gone no setting will be confirmed, and entries left here would keep
        // settled false.
        awaited_.clear();
    }
}

void Client::refused(unsigned char option, bool theirs) {
    std::string text = "the server refused " + option_name(option);
    if (option == kComPortOption) {
        text += ": the line runs at the server's settings";
    } else if (option == kBinary && !theirs) {
        text += ": carriage returns go as CR NUL";
    }
    // SUPPRESS-GO-AHEAD is requested in both directions with the same text for each, so two
    // refusals make one notice.
    if (std::find(notices_.begin(), notices_.end(), text) == notices_.end()) {
        notices_.push_back(std::move(text));
    }
}

void Client::send_verb(unsigned char verb, unsigned char option) {
    output_ += static_cast<char>(kIac);
    output_ += static_cast<char>(verb);
    output_ += static_cast<char>(option);
}

// Sends each setting as its own subnegotiation and adds it to awaited_ until on_setting_answer
// removes it.
void Client::send_settings() {
    const auto send = [this](Command command, std::initializer_list<unsigned char> value) {
        output_ += static_cast<char>(kIac);
        output_ += static_cast<char>(kSb);
        output_ += static_cast<char>(kComPortOption);
        output_ += static_cast<char>(command);
        for (const unsigned char byte : value) {
            append_escaped(output_, byte);
        }
        output_ += static_cast<char>(kIac);
        output_ += static_cast<char>(kSe);
        awaited_.push_back(command);
    };
    // The baud rate takes four bytes, highest first: 115200 is 0x0001C200 and goes as 00 01 C2 00.
    // The other settings take one byte each.
    const std::uint32_t baud = wire_value(wanted_, Command::SetBaudRate);
    send(Command::SetBaudRate,
         {static_cast<unsigned char>(baud >> 24), static_cast<unsigned char>(baud >> 16),
          static_cast<unsigned char>(baud >> 8), static_cast<unsigned char>(baud)});
    for (const Command command :
         {Command::SetDataSize, Command::SetParity, Command::SetStopSize, Command::SetControl}) {
        send(command, {static_cast<unsigned char>(wire_value(wanted_, command))});
    }
}

void Client::on_subnegotiation() {
    if (sb_option_ != kComPortOption || sb_data_.empty()) {
        return;
    }
    const auto code = static_cast<unsigned char>(sb_data_.front());
    for (const Command command : kSettings) {
        // The server answers with our command's code plus kServerOffset, so the sum identifies the
        // setting.
        if (code == static_cast<unsigned char>(command) + kServerOffset) {
            on_setting_answer(command, std::string_view(sb_data_).substr(1));
            return;
        }
    }
    // Line and modem state notifications: the panel has no use for them.
}

void Client::on_setting_answer(Command command, std::string_view value) {
    const auto awaited = std::find(awaited_.begin(), awaited_.end(), command);
    // An answer to nothing we asked, or a second one to the same request, is ignored.
    if (awaited == awaited_.end()) {
        return;
    }
    awaited_.erase(awaited);
    const std::uint32_t wanted = wire_value(wanted_, command);
    const std::size_t width = command == Command::SetBaudRate ? 4 : 1;
    // An answer of the wrong length counts as 0, which differs from a real setting and so leads to
    // a notice. If 115200 was asked for and 9600 comes back, the notice reads "the server kept its
    // baud rate (9600, asked for 115200)".
    const std::uint32_t got = value.size() == width ? big_endian(value) : 0;
    if (got != wanted) {
        notices_.push_back("the server kept its " + std::string(setting_name(command)) + " (" +
                           std::to_string(got) + ", asked for " + std::to_string(wanted) + ")");
    }
}

// on_verb turns COM-PORT-OPTION to Yes and fills awaited_ in the same call, so this cannot turn
// true between the agreement and the answers to the settings.
bool Client::settled() const {
    const auto answered = [](State s) { return s != State::WantYes; };
    return std::all_of(ours_.begin(), ours_.end(), answered) &&
           std::all_of(theirs_.begin(), theirs_.end(), answered) && awaited_.empty();
}

void Client::stop_waiting() {
    // Unanswered requests become No, after which settled is true. A late WILL or DO is then
    // handled as a new request from the server, and a late DO for COM-PORT-OPTION still sends the
    // settings.
    for (std::size_t option = 0; option < ours_.size(); ++option) {
        for (auto* states : {&ours_, &theirs_}) {
            if ((*states)[option] == State::WantYes) {
                (*states)[option] = State::No;
                const std::string text =
                    "no answer to " + option_name(static_cast<unsigned char>(option)) +
                    (option == kComPortOption ? ": the line runs at the server's settings" : "");
                if (std::find(notices_.begin(), notices_.end(), text) == notices_.end()) {
                    notices_.push_back(text);
                }
            }
        }
    }
    for (const Command command : awaited_) {
        notices_.push_back("the server did not confirm the " + std::string(setting_name(command)));
    }
    awaited_.clear();
}

}  // namespace openframe::link::rfc2217
