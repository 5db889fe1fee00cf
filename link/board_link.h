// The link to the board by the name the operator gives it. Which kind of line
// the name opens is decided here, so the panel and the command-line tool hold
// one link and never know which line they drive.
#pragma once

#include <QObject>

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "engine/link.h"

namespace openframe::link {

class SerialLink;

class BoardLink final : public QObject, public engine::Link {
    Q_OBJECT
  public:
    explicit BoardLink(QObject* parent = nullptr);
    ~BoardLink() override;

    // The same name does nothing; another name while open closes and reopens.
    // Throws engine::LinkError as open() does, leaving the link closed.
    void set_port_name(const std::string& name);
    const std::string& port_name() const { return port_name_; }

    // Opens the line the name stands for. Already open: nothing. Throws
    // engine::LinkError with the reason it could not be opened.
    void open();

    bool connected() const override;
    std::size_t read(std::span<char> buffer) override;
    void write(std::string_view frame) override;
    void close() override;

  private:
    std::string port_name_ = "COM7";
    std::unique_ptr<SerialLink> serial_;
};

}  // namespace openframe::link
