// The network link against a QTcpServer in the test: reads as the poll cycle
// makes them, frames on the wire, a server that goes away, and one that
// turns connections away while the board's device is busy.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include <gmock/gmock.h>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/protocol.h"
#include "link/tcp_link.h"
#include "tests/link/ser2net_bytes.h"
#include "tests/support/link_matchers.h"

namespace openframe::link {
namespace {

using namespace std::chrono_literals;
using test_support::ThrowsLinkError;

// Runs the event loop until done() holds or the time is up.
bool spin_until(const std::function<bool()>& done,
                std::chrono::milliseconds timeout = std::chrono::seconds(1)) {
    // Events run on the calling thread, inside processEvents, so the lambdas the tests connect to
    // signals need no locking. The 10 ms only caps one batch; with nothing pending the call
    // returns at once and the loop asks done() again.
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeout.count()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // done() is evaluated again here even when the loop has just seen it hold. A predicate that
    // reads from a socket therefore runs once more after its success and must still hold then, as
    // the ones below do by keeping what they read outside the lambda.
    return done();
}

// Each test starts with an open raw link and the server's end of the same connection in peer_.
// Both ends live on this thread, so nothing moves between them unless a test spins the event loop.
class TcpLinkTest : public testing::Test {
  protected:
    void SetUp() override {
        // No port is given, so the system picks a free one; serverPort() is known only after
        // listen() has succeeded.
        ASSERT_TRUE(server_.listen(QHostAddress::LocalHost));
        link_ = std::make_unique<TcpLink>(
            PortName{LineKind::RawTcp, "127.0.0.1", server_.serverPort()});
        QObject::connect(link_.get(), &TcpLink::opened, [this] { opened_ = true; });
        link_->open();
        EXPECT_TRUE(link_->opening());
        // The client's opened signal and the server's pending connection arrive as separate events
        // in either order. Waiting for only the first could leave nextPendingConnection()
        // returning null.
        ASSERT_TRUE(spin_until([this] { return opened_ && server_.hasPendingConnections(); }));
        peer_.reset(server_.nextPendingConnection());
        ASSERT_TRUE(link_->connected());
    }

    QTcpServer server_;
    std::unique_ptr<TcpLink> link_;
    // Declared after server_ so that it is destroyed before it. The socket is also a child of the
    // server, which would delete it first in the other order and leave this pointer to delete it a
    // second time.
    std::unique_ptr<QTcpSocket> peer_;
    bool opened_ = false;
};

// The text is 51 bytes and the buffer 20, so even when all of it has arrived at once it takes
// three reads: 20, 20 and 11. TCP may split it further, which is why the sizes are only checked
// against the upper limit.
TEST_F(TcpLinkTest, ReadsTakeAtMostTheBufferAndLeaveTheRest) {
    const std::string sent = "#02?1234567890abcdefghijklmnopqrstuvwxyz0123456789\r";
    peer_->write(sent.data(), static_cast<qint64>(sent.size()));
    peer_->flush();
    std::string got;
    std::array<char, 20> buffer{};
    std::vector<std::size_t> sizes;
    ASSERT_TRUE(spin_until([&] {
        const std::size_t n = link_->read(buffer);
        // Zero means that nothing is waiting yet, not that the connection has ended; a lost
        // connection is an exception, as a later test shows.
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
    // 0xff is the byte that Telnet doubles as an escape. A raw link must send it once, so the wire
    // holds 8 + 2 = 10 bytes.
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
    // The loss is noticed only as events are processed, so reads may succeed with nothing for a
    // while. Once one has thrown, the checks below expect the next read and write to throw too,
    // and connected() to stay true until close().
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
    // Listening and closing again yields a port that was free a moment ago and has no listener
    // now, so connecting to it is refused.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    TcpLink link(PortName{LineKind::Rfc2217, "127.0.0.1", port});
    QString reason;
    QObject::connect(&link, &TcpLink::open_failed, [&](const QString& r) { reason = r; });
    // open() does not report the refusal itself: open_failed comes while the loop below runs. The
    // signal is connected first so that it cannot be missed.
    link.open();
    ASSERT_TRUE(spin_until([&] { return !reason.isEmpty(); }));
    EXPECT_THAT(reason.toStdString(), testing::HasSubstr("refused"));
    EXPECT_FALSE(link.connected());
    EXPECT_FALSE(link.opening());
}

// A network serial server whose device another port's client still holds:
// it accepts, says so (or not) and closes, the first `refusals` connections,
// then serves the next as ser2net would.
class BusyServer {
  public:
    BusyServer(LineKind kind, std::string refusal, int refusals)
        : kind_(kind), refusal_(std::move(refusal)), refusals_(refusals) {
        // Listening starts in the constructor so that name() has its port straight away.
        // Connections are accepted in the caller's event loop, so the server makes progress only
        // while the test spins.
        if (!server_.listen(QHostAddress::LocalHost)) {
            throw std::runtime_error("cannot listen: " + server_.errorString().toStdString());
        }
        QObject::connect(&server_, &QTcpServer::newConnection, [this] { accept(); });
    }

    PortName name() const { return PortName{kind_, "127.0.0.1", server_.serverPort()}; }
    int accepted() const { return accepted_; }
    QTcpSocket* peer() const { return peer_.get(); }

  private:
    void accept() {
        // One newConnection signal may stand for several waiting sockets, so the queue is emptied
        // until it returns null.
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            ++accepted_;
            // An Rfc2217 client gets the greeting on refused connections too, even when the
            // refusal text is empty; a raw one then gets no byte at all.
            const std::string greeting =
                kind_ == LineKind::Rfc2217 ? ser2net_bytes::kRfc2217Greeting : std::string();
            // With refusals at 3, connections 1 to 3 are closed and the fourth is served. A
            // negative count refuses every one.
            if (refusals_ < 0 || accepted_ <= refusals_) {
                send(socket, greeting + refusal_);
                // Connected before the disconnect is asked for, because the signal may be emitted
                // within that call. disconnectFromHost() first sends what is still queued, so the
                // refusal reaches the client ahead of the close.
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                socket->disconnectFromHost();
                continue;
            }
            peer_.reset(socket);
            // The Rfc2217 answers go out at once, without reading what the client asks for.
            send(socket, greeting.empty() ? greeting : greeting + ser2net_bytes::kRfc2217Answers);
        }
    }

    static void send(QTcpSocket* socket, const std::string& bytes) {
        socket->write(bytes.data(), static_cast<qint64>(bytes.size()));
    }

    QTcpServer server_;
    LineKind kind_;
    std::string refusal_;
    int refusals_;  // -1: every connection
    int accepted_ = 0;
    std::unique_ptr<QTcpSocket> peer_;
};

struct BusyCase {
    const char* name;
    LineKind kind;
    std::string refusal;  // what the server says before closing
};

const BusyCase kBusyCases[] = {
    {"RawClosedBeforeAnyByte", LineKind::RawTcp, ""},
    {"RawWithSer2netsRefusal", LineKind::RawTcp, ser2net_bytes::kDeviceInUse},
    {"Rfc2217ClosedBeforeAnyByte", LineKind::Rfc2217, ""},
    {"Rfc2217WithSer2netsRefusal", LineKind::Rfc2217, ser2net_bytes::kDeviceInUse},
};

// Found by GoogleTest through the argument's namespace, so a failing case is shown by its name.
void PrintTo(const BusyCase& c, std::ostream* out) {
    *out << c.name;
}

class TcpLinkBusyServer : public testing::TestWithParam<BusyCase> {};

INSTANTIATE_TEST_SUITE_P(Cases, TcpLinkBusyServer, testing::ValuesIn(kBusyCases),
                         [](const testing::TestParamInfo<BusyCase>& param) {
                             return std::string(param.param.name);
                         });

// At most one of the two is expected to be set. If neither is, the wait ran out before the link
// reported anything.
struct OpenResult {
    bool opened = false;
    QString failure;
};

OpenResult open_and_wait(TcpLink& link) {
    OpenResult result;
    QObject::connect(&link, &TcpLink::opened, [&] { result.opened = true; });
    QObject::connect(&link, &TcpLink::open_failed, [&](const QString& r) { result.failure = r; });
    link.open();
    // Far past the connect time-out: the link's own deadline ends the wait.
    spin_until([&] { return result.opened || !result.failure.isEmpty(); },
               kConnectTimeout + std::chrono::seconds(20));
    return result;
}

// After the refusals the link is on the connection that serves: the board's
// reply comes through, and nothing of what the refusing ones said.
TEST_P(TcpLinkBusyServer, ConnectionsClosedWhileOpeningAreMadeAgain) {
    const BusyCase& c = GetParam();
    BusyServer server(c.kind, c.refusal, 3);
    TcpLink link(server.name());
    const OpenResult result = open_and_wait(link);
    ASSERT_TRUE(result.opened) << result.failure.toStdString();
    EXPECT_TRUE(link.connected());
    EXPECT_EQ(server.accepted(), 4);
    ASSERT_NE(server.peer(), nullptr);

    link.write("%04p\r");
    std::string wire;
    ASSERT_TRUE(spin_until([&] {
        wire += server.peer()->readAll().toStdString();
        return wire.find('\r') != std::string::npos;
    }));
    // Only the end is compared, because an Rfc2217 link may have sent negotiation bytes ahead of
    // the frame.
    EXPECT_THAT(wire, testing::EndsWith("%04p\r"));
    const std::string reply = "#02p030\r";
    server.peer()->write(reply.data(), static_cast<qint64>(reply.size()));
    std::string got;
    std::array<char, 20> buffer{};
    ASSERT_TRUE(spin_until([&] {
        got.append(buffer.data(), link.read(buffer));
        // At least, not exactly: bytes left over from a refused connection would make the text
        // longer, and then the comparison below shows them instead of the wait timing out.
        return got.size() >= reply.size();
    }));
    EXPECT_EQ(engine::escape(got), engine::escape(reply));
}

TEST_P(TcpLinkBusyServer, ServerClosingForLongerThanTheTimeOutFailsTheOpen) {
    const BusyCase& c = GetParam();
    BusyServer server(c.kind, c.refusal, -1);
    TcpLink link(server.name());
    QElapsedTimer elapsed;
    elapsed.start();
    const OpenResult result = open_and_wait(link);
    const auto took = std::chrono::milliseconds(elapsed.elapsed());
    ASSERT_FALSE(result.opened);
    const std::string reason = result.failure.toStdString();
    EXPECT_THAT(reason, testing::HasSubstr(endpoint_text(server.name()) +
                                           " closed the connection each time within 3 s"));
    // The empty refusals give the link nothing to quote, so only the other cases look for the
    // server's words in the reason.
    if (!c.refusal.empty()) {
        EXPECT_THAT(reason, testing::HasSubstr("\"Port's device already in use\""));
    }
    EXPECT_GT(server.accepted(), 2);
    EXPECT_FALSE(link.connected());
    EXPECT_FALSE(link.opening());
    // It kept trying for the time-out, and gave up soon after it.
    EXPECT_GE(took, kConnectTimeout / 2);
    // open_and_wait() allows 20 s over the time-out, so a link that gives up late fails here with
    // its measured time.
    EXPECT_LE(took, kConnectTimeout + std::chrono::seconds(5));
}

}  // namespace
}  // namespace openframe::link
