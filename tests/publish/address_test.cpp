// The broker address and the credentials, checked before anything is sent.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "publish/broker_url.h"
#include "publish/credentials.h"
#include "publish/errors.h"

namespace openframe::publish {
namespace {

// Without a port, mqtt takes 1883 and mqtts 8883. The brackets around an IPv6 address are not part
// of the host, and the prefix loses its leading slash but keeps the inner ones.
TEST(BrokerUrl, GoodAddresses) {
    const struct {
        const char* text;
        BrokerUrl url;
    } cases[] = {
        {"mqtt://127.0.0.1/lab/st1", {false, "127.0.0.1", 1883, "lab/st1"}},
        {"mqtt://broker:1884/a", {false, "broker", 1884, "a"}},
        {"mqtts://broker.example/lab", {true, "broker.example", 8883, "lab"}},
        {"mqtts://[::1]:9999/x/y/z", {true, "::1", 9999, "x/y/z"}},
        {"mqtt://[fe80::1]/p", {false, "fe80::1", 1883, "p"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_broker_url(c.text), c.url) << c.text;
    }
}

// Each address is paired with a piece of the message it must cause. Ports 0 and 65536 lie just
// outside the range, and a colon with no number after it is an error, not a request for the
// default.
TEST(BrokerUrl, BadAddressesSayWhy) {
    const std::map<std::string, std::string> cases{
        {"http://h/p", "unknown scheme"},
        {"mqtt://h", "topic prefix is needed"},
        {"mqtt://h/", "topic prefix is needed"},
        {"mqtt:///p", "host is missing"},
        {"mqtt://h:0/p", "1..65535"},
        {"mqtt://h:65536/p", "1..65535"},
        {"mqtt://h:x/p", "1..65535"},
        {"mqtt://h:/p", "1..65535"},
        {"mqtt://h/a/", "empty level"},
        {"mqtt://h/a//b", "empty level"},
        {"mqtt://h/a/+/b", "wildcards"},
        {"mqtt://h/a/#", "wildcards"},
        {"mqtt://h/$SYS/x", "belong to the broker"},
        {"mqtt://::1/p", "brackets"},
        {"mqtt://[::1/p", "brackets"},
        {"mqtt://user:pw@h/p", "--mqtt-auth"},
    };
    for (const auto& [text, why] : cases) {
        try {
            parse_broker_url(text);
            // Reached only when nothing was thrown. The failure is not fatal, so the remaining
            // addresses are still tried.
            ADD_FAILURE() << text << " was taken";
        } catch (const PublishError& e) {
            EXPECT_NE(std::string(e.what()).find(why), std::string::npos)
                << text << ": " << e.what();
            // The message must not repeat a password that was typed into the address.
            EXPECT_EQ(std::string(e.what()).find("pw@"), std::string::npos) << e.what();
        }
    }
}

class CredentialsTest : public ::testing::Test {
  protected:
    // The process id keeps test programs running at the same time from sharing the file.
    std::filesystem::path file_ =
        std::filesystem::temp_directory_path() / ("openframe-auth-" + std::to_string(::getpid()));
    void write(const std::string& text, mode_t mode) {
        // The temporary stream closes the file at the end of this statement. The mode is set
        // afterwards with chmod, since the umask or an earlier file would otherwise decide it.
        std::ofstream(file_) << text;
        ::chmod(file_.c_str(), mode);
    }
    // Removing a file that was never written is no error, which the environment test relies on.
    void TearDown() override { std::filesystem::remove(file_); }
};

TEST_F(CredentialsTest, FromAFileOnlyItsOwnerMayRead) {
    write("station\nhunter2\n", 0600);
    // The environment offers nothing here, so both values can only have come from the file.
    const auto taken = load_credentials(file_.string(), [](const char*) { return std::nullopt; });
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->user, "station");
    EXPECT_EQ(taken->password, "hunter2");
    // As an editor on Windows saves it: a byte-order mark and CRLF.
    write("\xEF\xBB\xBFstation\r\nhunter2\r\n", 0600);
    const auto edited = load_credentials(file_.string(), [](const char*) { return std::nullopt; });
    ASSERT_TRUE(edited);
    EXPECT_EQ(edited->user, "station");
    EXPECT_EQ(edited->password, "hunter2");
    // Each mode adds one permission to 0600: reading by the group, reading by others, writing by
    // the group. A failure prints the mode in decimal, 0640 as 416.
    for (const mode_t mode : {0640U, 0604U, 0620U}) {
        write("station\nhunter2\n", mode);
        try {
            load_credentials(file_.string());
            ADD_FAILURE() << "mode " << mode << " was taken";
        } catch (const PublishError& e) {
            EXPECT_NE(std::string(e.what()).find("chmod 600"), std::string::npos) << e.what();
            EXPECT_EQ(std::string(e.what()).find("hunter2"), std::string::npos) << e.what();
        }
    }
}

TEST_F(CredentialsTest, FromTheEnvironmentWhenNoFileIsGiven) {
    std::map<std::string, std::string> env{{kUserVariable, "u"}, {kPasswordVariable, "pw"}};
    // env is captured by reference, so the erase and the clear below change what the next call
    // sees.
    const Environment from = [&](const char* name) -> std::optional<std::string> {
        const auto it = env.find(name);
        return it == env.end() ? std::nullopt : std::optional(it->second);
    };
    const auto taken = load_credentials(std::nullopt, from);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->user, "u");
    EXPECT_EQ(taken->password, "pw");
    env.erase(kUserVariable);
    // A password without a user is an error, while neither of them means no credentials and no
    // exception.
    EXPECT_THROW(load_credentials(std::nullopt, from), PublishError);
    env.clear();
    EXPECT_FALSE(load_credentials(std::nullopt, from));
}

}  // namespace
}  // namespace openframe::publish
