// The connection over an in-memory line with a clock the test sets: what it
// tells, when it closes the line, when it reopens it, and that a lost line is
// one message whichever side noticed it.
#include "connection/connection.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/fakes/fake_link.h"

using namespace openframe;

namespace {

using connection::Connection;

// The in-memory link as a line opened by name; open_error makes open fail.
class FakeLine final : public link::Line {
  public:
    fakes::FakeLink link;
    std::optional<std::string> open_error;
    int opens = 0;

    void set_port_name(const std::string& name) override { name_ = name; }
    const std::string& port_name() const override { return name_; }
    void open(link::Diagnose) override {
        ++opens;
        if (open_error) {
            throw engine::LinkError(*open_error);
        }
        link.is_connected = true;
    }
    bool opening() const override { return false; }
    bool connected() const override { return link.connected(); }
    std::size_t read(std::span<char> buffer) override { return link.read(buffer); }
    void write(std::string_view frame) override { link.write(frame); }
    void close() override { link.close(); }

  private:
    std::string name_;
};

class ConnectionTest : public ::testing::Test {
  protected:
    ConnectionTest() {
        auto owned = std::make_unique<FakeLine>();
        line = owned.get();
        line->link.is_connected = false;
        line->link.board = [this](const std::string& frame) { return board(frame); };
        connection = std::make_unique<Connection>(std::move(owned), engine::OnRead::MoveSliders,
                                                  [this] { return now; });
        const auto note = [this](std::string what) { told.push_back(std::move(what)); };
        QObject::connect(connection.get(), &Connection::connected,
                         [note](const QString& p) { note("connected " + p.toStdString()); });
        QObject::connect(connection.get(), &Connection::reconnected,
                         [note](const QString& p) { note("reconnected " + p.toStdString()); });
        QObject::connect(connection.get(), &Connection::open_failed,
                         [note](const QString& r) { note("open failed: " + r.toStdString()); });
        QObject::connect(connection.get(), &Connection::line_lost,
                         [note](Connection::LostBy by, const QString& text, const QString&) {
                             note(std::string(by == Connection::LostBy::Read ? "lost by read: "
                                                                             : "lost by write: ") +
                                  text.toStdString());
                         });
        QObject::connect(connection.get(), &Connection::waiting_for,
                         [note](const QString& p) { note("waiting for " + p.toStdString()); });
        QObject::connect(connection.get(), &Connection::closed_after_failure,
                         [note] { note("closed after failure"); });
        QObject::connect(connection.get(), &Connection::closed, [note] { note("closed"); });
        QObject::connect(connection.get(), &Connection::stale, [this, note](const QDateTime& t) {
            note("stale since " + t.toString(QStringLiteral("HH:mm:ss")).toStdString());
        });
        QObject::connect(connection.get(), &Connection::answering, [note] { note("answering"); });
    }

    void tick(int ticks = 1) {
        for (int i = 0; i < ticks; ++i) {
            line->link.begin_tick(tick_no++);
            connection->tick();
            now = now.addMSecs(50);
        }
    }
    // Connect, then the first pass and one loop.
    void open_and_read() {
        connection->open("COM3");
        tick(21);
    }
    std::vector<std::string> told_since(std::size_t mark) const {
        return {told.begin() + static_cast<long>(mark), told.end()};
    }

    fakes::FakeBoard board;
    FakeLine* line = nullptr;
    std::unique_ptr<Connection> connection;
    QDateTime now = QDateTime(QDate(2026, 12, 16), QTime(14, 2, 31));
    std::vector<std::string> told;
    int tick_no = 0;
};

TEST_F(ConnectionTest, ConnectReadsTheBoardAndTellsWhatIsKnown) {
    EXPECT_FALSE(connection->board().all_known());
    open_and_read();
    EXPECT_EQ(told, (std::vector<std::string>{"connected COM3"}));
    EXPECT_TRUE(connection->board().all_known());
    EXPECT_EQ(connection->board().version(), "SR1.2");
    EXPECT_EQ(connection->board().value(engine::Setting::Power), 60);
}

TEST_F(ConnectionTest, APortThatWillNotOpenIsToldAndNothingTicks) {
    line->open_error = "Unable to open com port (win error code: 2)";
    connection->open("COM9");
    tick(5);
    EXPECT_EQ(
        told,
        (std::vector<std::string>{"open failed: Unable to open com port (win error code: 2)"}));
    EXPECT_TRUE(line->link.sent.empty());
    EXPECT_FALSE(connection->waiting_to_reconnect());
}

// A read or a write: whichever notices the loss, the line is closed once,
// told once, and watched for.
TEST_F(ConnectionTest, ALostLineIsOneMessageWhicheverSideNoticed) {
    struct Case {
        const char* name;
        void (*lose)(fakes::FakeLink&);
        int ticks;  // from the loop's write slot
        std::string message;
    };
    const Case cases[] = {
        {"read", [](fakes::FakeLink& l) { l.read_error = "ReadFile function failed (5)"; }, 1,
         "lost by read: ReadFile function failed (5)"},
        {"write", [](fakes::FakeLink& l) { l.write_error = "WriteFile function failed (5)"; }, 2,
         "lost by write: WriteFile function failed (5)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        told.clear();
        line->link.read_error.reset();
        line->link.write_error.reset();
        open_and_read();
        ASSERT_EQ(connection->cycle().poll_step(), 14);
        c.lose(line->link);
        tick(c.ticks);
        tick(10);
        EXPECT_EQ(told_since(1), (std::vector<std::string>{c.message, "waiting for COM3"}));
        EXPECT_FALSE(connection->is_open());
        EXPECT_TRUE(connection->waiting_to_reconnect());
        EXPECT_FALSE(connection->board().all_known());
        // The watch reopens it; a fresh first pass follows.
        line->link.read_error.reset();
        line->link.write_error.reset();
        const std::size_t sent = line->link.sent.size();
        connection->retry();
        tick();
        EXPECT_EQ(told.back(), "reconnected COM3");
        EXPECT_EQ(line->link.sent.at(sent).frame, "%@04SR\r");
        tick(20);
        EXPECT_TRUE(connection->board().all_known());
        connection->close();
    }
}

TEST_F(ConnectionTest, ActionsThatCannotBeWrittenLoseTheLineToo) {
    open_and_read();
    line->link.write_error = "WriteFile function failed (win error code: 31)";
    connection->send_action(engine::Action::Start);
    EXPECT_EQ(told_since(1),
              (std::vector<std::string>{"lost by write: WriteFile function failed (win error "
                                        "code: 31)",
                                        "waiting for COM3"}));
    EXPECT_FALSE(connection->is_open());
}

TEST_F(ConnectionTest, WithReconnectingOffALostLineStaysClosed) {
    connection->set_auto_reconnect(false);
    open_and_read();
    line->link.read_error = "gone";
    tick(3);
    EXPECT_EQ(told_since(1),
              (std::vector<std::string>{"lost by read: gone", "closed after failure"}));
    EXPECT_FALSE(connection->waiting_to_reconnect());

    // Switching it off while waiting gives the port up as well.
    connection->set_auto_reconnect(true);
    line->link.read_error.reset();
    open_and_read();
    line->link.read_error = "gone again";
    tick();
    ASSERT_TRUE(connection->waiting_to_reconnect());
    connection->set_auto_reconnect(false);
    EXPECT_FALSE(connection->waiting_to_reconnect());
    EXPECT_EQ(told.back(), "closed after failure");
}

// A line that comes back and fails again before the board said anything goes
// back to waiting without another message: a flapping cable cannot stack up
// boxes.
TEST_F(ConnectionTest, ALineFailingAgainBeforeTheFirstAnswerIsQuiet) {
    open_and_read();
    line->link.read_error = "gone";
    tick();
    const std::size_t mark = told.size();
    connection->retry();
    tick();  // the first read fails again
    EXPECT_EQ(told_since(mark), (std::vector<std::string>{"reconnected COM3", "waiting for COM3"}));

    // Back once more, and this time the board answers: the next loss is told.
    line->link.read_error.reset();
    connection->retry();
    tick(11);
    line->link.read_error = "gone for good";
    tick();
    EXPECT_EQ(told.back(), "waiting for COM3");
    EXPECT_EQ(told.at(told.size() - 2), "lost by read: gone for good");
}

TEST_F(ConnectionTest, StaleAfterThreeSilentLoopsAndLiveAgain) {
    open_and_read();
    const QDateTime last_answer = now.addMSecs(-50);
    const auto answering = line->link.board;
    line->link.board = [](const std::string&) { return std::string(); };
    tick(14);
    EXPECT_FALSE(connection->not_answering());
    tick(7);
    EXPECT_TRUE(connection->not_answering());
    EXPECT_EQ(told.back(),
              "stale since " + last_answer.toString(QStringLiteral("HH:mm:ss")).toStdString());
    line->link.board = answering;
    tick(7);
    EXPECT_FALSE(connection->not_answering());
    EXPECT_EQ(told.back(), "answering");
}

TEST_F(ConnectionTest, ClosingOnPurposeIsNoFailure) {
    open_and_read();
    connection->close();
    tick(30);
    EXPECT_EQ(told_since(1), (std::vector<std::string>{"closed"}));
    EXPECT_FALSE(connection->waiting_to_reconnect());
    EXPECT_FALSE(connection->board().all_known());
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
