#include "link/board_link.h"

#include "link/serial_link.h"

namespace openframe::link {

BoardLink::BoardLink(QObject* parent) : QObject(parent), serial_(std::make_unique<SerialLink>()) {}

BoardLink::~BoardLink() = default;

void BoardLink::set_port_name(const std::string& name) {
    if (name == port_name_) {
        return;
    }
    port_name_ = name;
    serial_->set_port_name(name);
}

void BoardLink::open() {
    serial_->set_port_name(port_name_);
    serial_->open();
}

bool BoardLink::connected() const {
    return serial_->connected();
}

std::size_t BoardLink::read(std::span<char> buffer) {
    return serial_->read(buffer);
}

void BoardLink::write(std::string_view frame) {
    serial_->write(frame);
}

void BoardLink::close() {
    serial_->close();
}

}  // namespace openframe::link
