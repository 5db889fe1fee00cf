// A program the publishing tests start (the broker, a subscriber, openssl):
// its output in files, and killed and reaped at the latest when this goes,
// or when the test binary dies.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace openframe::publish_test {

class Child {
  public:
    Child(const std::vector<std::string>& args, const std::filesystem::path& out,
          const std::filesystem::path& err);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool running();
    void kill_now();
    // The exit code once it ended within timeout (-1 for a signal).
    std::optional<int> wait(std::chrono::milliseconds timeout);

  private:
    pid_t pid_ = -1;
    int status_ = 0;
};

// Runs a program to its end; throws std::runtime_error with its messages
// when it fails.
void run_tool(const std::vector<std::string>& args, const std::filesystem::path& dir);

// Where a tool is on PATH, or nothing.
std::optional<std::string> find_tool(const std::string& name);

std::string read_text(const std::filesystem::path& file);

}  // namespace openframe::publish_test
