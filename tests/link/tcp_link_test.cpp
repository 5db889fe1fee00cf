// The network link against a QTcpServer in the test: reads as the poll cycle
// makes them, frames on the wire, and a server that goes away.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include <gmock/gmock.h>

#include <array>
#include <memory>
#include <string>

#include "link/tcp_link.h"
#include "tests/support/link_matchers.h"

namespace openframe::link {
namespace {

using test_support::ThrowsLinkError;

// Runs the event loop until done() holds or a second has passed.
bool spin_until(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 1000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return done();
}

class TcpLinkTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server_.listen(QHostAddress::LocalHost));
        link_ = std::make_unique<TcpLink>(
            PortName{LineKind::RawTcp, "127.0.0.1", server_.serverPort()});
        QObject::connect(link_.get(), &TcpLink::opened, [this] { opened_ = true; });
        link_->open();
        EXPECT_TRUE(link_->opening());
        ASSERT_TRUE(spin_until([this] { return opened_ && server_.hasPendingConnections(); }));
        peer_.reset(server_.nextPendingConnection());
        ASSERT_TRUE(link_->connected());
    }

    QTcpServer server_;
    std::unique_ptr<TcpLink> link_;
    std::unique_ptr<QTcpSocket> peer_;
    bool opened_ = false;
};

TEST_F(TcpLinkTest, ReadsTakeAtMostTheBufferAndLeaveTheRest) {
    const std::string sent = "#02?1234567890abcdefghijklmnopqrstuvwxyz0123456789\r";
    peer_->write(sent.data(), static_cast<qint64>(sent.size()));
    peer_->flush();
    std::string got;
    std::array<char, 20> buffer{};
    std::vector<std::size_t> sizes;
    ASSERT_TRUE(spin_until([&] {
        const std::size_t n = link_->read(buffer);
        if (n > 0) {
            sizes.push_back(n);
            got.append(buffer.data(), n);
        }
        return got.size() == sent.size();
    }));
    EXPECT_EQ(got, sent);
    for (const std::size_t n : sizes) {
        EXPECT_LE(n, buffer.size());
    }
    EXPECT_EQ(link_->read(buffer), 0U) << "nothing more came";
}

TEST_F(TcpLinkTest, FramesGoOutAsTheyAre) {
    link_->write("#04p060\r");
    link_->write(std::string("\xff\r", 2));
    std::string wire;
    ASSERT_TRUE(spin_until([&] {
        wire += peer_->readAll().toStdString();
        return wire.size() >= 10;
    }));
    EXPECT_EQ(wire, std::string("#04p060\r\xff\r", 10));
}

TEST_F(TcpLinkTest, ServerGoingAwayIsAReadAndAWriteFailureUntilClosed) {
    peer_->close();
    ASSERT_TRUE(spin_until([&] {
        try {
            std::array<char, 20> buffer{};
            link_->read(buffer);
            return false;
        } catch (const engine::LinkError&) {
            return true;
        }
    }));
    std::array<char, 20> buffer{};
    EXPECT_THAT([&] { link_->read(buffer); },
                ThrowsLinkError("ReadFile function failed (win error code: 104)"));
    EXPECT_THAT([&] { link_->write("%04b\r"); },
                ThrowsLinkError("WriteFile function failed (win error code: 104)"));
    EXPECT_TRUE(link_->connected()) << "the owner closes it";
    link_->close();
    EXPECT_FALSE(link_->connected());
}

TEST(TcpLinkOpen, RefusedPortFailsTheOpenFromTheEventLoop) {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    TcpLink link(PortName{LineKind::Rfc2217, "127.0.0.1", port});
    QString reason;
    QObject::connect(&link, &TcpLink::open_failed, [&](const QString& r) { reason = r; });
    link.open();
    ASSERT_TRUE(spin_until([&] { return !reason.isEmpty(); }));
    EXPECT_THAT(reason.toStdString(), testing::HasSubstr("refused"));
    EXPECT_FALSE(link.connected());
    EXPECT_FALSE(link.opening());
}

}  // namespace
}  // namespace openframe::link
