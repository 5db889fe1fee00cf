#include "session/durable_file.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#ifdef _WIN32
#include <windows.h>

#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace openframe::session {

namespace {

#ifdef _WIN32
// The handle itself, so that a failure comes with Windows' own reason.
HANDLE handle_of(int fd) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}
std::error_code write_some(int fd, const char* data, std::size_t size, std::size_t& written) {
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(size, 0x40000000u));
    DWORD done = 0;
    if (!WriteFile(handle_of(fd), data, chunk, &done, nullptr)) {
        return last_system_error();
    }
    written = done;
    return {};
}
// What the rows wait for: Windows' cache written out to the disk.
std::error_code sync_file(int fd) {
    return FlushFileBuffers(handle_of(fd)) ? std::error_code{} : last_system_error();
}
void cut_back(int fd, std::uint64_t size) {
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(size);
    if (SetFilePointerEx(handle_of(fd), at, nullptr, FILE_BEGIN)) {
        (void)SetEndOfFile(handle_of(fd));
    }
}
void close_file(int fd) {
    (void)_close(fd);
}
// A new directory entry survives a power loss without help on Windows.
void sync_parent(const std::filesystem::path&) {}
#else
std::error_code write_some(int fd, const char* data, std::size_t size, std::size_t& written) {
    ssize_t n = 0;
    do {
        n = ::write(fd, data, size);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        return last_system_error();
    }
    written = static_cast<std::size_t>(n);
    return {};
}
std::error_code sync_file(int fd) {
#if defined(__APPLE__)
    const int failed = ::fsync(fd);
#else
    const int failed = ::fdatasync(fd);
#endif
    return failed != 0 ? last_system_error() : std::error_code{};
}
void cut_back(int fd, std::uint64_t size) {
    // Best effort: the write already failed, and a file that cannot be cut
    // back keeps its partial row.
    if (::ftruncate(fd, static_cast<off_t>(size)) == 0) {
        ::lseek(fd, static_cast<off_t>(size), SEEK_SET);
    }
}
void close_file(int fd) {
    (void)::close(fd);
}
// Without this a power loss soon after the file is created can lose the file
// itself, rows and all. Best effort: the rows are already safe in the file.
void sync_parent(const std::filesystem::path& file) {
    std::filesystem::path dir = file.parent_path();
    if (dir.empty()) {
        dir = ".";
    }
    const int fd = ::open(dir.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECTORY);
    if (fd >= 0) {
        (void)::fsync(fd);
        (void)::close(fd);
    }
}
#endif

}  // namespace

DurableFile::DurableFile(const std::filesystem::path& file, Overwrite overwrite) : path_(file) {
    try {
        fd_ = open_regular(file,
                           overwrite == Overwrite::Yes ? OpenFor::Replacing : OpenFor::CreatingNew);
    } catch (const NotRegularFile& e) {
        throw RecordError(e.what());
    } catch (const std::system_error& e) {
        if (e.code() == std::errc::file_exists) {
            throw RecordError("Cannot write " + display_name(path_) + ": the file exists already");
        }
        fail(e.code());
    }
    sync_parent(file);
}

DurableFile::~DurableFile() {
    if (fd_ >= 0) {
        close_file(fd_);
    }
}

void DurableFile::append(std::string_view text) {
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        std::size_t written = 0;
        std::error_code error = write_some(fd_, data, left, written);
        if (!error && written == 0) {
            error = std::make_error_code(std::errc::no_space_on_device);
        }
        if (error) {
            cut_back(fd_, size_);
            fail(error);
        }
        data += written;
        left -= written;
    }
    if (const std::error_code error = sync_file(fd_)) {
        cut_back(fd_, size_);
        fail(error);
    }
    size_ += text.size();
}

void DurableFile::discard() noexcept {
    if (fd_ >= 0) {
        close_file(fd_);
        fd_ = -1;
    }
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
}

void DurableFile::fail(const std::error_code& error) const {
    throw RecordError("Cannot write " + display_name(path_) + ": " + error.message());
}

}  // namespace openframe::session
