// Names that are not regular files, as an operator might pick one where a
// preset, a recording or a log belongs, and a rescue for a test whose code
// under test would wait forever on opening a FIFO. POSIX only.
#pragma once

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace openframe::test_support {

struct SpecialFile {
    const char* what;  // "a FIFO"
    std::filesystem::path path;
    // The end of the message that refuses it: " is a FIFO (named pipe)".
    std::string refusal;
};

inline void make_fifo(const std::filesystem::path& path) {
    if (::mkfifo(path.c_str(), 0600) != 0) {
        throw std::runtime_error("mkfifo " + path.string() + ": " + std::strerror(errno));
    }
}

// A socket file stays behind once its socket is closed, as after a crash.
inline void make_socket_file(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.native().size() >= sizeof address.sun_path) {
        throw std::runtime_error("socket path too long: " + path.string());
    }
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound =
        fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    const int error = errno;
    if (fd >= 0) {
        ::close(fd);
    }
    if (!bound) {
        throw std::runtime_error("socket " + path.string() + ": " + std::strerror(error));
    }
}

// One of each kind, made in dir (removed with it); /dev/null stands for the
// devices.
inline std::vector<SpecialFile> make_special_files(const std::filesystem::path& dir) {
    std::vector<SpecialFile> files{
        {"a FIFO", dir / "fifo", " is a FIFO (named pipe)"},
        {"a directory", dir / "folder", " is a directory"},
        {"a socket", dir / "socket", " is a socket"},
        {"a device", "/dev/null", " is a device"},
    };
    make_fifo(files[0].path);
    std::filesystem::create_directory(files[1].path);
    make_socket_file(files[2].path);
    return files;
}

// Should the code under test hang opening the FIFO, plays its other end
// after a while: a reader then meets end of file, a writer a reader that
// takes everything, and the test fails on what comes back instead of
// hanging. had_to() says whether it came to that.
class FifoRescue {
  public:
    explicit FifoRescue(std::filesystem::path fifo,
                        std::chrono::milliseconds after = std::chrono::seconds(10))
        : fifo_(std::move(fifo)), thread_([this, after] { run(after); }) {}
    ~FifoRescue() {
        {
            const std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    FifoRescue(const FifoRescue&) = delete;
    FifoRescue& operator=(const FifoRescue&) = delete;

    bool had_to() const {
        const std::lock_guard lock(mutex_);
        return had_to_;
    }

  private:
    void run(std::chrono::milliseconds after) {
        std::unique_lock lock(mutex_);
        if (wake_.wait_for(lock, after, [this] { return done_; })) {
            return;
        }
        had_to_ = true;
        const int reader = ::open(fifo_.c_str(), O_RDONLY | O_NONBLOCK);
        const int writer = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) {
            ::close(writer);
        }
        while (!wake_.wait_for(lock, std::chrono::milliseconds(10), [this] { return done_; })) {
            char sink[4096];
            while (reader >= 0 && ::read(reader, sink, sizeof sink) > 0) {
            }
        }
        if (reader >= 0) {
            ::close(reader);
        }
    }

    std::filesystem::path fifo_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    bool had_to_ = false;
    std::thread thread_;
};

}  // namespace openframe::test_support
