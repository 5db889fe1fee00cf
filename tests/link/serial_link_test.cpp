// The link against a pty: line settings, reads, writes, exclusive open and renaming.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "engine/protocol.h"
#include "link/serial_link.h"
#include "tests/link/pty_pair.h"

using namespace openframe;

namespace {

using engine::escape;
using link_test::PtyPair;

std::string read_once(link::SerialLink& link, std::size_t count) {
    std::string buffer(count, '\0');
    buffer.resize(link.read(buffer.data(), count));
    return buffer;
}

class LinkOnPty : public testing::Test {
  protected:
    void SetUp() override {
        link_.set_port_name(pty_.slave_path());
        link_.open();
        ASSERT_TRUE(link_.connected());
        ASSERT_GE(link_.native_handle(), 0);
    }

    PtyPair pty_;
    link::SerialLink link_;
};

TEST(LinkPortName, StartsOnCom7Closed) {
    link::SerialLink link;
    EXPECT_EQ(link.port_name(), "COM7");
    EXPECT_FALSE(link.connected());
}

// Whatever the line was left at by its last user, open puts the board's settings on it.
TEST(LinkLineSettings, OpenSetsTheBoardsLineEveryTime) {
    PtyPair pty;
    {
        const int fd = ::open(pty.slave_path().c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(fd, 0);
        termios scribbled{};
        ASSERT_EQ(::tcgetattr(fd, &scribbled), 0);
        scribbled.c_cflag |= PARENB | PARODD | CSTOPB | CRTSCTS;
        scribbled.c_cflag = (scribbled.c_cflag & ~tcflag_t{CSIZE}) | CS7;
        scribbled.c_iflag |= IXON | IXOFF;
        scribbled.c_lflag |= ICANON | ECHO | ISIG;
        scribbled.c_oflag |= OPOST;
        ::cfsetispeed(&scribbled, B9600);
        ::cfsetospeed(&scribbled, B9600);
        ASSERT_EQ(::tcsetattr(fd, TCSANOW, &scribbled), 0);
        ::close(fd);
    }
    link::SerialLink link;
    link.set_port_name(pty.slave_path());
    link.open();

    termios line{};
    ASSERT_EQ(::tcgetattr(link.native_handle(), &line), 0);
    EXPECT_EQ(::cfgetispeed(&line), speed_t{B19200});
    EXPECT_EQ(::cfgetospeed(&line), speed_t{B19200});
    EXPECT_EQ(line.c_cflag & CSIZE, tcflag_t{CS8});
    EXPECT_EQ(line.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(line.c_iflag & (IXON | IXOFF | IXANY), 0u);
    EXPECT_EQ(line.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(line.c_oflag & OPOST, 0u);
    EXPECT_NE(line.c_cflag & CREAD, 0u);
}

TEST_F(LinkOnPty, ReadWithNothingWaitingReturnsAtOnceEmpty) {
    char buffer[engine::kReadCount];
    EXPECT_EQ(link_.read(buffer, sizeof buffer), 0u);
    EXPECT_EQ(link_.read(buffer, sizeof buffer), 0u);
}

// No event loop runs between the arrival and the reads: the link has to fetch the bytes itself.
TEST_F(LinkOnPty, ReadTakesAtMostCountAndKeepsTheRest) {
    const std::string reply = "#02?060123045678012\r++++\r";
    ASSERT_EQ(reply.size(), 25u);
    pty_.send(reply);
    ASSERT_TRUE(link_test::wait_for_queued_input(link_.native_handle(), 25));

    EXPECT_EQ(escape(read_once(link_, 20)), escape(reply.substr(0, 20)));
    EXPECT_EQ(escape(read_once(link_, 20)), escape(reply.substr(20)));
    EXPECT_EQ(read_once(link_, 20), "");
}

TEST_F(LinkOnPty, WrittenBytesReachTheBoard) {
    EXPECT_EQ(link_.write_string("%04f\r"), 5u);
    EXPECT_EQ(escape(pty_.receive(5)), escape("%04f\r"));

    link_.send_data(4, 'm', 5);
    EXPECT_EQ(escape(pty_.receive(8)), escape("#04m005\r"));
}

TEST_F(LinkOnPty, EmptyWriteSendsNothing) {
    EXPECT_EQ(link_.write_string(""), 0u);
    link_.send_string("@04stop\r");
    EXPECT_EQ(escape(pty_.receive(8)), escape("@04stop\r"));
}

// Unread input past the link's 1024-byte queue once held every write back until it timed out.
TEST_F(LinkOnPty, WriteGoesOutPastAFullInputQueueAndNoInputIsLost) {
    std::string flood;
    for (int i = 0; flood.size() < 3000; ++i) {
        flood += "#02f" + std::to_string(1000 + i % 9000) + "\r";
    }
    pty_.send(flood);
    const int fd = link_.native_handle();
    ASSERT_TRUE(link_test::wait_for_queued_input(fd, static_cast<int>(flood.size())));
    // A tick's read fills the input queue to its limit from what is waiting.
    std::string seen = read_once(link_, 20);
    ASSERT_EQ(seen.size(), 20u);

    EXPECT_EQ(link_.write_string("%04?\r"), 5u);
    EXPECT_EQ(escape(pty_.receive(5)), escape("%04?\r"));

    for (std::string chunk = read_once(link_, 20); !chunk.empty(); chunk = read_once(link_, 20)) {
        seen += chunk;
    }
    EXPECT_EQ(seen.size(), flood.size());
    EXPECT_TRUE(seen == flood) << "input came back out of order";
}

// The board stops taking bytes: the write gives up after its timeout and drops what has not
// gone out, so the frame it gave up on does not trail out later in front of the next one.
TEST_F(LinkOnPty, WriteThatCannotGoOutTimesOutAndIsDropped) {
    pty_.fill_until_board_stalls();
    try {
        link_.write_string("%04f\r");
        FAIL() << "the write went out past a full line";
    } catch (const engine::LinkError& error) {
        EXPECT_STREQ(error.what(), "WriteFile function failed (win error code: 110)");
    }
    EXPECT_TRUE(link_.connected());

    EXPECT_EQ(link_.write_string("@04stop\r"), 8u);
    const std::string received = pty_.receive_through("@04stop\r");
    EXPECT_TRUE(std::string_view(received).ends_with("@04stop\r"))
        << escape(received.substr(received.size() - std::min<std::size_t>(received.size(), 20)));
    EXPECT_EQ(received.find("%04f"), std::string::npos);
}

TEST_F(LinkOnPty, SecondOpenOfTheSamePortIsRefused) {
    link::SerialLink second;
    second.set_port_name(pty_.slave_path());
    try {
        second.open();
        FAIL() << "a second open of " << pty_.slave_path() << " succeeded";
    } catch (const engine::LinkError& error) {
        EXPECT_STREQ(error.what(), "Unable to open com port (win error code: 16)");
    }
    EXPECT_FALSE(second.connected());
    EXPECT_EQ(second.native_handle(), -1);

    link_.close();
    EXPECT_NO_THROW(second.open());
    EXPECT_TRUE(second.connected());
}

TEST_F(LinkOnPty, OpenWhileOpenKeepsThePort) {
    const auto handle = link_.native_handle();
    link_.open();
    EXPECT_EQ(link_.native_handle(), handle);
    EXPECT_TRUE(link_.connected());
}

TEST_F(LinkOnPty, SameNameKeepsThePortOpen) {
    const auto handle = link_.native_handle();
    link_.set_port_name(pty_.slave_path());
    EXPECT_EQ(link_.native_handle(), handle);
    EXPECT_TRUE(link_.connected());
}

TEST_F(LinkOnPty, AnotherNameReopensThereAndFreesTheOldPort) {
    PtyPair other;
    link_.set_port_name(other.slave_path());
    EXPECT_TRUE(link_.connected());
    EXPECT_EQ(link_.port_name(), other.slave_path());

    link_.send_string("@04wr\r");
    EXPECT_EQ(escape(other.receive(6)), escape("@04wr\r"));

    link::SerialLink next;
    next.set_port_name(pty_.slave_path());
    EXPECT_NO_THROW(next.open());
}

TEST_F(LinkOnPty, RenameToAMissingPortLeavesTheLinkClosed) {
    try {
        link_.set_port_name("/dev/ttyNoSuchBoard9");
        FAIL() << "reopened on a missing port";
    } catch (const engine::LinkError& error) {
        EXPECT_STREQ(error.what(), "Unable to open com port (win error code: 2)");
    }
    EXPECT_FALSE(link_.connected());
    EXPECT_EQ(link_.port_name(), "/dev/ttyNoSuchBoard9");
}

TEST(LinkPortName, RenameWhileClosedOnlyStoresTheName) {
    link::SerialLink link;
    EXPECT_NO_THROW(link.set_port_name("ttyNoSuchBoard9"));
    EXPECT_EQ(link.port_name(), "ttyNoSuchBoard9");
    EXPECT_FALSE(link.connected());
}

}  // namespace
