// How the link fails: ports that will not open, closed ports, and a line that hangs up.
#include <QCoreApplication>
#include <QSerialPort>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "link/serial_link.h"
#include "tests/support/link_matchers.h"
#include "tests/support/pty.h"

using namespace openframe;

namespace {

using test_support::Pty;
using test_support::ThrowsLinkError;
using test_support::ThrowsOpenError;

constexpr const char* kClosedRead = "ReadFile function failed (win error code: 9)";
constexpr const char* kClosedWrite = "WriteFile function failed (win error code: 9)";
constexpr const char* kHungUpRead = "ReadFile function failed (win error code: 5)";
constexpr const char* kHungUpWrite = "WriteFile function failed (win error code: 5)";

void read_from(link::SerialLink& link) {
    std::array<char, 20> buffer{};
    link.read(buffer);
}

void spin_event_loop(std::chrono::milliseconds span) {
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents();
    }
}

struct OpenFailure {
    std::string port_name;
    const char* failure;
    std::string reason;
};

TEST(LinkOpenFailure, SaysWhyAndStaysClosed) {
    const std::string regular_file = testing::TempDir() + "link_open_failure_file";
    std::ofstream(regular_file) << "not a port\n";
    const OpenFailure cases[] = {
        {"/dev/ttyNoSuchBoard9", "Unable to open com port (win error code: 2)",
         "No such port: /dev/ttyNoSuchBoard9. "},
        {"ttyNoSuchBoard9", "Unable to open com port (win error code: 2)",
         "No such port: ttyNoSuchBoard9 (/dev/ttyNoSuchBoard9). "},
        // COM names in either case map to the serial ports.
        {"com99", "Unable to open com port (win error code: 2)",
         "No such port: com99 (/dev/ttyS98)"},
        // Opens, but is no terminal: ENOTTY.
        {"/dev/null", "Unable to open com port (win error code: 25)",
         "/dev/null is not a serial device."},
        {regular_file, "Unable to open com port (win error code: 25)",
         regular_file + " is not a serial device."},
        // A directory: Qt knows no kind for EISDIR and reports an unknown error, shown as EIO.
        {"/tmp", "Unable to open com port (win error code: 5)", "/tmp is not a serial device."},
    };
    for (const auto& [port_name, failure, reason] : cases) {
        SCOPED_TRACE(port_name);
        link::SerialLink link;
        link.set_port_name(port_name);
        EXPECT_THAT([&] { link.open(); }, ThrowsOpenError(failure, reason));
        EXPECT_FALSE(link.connected());
        EXPECT_THAT([&] { read_from(link); }, ThrowsLinkError(kClosedRead));
    }
    std::filesystem::remove(regular_file);
}

TEST(LinkClosedPort, ReadAndWriteThrowBeforeOpenAndAfterClose) {
    Pty pty = Pty::board();
    link::SerialLink link;
    link.set_port_name(pty.path());
    for (const bool opened_before : {false, true}) {
        SCOPED_TRACE(opened_before ? "after close" : "never opened");
        if (opened_before) {
            link.open();
            link.close();
        }
        EXPECT_FALSE(link.connected());
        EXPECT_THAT([&] { read_from(link); }, ThrowsLinkError(kClosedRead));
        EXPECT_THAT([&] { link.write("%04f\r"); }, ThrowsLinkError(kClosedWrite));
        EXPECT_NO_THROW(link.write(""));
    }
}

class LinkHangUp : public testing::Test {
  protected:
    void SetUp() override {
        link_.set_port_name(pty_.path());
        link_.open();
        // The link owns its QSerialPort as a child object; the test listens to it directly.
        port_ = link_.findChild<QSerialPort*>();
        ASSERT_NE(port_, nullptr);
        QObject::connect(
            port_, &QSerialPort::errorOccurred, [this](QSerialPort::SerialPortError error) {
                if (error != QSerialPort::NoError && error != QSerialPort::TimeoutError) {
                    ++port_errors_;
                }
            });
    }

    Pty pty_ = Pty::board();
    link::SerialLink link_;
    QSerialPort* port_ = nullptr;
    int port_errors_ = 0;
};

// Reads and writes keep failing with the same text, whichever comes first, until the owner
// closes the link; then the port counts as closed.
TEST(LinkHangUpFailures, EveryReadAndWriteAfterwardsThrowsTheSameText) {
    for (const bool write_first : {false, true}) {
        SCOPED_TRACE(write_first ? "write first" : "read first");
        Pty pty = Pty::board();
        link::SerialLink link;
        link.set_port_name(pty.path());
        link.open();
        pty.hang_up();
        const auto read = [&] {
            EXPECT_THAT([&] { read_from(link); }, ThrowsLinkError(kHungUpRead));
        };
        const auto write = [&] {
            EXPECT_THAT([&] { link.write("%04f\r"); }, ThrowsLinkError(kHungUpWrite));
        };
        for (int attempt = 0; attempt < 3; ++attempt) {
            SCOPED_TRACE(attempt);
            if (write_first) {
                write();
                read();
            } else {
                read();
                write();
            }
        }
        EXPECT_TRUE(link.connected());

        link.close();
        EXPECT_FALSE(link.connected());
        EXPECT_THAT([&] { read_from(link); }, ThrowsLinkError(kClosedRead));
    }
}

// Qt 6.4 left a hung-up port's read notifier armed and reported tens of thousands of errors a
// fraction of a second; the link has to let go of the port at the first one.
TEST_F(LinkHangUp, NoSignalStormAndTheFirstFailureLetsGoOfThePort) {
    pty_.hang_up();
    spin_event_loop(std::chrono::milliseconds(200));
    EXPECT_LT(port_errors_, 10);

    EXPECT_THAT([&] { read_from(link_); }, ThrowsLinkError(kHungUpRead));
    EXPECT_FALSE(port_->isOpen());
    const int errors_at_release = port_errors_;
    spin_event_loop(std::chrono::milliseconds(200));
    EXPECT_EQ(port_errors_, errors_at_release);
    EXPECT_TRUE(link_.connected());
}

}  // namespace
