#include "session/regular_file.h"

#include <cerrno>
#include <optional>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace openframe::session {

namespace {

std::string described(FileKind kind) {
    switch (kind) {
        case FileKind::Directory:
            return "a directory";
        case FileKind::Fifo:
            return "a FIFO (named pipe)";
        case FileKind::Device:
            return "a device";
        case FileKind::Socket:
            return "a socket";
        case FileKind::Other:
            break;
    }
    return "not a regular file";
}

[[noreturn]] void throw_system_error(int error) {
    throw std::system_error(error, std::generic_category());
}

#ifdef _WIN32
// Windows has no FIFOs in the file system, and opening a named pipe or a
// device does not wait, so a plain open and a look at what it opened do.
std::optional<FileKind> kind_of(unsigned mode) {
    switch (mode & _S_IFMT) {
        case _S_IFREG:
            return std::nullopt;
        case _S_IFDIR:
            return FileKind::Directory;
        case _S_IFCHR:
            return FileKind::Device;
        case _S_IFIFO:
            return FileKind::Fifo;
        default:
            return FileKind::Other;
    }
}

std::optional<FileKind> kind_at(const std::filesystem::path& file) {
    struct _stat64 st {};
    if (_wstat64(file.c_str(), &st) != 0) {
        return std::nullopt;
    }
    return kind_of(st.st_mode);
}

int open_flags(OpenFor mode) {
    const int always = _O_BINARY | _O_NOINHERIT;
    switch (mode) {
        case OpenFor::Reading:
            return always | _O_RDONLY;
        case OpenFor::CreatingNew:
            return always | _O_WRONLY | _O_CREAT | _O_EXCL;
        case OpenFor::Replacing:
            break;
    }
    return always | _O_WRONLY | _O_CREAT | _O_TRUNC;
}

int open_file(const std::filesystem::path& file, OpenFor mode) {
    return _wopen(file.c_str(), open_flags(mode), _S_IREAD | _S_IWRITE);
}

std::optional<FileKind> kind_of_open(int fd, int& error) {
    struct _stat64 st {};
    if (_fstat64(fd, &st) != 0) {
        error = errno;
        return FileKind::Other;
    }
    return kind_of(st.st_mode);
}

void close_file(int fd) {
    (void)_close(fd);
}

int make_blocking(int) {
    return 0;
}
#else
std::optional<FileKind> kind_of(mode_t mode) {
    if (S_ISREG(mode)) {
        return std::nullopt;
    }
    if (S_ISDIR(mode)) {
        return FileKind::Directory;
    }
    if (S_ISFIFO(mode)) {
        return FileKind::Fifo;
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return FileKind::Device;
    }
    if (S_ISSOCK(mode)) {
        return FileKind::Socket;
    }
    return FileKind::Other;
}

std::optional<FileKind> kind_at(const std::filesystem::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        return std::nullopt;
    }
    return kind_of(st.st_mode);
}

int open_flags(OpenFor mode) {
    // Non-blocking so a FIFO without a partner fails or opens at once instead
    // of waiting; no controlling terminal should the path be a terminal.
    const int always = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    switch (mode) {
        case OpenFor::Reading:
            return always | O_RDONLY;
        case OpenFor::CreatingNew:
            return always | O_WRONLY | O_CREAT | O_EXCL;
        case OpenFor::Replacing:
            break;
    }
    return always | O_WRONLY | O_CREAT | O_TRUNC;
}

int open_file(const std::filesystem::path& file, OpenFor mode) {
    return ::open(file.c_str(), open_flags(mode), 0666);
}

// What the descriptor itself is, not what the name pointed to a moment
// before: nothing can be swapped in between the look and the open.
std::optional<FileKind> kind_of_open(int fd, int& error) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = errno;
        return FileKind::Other;
    }
    return kind_of(st.st_mode);
}

void close_file(int fd) {
    (void)::close(fd);
}

// A regular file's reads and writes then wait as any other's.
int make_blocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return errno;
    }
    return 0;
}
#endif

}  // namespace

std::string display_name(const std::filesystem::path& file) {
    const std::u8string text = file.u8string();
    return {text.begin(), text.end()};
}

NotRegularFile::NotRegularFile(const std::filesystem::path& file, FileKind kind)
    : std::runtime_error(display_name(file) + " is " + described(kind)), kind_(kind) {}

int open_regular(const std::filesystem::path& file, OpenFor mode) {
    const int fd = open_file(file, mode);
    if (fd < 0) {
        // The open fails on a FIFO with nobody at the other end, on a
        // directory, on a socket, and on an existing name for a new file:
        // what the name is then makes the better message.
        const int error = errno;
        if (const auto kind = kind_at(file)) {
            throw NotRegularFile(file, *kind);
        }
        throw_system_error(error);
    }
    int error = 0;
    if (const auto kind = kind_of_open(fd, error)) {
        close_file(fd);
        if (error != 0) {
            throw_system_error(error);
        }
        throw NotRegularFile(file, *kind);
    }
    if (const int failed = make_blocking(fd); failed != 0) {
        close_file(fd);
        throw_system_error(failed);
    }
    return fd;
}

void close_descriptor(int fd) noexcept {
    close_file(fd);
}

void refuse_non_regular(const std::filesystem::path& file) {
    if (const auto kind = kind_at(file)) {
        throw NotRegularFile(file, *kind);
    }
}

}  // namespace openframe::session
