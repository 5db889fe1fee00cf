// openframe-floor: the yardstick for the panel's running cost. It looks like
// the panel and redraws it the way the panel does once per monitoring loop,
// but talks to the port with nothing in between: one non-blocking read() and
// one write() per tick. Whatever the panel costs above this is overhead of
// its own making (serial layer, event notifiers, extra repaints).
//
// The port opens at start, so there is no Connect to press; the window's
// Connect button is there for the look only.
#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>
#include <QWidget>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "connection/connection.h"
#include "engine/protocol.h"
#include "engine/reading.h"
#include "ui/panel_display.h"
#include "ui/panel_layout.h"

namespace {

using namespace openframe;

// The panel hands a monitoring loop to its display every seventh tick.
constexpr int kTicksPerLoop = 7;
constexpr std::array<std::string_view, 3> kQueries{"%04t\r", "%04?\r", "%04b\r"};

class Port {
  public:
    explicit Port(const std::string& path)
        : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {
        if (fd_ < 0) {
            throw std::runtime_error(path + ": " + std::strerror(errno));
        }
        termios tio{};
        if (::tcgetattr(fd_, &tio) != 0) {
            const int error = errno;
            ::close(fd_);
            throw std::runtime_error(path + ": " + std::strerror(error));
        }
        ::cfmakeraw(&tio);
        tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
        tio.c_cflag |= CS8 | CLOCAL | CREAD;
        tio.c_cc[VMIN] = 0;
        tio.c_cc[VTIME] = 0;
        ::cfsetispeed(&tio, B19200);
        ::cfsetospeed(&tio, B19200);
        if (::tcsetattr(fd_, TCSANOW, &tio) != 0) {
            const int error = errno;
            ::close(fd_);
            throw std::runtime_error(path + ": " + std::strerror(error));
        }
    }
    ~Port() { ::close(fd_); }
    Port(const Port&) = delete;
    Port& operator=(const Port&) = delete;

    int fd() const { return fd_; }

  private:
    int fd_;
};

class FloorPanel final : public QWidget {
  public:
    explicit FloorPanel(const Port& port) : port_(port) {
        setWindowTitle(QStringLiteral("Open frame floor panel"));
        setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
        widgets_ = ui::build_panel(*this);
        display_ = std::make_unique<ui::PanelDisplay>(widgets_);
        // The panel hides "COM port busy" on its first connected tick.
        display_->on_event({.kind = engine::Event::Kind::Connected});
        reading_.pass = engine::Reading::Pass::Loop;

        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(connection::kTickInterval);
        connect(&timer_, &QTimer::timeout, this, &FloorPanel::on_tick);
        timer_.start();
    }

  private:
    void on_tick() {
        buffer_.clear();
        // Errors (EAGAIN above all) read as nothing received: the floor
        // never stops ticking.
        const ssize_t got = ::read(port_.fd(), buffer_.data(), engine::kReadCount);
        if (got > 0) {
            learn(buffer_.view());
        }
        const std::string_view query = kQueries[ticks_ % kQueries.size()];
        // A short or failed write is left as it is, as a dead line would.
        [[maybe_unused]] const ssize_t sent = ::write(port_.fd(), query.data(), query.size());
        ++ticks_;
        if (ticks_ % kTicksPerLoop == 0) {
            reading_.tick = ticks_;
            display_->on_reading(reading_);
            reading_.recognised.reset();
        }
    }

    // The reply read on a tick answers the query written on the one before.
    void learn(std::string_view reply) {
        if (engine::reply_matches(reply, "t")) {
            reading_.potentiometer = engine::read_field(reply, 4);
            reading_.mark(engine::Field::Potentiometer);
        } else if (engine::reply_matches(reply, "?")) {
            reading_.measurements = engine::read_measurements(reply);
            reading_.mark(engine::Field::Measurements);
        } else if (engine::reply_matches(reply, "b")) {
            reading_.status = engine::status_code(reply);
            reading_.mark(engine::Field::Status);
        }
    }

    const Port& port_;
    ui::PanelWidgets widgets_;
    std::unique_ptr<ui::PanelDisplay> display_;
    QTimer timer_;
    engine::ReplyBuffer buffer_;
    engine::Reading reading_;
    std::uint64_t ticks_ = 0;
};

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("openframe-floor"));

    QCommandLineParser args;
    args.setApplicationDescription(
        QStringLiteral("The least a panel with the same look can do: a cost yardstick. Opens "
                       "the port at start and polls it every 50 ms."));
    args.addHelpOption();
    const QCommandLineOption port_option(
        QStringLiteral("port"), QStringLiteral("Serial device to poll."), QStringLiteral("PATH"));
    args.addOption(port_option);
    args.process(app);
    if (!args.isSet(port_option)) {
        std::fputs("openframe-floor: --port PATH is required\n", stderr);
        return 2;
    }

    try {
        const Port port(args.value(port_option).toStdString());
        FloorPanel window(port);
        window.show();
        return QApplication::exec();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "openframe-floor: %s\n", error.what());
        return 1;
    }
}
