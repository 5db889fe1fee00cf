// Makes a SCPI port served beyond the loopback findable on its network:
// DNS-SD over mDNS through the avahi daemon, as _scpi-raw._tcp with the TXT
// fields of LXI's discovery (maker, model, serial, firmware), which is what
// `lxi discover -m` and VISA's browsers look for. Without a daemon it says
// so once and the server goes on.
#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>

namespace openframe::remote {

struct Advertised {
    std::string name;  // the instance: "OpenFrame Generator board on bench-3"
    std::uint16_t port = 0;
    std::string manufacturer;
    std::string model;
    std::string serial;
    std::string firmware;
};

class Discovery final : public QObject {
    Q_OBJECT
  public:
    explicit Discovery(QObject* parent = nullptr);
    ~Discovery() override;
    Discovery(const Discovery&) = delete;
    Discovery& operator=(const Discovery&) = delete;

    // Publishes the service, or updates its TXT fields when it is out.
    void publish(const Advertised& service);
    void withdraw();

  signals:
    // What became of it, for the server's log: published, renamed after a
    // clash, or why not.
    void message(const QString& text);

  private:
    struct Avahi;
    std::unique_ptr<Avahi> avahi_;
};

// The instance name on this host: "OpenFrame Generator board on HOST".
std::string advertised_name(const std::string& host);

}  // namespace openframe::remote
