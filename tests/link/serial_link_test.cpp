// The link against a pty: line settings, reads, writes, exclusive open and renaming.
#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSerialPort>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "engine/protocol.h"
#include "link/serial_link.h"
#include "tests/support/link_matchers.h"
#include "tests/support/pty.h"

using namespace openframe;

namespace {

using engine::escape;
using test_support::Pty;
using test_support::ThrowsLinkError;
using test_support::ThrowsOpenError;

std::string read_once(link::SerialLink& link, std::size_t count = engine::kReadCount) {
    std::string buffer(count, '\0');
    buffer.resize(link.read(buffer));
    return buffer;
}

// The link's own port, for what only it can show: whether it is open and on which descriptor.
const QSerialPort& port_of(const link::SerialLink& link) {
    const auto* port = link.findChild<QSerialPort*>();
    if (port == nullptr) {
        throw std::logic_error("the link has no QSerialPort");
    }
    return *port;
}

void spin_event_loop(std::chrono::milliseconds span) {
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents();
    }
}

class LinkOnPty : public testing::Test {
  protected:
    void SetUp() override {
        link_.set_port_name(pty_.path());
        link_.open();
        ASSERT_TRUE(link_.connected());
    }

    Pty pty_ = Pty::board();
    link::SerialLink link_;
};

TEST(LinkPortName, StartsOnCom7Closed) {
    link::SerialLink link;
    EXPECT_EQ(link.port_name(), "COM7");
    EXPECT_FALSE(link.connected());
}

// Whatever the line was left at by its last user, open puts the board's settings on it, on the
// link's second open as on its first.
TEST(LinkLineSettings, OpenSetsTheBoardsLineEveryTime) {
    link::SerialLink link;
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        // A fresh line each time: some kernels refuse to change a pty's settings twice this way.
        Pty pty = Pty::board();
        termios scribbled = pty.line_settings();
        scribbled.c_cflag |= PARENB | PARODD | CSTOPB | CRTSCTS;
        scribbled.c_iflag |= IXON | IXOFF;
        scribbled.c_lflag |= ICANON | ECHO | ISIG;
        scribbled.c_oflag |= OPOST;
        ::cfsetispeed(&scribbled, B9600);
        ::cfsetospeed(&scribbled, B9600);
        pty.set_line_settings(scribbled);
        scribbled.c_cflag = (scribbled.c_cflag & ~tcflag_t{CSIZE}) | CS7;
        try {
            pty.set_line_settings(scribbled);
        } catch (const test_support::PtyError&) {
            // Newer kernels keep a pty at 8 data bits and refuse any other size.
        }

        link.set_port_name(pty.path());
        link.open();
        const termios line = pty.line_settings();
        EXPECT_EQ(::cfgetispeed(&line), speed_t{B19200});
        EXPECT_EQ(::cfgetospeed(&line), speed_t{B19200});
        EXPECT_EQ(line.c_cflag & CSIZE, tcflag_t{CS8});
        EXPECT_EQ(line.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
        EXPECT_EQ(line.c_iflag & (IXON | IXOFF | IXANY), 0u);
        EXPECT_EQ(line.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
        EXPECT_EQ(line.c_oflag & OPOST, 0u);
        EXPECT_NE(line.c_cflag & CREAD, 0u);
        link.close();
    }
}

TEST_F(LinkOnPty, ReadWithNothingWaitingReturnsAtOnceEmpty) {
    EXPECT_EQ(read_once(link_), "");
    EXPECT_EQ(read_once(link_), "");
}

// No event loop runs between the arrival and the reads: the link has to fetch the bytes itself.
TEST_F(LinkOnPty, ReadTakesAtMostCountAndKeepsTheRest) {
    const std::string reply = "#02?060123045678012\r++++\r";
    ASSERT_EQ(reply.size(), 25u);
    pty_.send(reply);
    ASSERT_TRUE(pty_.wait_until_unread_by_panel(reply.size()));

    EXPECT_EQ(escape(read_once(link_)), escape(reply.substr(0, 20)));
    EXPECT_EQ(escape(read_once(link_)), escape(reply.substr(20)));
    EXPECT_EQ(read_once(link_), "");
}

// Between reads the event loop may take in part of a reply on its own; a read returns that part
// and what is still on the line in the order they came.
TEST_F(LinkOnPty, InputTakenInBetweenReadsComesBackInOrder) {
    pty_.send("#02t0");
    spin_event_loop(std::chrono::milliseconds(100));
    pty_.send("60\r#02b");
    ASSERT_TRUE(pty_.wait_until_unread_by_panel(5));
    spin_event_loop(std::chrono::milliseconds(100));
    pty_.send("001\r");

    std::string seen;
    for (int attempt = 0; attempt < 100 && seen.size() < 16; ++attempt) {
        seen += read_once(link_);
        spin_event_loop(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(escape(seen), escape("#02t060\r#02b001\r"));
}

TEST_F(LinkOnPty, WrittenFramesReachTheBoard) {
    for (const std::string& frame : {std::string("%04f\r"), engine::set_frame(4, 'm', 5)}) {
        SCOPED_TRACE(escape(frame));
        link_.write(frame);
        EXPECT_EQ(escape(pty_.receive_through("\r")), escape(frame));
    }
}

TEST_F(LinkOnPty, EmptyWriteSendsNothing) {
    link_.write("");
    EXPECT_EQ(escape(pty_.drain(std::chrono::milliseconds(100),
                                [] { QCoreApplication::processEvents(); })),
              "");
    link_.write("@04stop\r");
    EXPECT_EQ(escape(pty_.receive_through("\r")), escape("@04stop\r"));
}

// Unread input past the link's input queue once held every write back until it timed out.
TEST_F(LinkOnPty, WriteGoesOutPastAFullInputQueueAndNoInputIsLost) {
    std::string flood;
    for (int i = 0; flood.size() < 3000; ++i) {
        flood += "#02f" + std::to_string(1000 + i % 9000) + "\r";
    }
    pty_.send(flood);
    ASSERT_TRUE(pty_.wait_until_unread_by_panel(flood.size()));
    std::string seen = read_once(link_);
    ASSERT_EQ(seen.size(), 20u);

    link_.write("%04?\r");
    EXPECT_EQ(escape(pty_.receive_through("\r")), escape("%04?\r"));

    for (std::string chunk = read_once(link_); !chunk.empty(); chunk = read_once(link_)) {
        seen += chunk;
    }
    EXPECT_EQ(seen.size(), flood.size());
    EXPECT_TRUE(seen == flood) << "input came back out of order";
}

// The board stops taking bytes: the write gives up after its timeout and drops what has not
// gone out, so the frame it gave up on does not trail out later in front of the next one.
TEST_F(LinkOnPty, WriteThatCannotGoOutTimesOutAndIsDropped) {
    pty_.stall_board();
    EXPECT_THAT([&] { link_.write("%04f\r"); },
                ThrowsLinkError("WriteFile function failed (win error code: 110)"));
    EXPECT_TRUE(link_.connected());

    link_.write("@04stop\r");
    const std::string received = pty_.receive_through("@04stop\r");
    EXPECT_TRUE(std::string_view(received).ends_with("@04stop\r"))
        << escape(received.substr(received.size() - std::min<std::size_t>(received.size(), 20)));
    EXPECT_EQ(received.find("%04f"), std::string::npos);
}

TEST_F(LinkOnPty, SecondOpenOfTheSamePortIsRefused) {
    link::SerialLink second;
    second.set_port_name(pty_.path());
    EXPECT_THAT(
        [&] { second.open(); },
        ThrowsOpenError("Unable to open com port (win error code: 13)",
                        " is busy: link_tests (pid " + std::to_string(getpid()) + ") holds it."));
    EXPECT_FALSE(second.connected());
    EXPECT_FALSE(port_of(second).isOpen());

    link_.close();
    EXPECT_NO_THROW(second.open());
    EXPECT_TRUE(second.connected());
}

// Even for root, whom the terminal's exclusive mode lets through.
TEST_F(LinkOnPty, SecondNameForTheSameDeviceIsRefused) {
    const std::string alias = testing::TempDir() + "link_alias_" + std::to_string(getpid());
    std::filesystem::create_symlink(pty_.path(), alias);
    link::SerialLink second;
    second.set_port_name(alias);
    EXPECT_THAT([&] { second.open(); },
                ThrowsOpenError("Unable to open com port (win error code: 13)",
                                alias + " (" + pty_.path() + ") is busy: link_tests"));
    EXPECT_FALSE(second.connected());
    std::filesystem::remove(alias);
}

TEST_F(LinkOnPty, OpenAgainOrTheSameNameKeepsThePort) {
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"open", [&] { link_.open(); }},
        {"set_port_name", [&] { link_.set_port_name(pty_.path()); }},
    };
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        const auto handle = port_of(link_).handle();
        call();
        EXPECT_EQ(port_of(link_).handle(), handle);
        EXPECT_TRUE(link_.connected());
    }
}

TEST_F(LinkOnPty, AnotherNameReopensThereAndFreesTheOldPort) {
    Pty other = Pty::board();
    link_.set_port_name(other.path());
    EXPECT_TRUE(link_.connected());
    EXPECT_EQ(link_.port_name(), other.path());

    link_.write("@04wr\r");
    EXPECT_EQ(escape(other.receive_through("\r")), escape("@04wr\r"));

    link::SerialLink next;
    next.set_port_name(pty_.path());
    EXPECT_NO_THROW(next.open());
}

TEST_F(LinkOnPty, RenameToAMissingPortLeavesTheLinkClosed) {
    EXPECT_THAT([&] { link_.set_port_name("/dev/ttyNoSuchBoard9"); },
                ThrowsOpenError("Unable to open com port (win error code: 2)", "No such port"));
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
