// How the link fails: ports that will not open, closed ports, and a line that hangs up.
#include <QCoreApplication>
#include <QSerialPort>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "link/serial_link.h"
#include "tests/link/pty_pair.h"

using namespace openframe;

namespace {

using link_test::PtyPair;

constexpr const char* kClosedRead = "ReadFile function failed (win error code: 9)";
constexpr const char* kClosedWrite = "WriteFile function failed (win error code: 9)";
constexpr const char* kHungUpRead = "ReadFile function failed (win error code: 5)";
constexpr const char* kHungUpWrite = "WriteFile function failed (win error code: 5)";

class RecordingSink : public link::WriteFailureSink {
  public:
    void write_failed(const engine::LinkError& error) override { messages.push_back(error.what()); }
    std::vector<std::string> messages;
};

std::string read_failure(link::SerialLink& link) {
    char buffer[20];
    try {
        const auto got = link.read(buffer, sizeof buffer);
        return "read returned " + std::to_string(got) + " bytes";
    } catch (const engine::LinkError& error) {
        return error.what();
    }
}

std::string write_failure(link::SerialLink& link, std::string_view text) {
    try {
        const auto sent = link.write_string(text);
        return "write returned " + std::to_string(sent);
    } catch (const engine::LinkError& error) {
        return error.what();
    }
}

struct OpenFailure {
    const char* port_name;
    const char* message;
};

TEST(LinkOpenFailure, ThrowsTheSystemErrorAndStaysClosed) {
    const OpenFailure cases[] = {
        {"/dev/ttyNoSuchBoard9", "Unable to open com port (win error code: 2)"},
        {"ttyNoSuchBoard9", "Unable to open com port (win error code: 2)"},
        // Opens, but is no terminal: ENOTTY.
        {"/dev/null", "Unable to open com port (win error code: 25)"},
        {"/tmp", "Unable to open com port (win error code: 21)"},
    };
    for (const auto& [port_name, message] : cases) {
        SCOPED_TRACE(port_name);
        link::SerialLink link;
        link.set_port_name(port_name);
        try {
            link.open();
            ADD_FAILURE() << "open succeeded";
        } catch (const engine::LinkError& error) {
            EXPECT_STREQ(error.what(), message);
        }
        EXPECT_FALSE(link.connected());
        EXPECT_EQ(link.native_handle(), -1);
    }
}

TEST(LinkClosedPort, ReadAndWriteThrowBeforeOpenAndAfterClose) {
    PtyPair pty;
    link::SerialLink link;
    link.set_port_name(pty.slave_path());
    for (const bool opened_before : {false, true}) {
        SCOPED_TRACE(opened_before ? "after close" : "never opened");
        if (opened_before) {
            link.open();
            link.close();
        }
        EXPECT_FALSE(link.connected());
        EXPECT_EQ(read_failure(link), kClosedRead);
        EXPECT_EQ(write_failure(link, "%04f\r"), kClosedWrite);
        EXPECT_EQ(write_failure(link, ""), "write returned 0");
    }
}

TEST(LinkClosedPort, SendStringReportsTheFirstFailureOnly) {
    RecordingSink sink;
    link::SerialLink link;
    link.set_write_failure_sink(&sink);
    link.send_string("%04f\r");
    link.send_data(4, 'p', 60);
    link.send_string("@04stop\r");
    EXPECT_EQ(sink.messages, std::vector<std::string>{kClosedWrite});
}

TEST(LinkClosedPort, SendStringWithoutSinkReturns) {
    link::SerialLink link;
    EXPECT_NO_THROW(link.send_string("%04f\r"));
}

class LinkHangUp : public testing::Test {
  protected:
    void SetUp() override {
        link_.set_port_name(pty_.slave_path());
        link_.open();
        // The link owns its QSerialPort as a child object; the test listens to it directly.
        port_ = link_.findChild<QSerialPort*>();
        ASSERT_NE(port_, nullptr);
        QObject::connect(port_, &QSerialPort::errorOccurred,
                         [this](QSerialPort::SerialPortError error) {
                             if (error != QSerialPort::NoError) {
                                 ++port_errors_;
                             }
                         });
    }

    PtyPair pty_;
    link::SerialLink link_;
    QSerialPort* port_ = nullptr;
    int port_errors_ = 0;
};

TEST_F(LinkHangUp, EveryReadAfterwardsThrows) {
    pty_.hang_up();
    for (int attempt = 0; attempt < 3; ++attempt) {
        SCOPED_TRACE(attempt);
        EXPECT_EQ(read_failure(link_), kHungUpRead);
    }
    EXPECT_TRUE(link_.connected());
    EXPECT_EQ(link_.native_handle(), -1);

    link_.close();
    EXPECT_FALSE(link_.connected());
    EXPECT_EQ(read_failure(link_), kClosedRead);
}

// Qt 6.4 left a hung-up port's read notifier armed and reported tens of thousands of errors a
// fraction of a second; the link has to let go of the port at the first one.
TEST_F(LinkHangUp, NoSignalStormAndTheFirstFailureLetsGoOfThePort) {
    const auto spin_200ms = [] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        while (std::chrono::steady_clock::now() < end) {
            QCoreApplication::processEvents();
        }
    };
    pty_.hang_up();
    spin_200ms();
    EXPECT_LT(port_errors_, 10);

    EXPECT_EQ(read_failure(link_), kHungUpRead);
    EXPECT_EQ(link_.native_handle(), -1);
    const int errors_at_release = port_errors_;
    spin_200ms();
    EXPECT_EQ(port_errors_, errors_at_release);

    EXPECT_TRUE(link_.connected());
    EXPECT_EQ(read_failure(link_), kHungUpRead);
}

TEST_F(LinkHangUp, WritesFailAndTheSinkHearsOnce) {
    RecordingSink sink;
    link_.set_write_failure_sink(&sink);
    pty_.hang_up();

    EXPECT_EQ(write_failure(link_, "%04f\r"), kHungUpWrite);
    link_.send_string("%04p\r");
    link_.send_string("%04w\r");
    EXPECT_EQ(sink.messages, std::vector<std::string>{kHungUpWrite});
    EXPECT_EQ(read_failure(link_), kHungUpRead);
}

}  // namespace
