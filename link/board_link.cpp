/*
 * Chooses a serial or network line from the port name on opening, and forwards the link calls to
 * it. network_ is the switch: while it is set, line() returns it, otherwise the serial link, which
 * is kept throughout.
 */
#include "link/board_link.h"

#include "link/port_name.h"
#include "link/serial_link.h"
#include "link/tcp_link.h"

namespace openframe::link {

// The links are also the line's QObject children, so the whole line hangs in
// the window's object tree where Qt's tools (and the tests) can find it.
BoardLink::BoardLink(QObject* parent) : Line(parent), serial_(std::make_unique<SerialLink>(this)) {}

// Defined here because the owned link types are only declared in the header, and unique_ptr needs
// them complete to delete them.
BoardLink::~BoardLink() = default;

void BoardLink::set_port_name(const std::string& name) {
    if (name == port_name_) {
        return;
    }
    // Must be read before close(), which ends the state it asks about.
    const bool reopen = connected() || opening();
    close();
    port_name_ = name;
    if (reopen) {
        open(Diagnose::Yes);
    }
}

void BoardLink::open(Diagnose diagnose) {
    if (connected() || opening()) {
        return;
    }
    if (port_name_.empty()) {
        throw OpenError("Unable to open com port",
                        "no port name given: type one or choose one from the list");
    }
    const PortName parsed = parse_port_name(port_name_);
    if (parsed.kind == LineKind::Serial) {
        // Without this, line() would go on choosing the earlier network link.
        network_.reset();
        serial_->set_port_name(port_name_);
        serial_->open(diagnose);
        return;
    }
    network_ = std::make_unique<TcpLink>(parsed, this);
    // Connected before open(), so neither outcome can be missed.
    connect(network_.get(), &TcpLink::opened, this, &BoardLink::opened);
    connect(network_.get(), &TcpLink::open_failed, this, &BoardLink::open_failed);
    network_->open();
}

bool BoardLink::opening() const {
    return network_ && network_->opening();
}

engine::Link& BoardLink::line() {
    return network_ ? static_cast<engine::Link&>(*network_) : *serial_;
}

const engine::Link& BoardLink::line() const {
    return network_ ? static_cast<const engine::Link&>(*network_) : *serial_;
}

bool BoardLink::connected() const {
    return line().connected();
}

std::size_t BoardLink::read(std::span<char> buffer) {
    return line().read(buffer);
}

void BoardLink::write(std::string_view frame) {
    line().write(frame);
}

void BoardLink::close() {
    // Closes both lines, whichever is in use.
    serial_->close();
    if (network_) {
        network_->close();
    }
}

std::string BoardLink::notice() const {
    return network_ ? network_->notice() : std::string();
}

}  // namespace openframe::link
