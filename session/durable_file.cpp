#include "session/durable_file.h"

#include <cerrno>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace openframe::session {

namespace {

#ifdef _WIN32
long long write_some(int fd, const char* data, std::size_t size) {
    const unsigned chunk = size > 0x40000000u ? 0x40000000u : static_cast<unsigned>(size);
    return _write(fd, data, chunk);
}
int sync_file(int fd) {
    return _commit(fd);
}
void cut_back(int fd, std::uint64_t size) {
    (void)_chsize_s(fd, static_cast<long long>(size));
    (void)_lseeki64(fd, static_cast<long long>(size), SEEK_SET);
}
void close_file(int fd) {
    (void)_close(fd);
}
// A new directory entry survives a power loss without help on Windows.
void sync_parent(const std::filesystem::path&) {}
#else
long long write_some(int fd, const char* data, std::size_t size) {
    return ::write(fd, data, size);
}
int sync_file(int fd) {
#if defined(__APPLE__)
    return ::fsync(fd);
#else
    return ::fdatasync(fd);
#endif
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
        fail(e.code().value());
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
        const long long n = write_some(fd_, data, left);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            const int error = n < 0 ? errno : ENOSPC;
            cut_back(fd_, size_);
            fail(error);
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    if (sync_file(fd_) != 0) {
        const int error = errno;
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

void DurableFile::fail(int error) const {
    throw RecordError("Cannot write " + display_name(path_) + ": " +
                      std::generic_category().message(error));
}

}  // namespace openframe::session
