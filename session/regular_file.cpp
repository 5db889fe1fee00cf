#include "session/regular_file.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <system_error>

#ifdef _WIN32
#include <windows.h>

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

#ifdef _WIN32
// Windows has no FIFOs in the file system; its pipes go by this name.
constexpr const char* kPipe = "a named pipe";

// Windows reports a file another program holds as "access denied" or
// "sharing violation"; the operator needs to know to look for that program.
class InUseCategory final : public std::error_category {
  public:
    const char* name() const noexcept override { return "file in use"; }
    std::string message(int code) const override {
        return code == ERROR_LOCK_VIOLATION ? "another program has locked part of it"
                                            : "another program has it open";
    }
    std::error_condition default_error_condition(int) const noexcept override {
        return std::errc::device_or_resource_busy;
    }
};

const std::error_category& in_use_category() {
    static const InUseCategory category;
    return category;
}

// Windows' codes as the POSIX ones where there is one, so that a message
// reads the same on either ("No such file or directory") and a check for
// std::errc::file_exists holds on both.
std::error_code windows_error(DWORD code) {
    const int value = static_cast<int>(code);
    if (code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION) {
        return {value, in_use_category()};
    }
    const std::error_condition posix = std::system_category().default_error_condition(value);
    if (posix.category() == std::generic_category()) {
        return {posix.value(), std::generic_category()};
    }
    return {value, std::system_category()};
}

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

bool separator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

// upper is in capitals; Windows compares these names without case.
bool same_name(std::wstring_view text, std::wstring_view upper) {
    return std::equal(
        text.begin(), text.end(), upper.begin(), upper.end(), [](wchar_t a, wchar_t b) {
            return (a >= L'a' && a <= L'z' ? static_cast<wchar_t>(a - L'a' + L'A') : a) == b;
        });
}

// Windows keeps these names for its devices in every directory, whatever
// follows a dot: C:\presets\nul.json is the null device, com3.csv a serial port.
bool device_name(std::wstring_view name) {
    name = name.substr(0, name.find_first_of(L".:"));
    while (!name.empty() && name.back() == L' ') {
        name.remove_suffix(1);
    }
    for (const std::wstring_view reserved :
         {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"}) {
        if (same_name(name, reserved)) {
            return true;
        }
    }
    if (name.size() != 4 ||
        !(same_name(name.substr(0, 3), L"COM") || same_name(name.substr(0, 3), L"LPT"))) {
        return false;
    }
    const wchar_t n = name[3];
    return (n >= L'0' && n <= L'9') || n == L'\u00B9' || n == L'\u00B2' || n == L'\u00B3';
}

// What the name alone says, before anything is opened: opening a named pipe
// connects to the program serving it, opening a serial port moves its modem
// lines, and a console is no file.
std::optional<FileKind> kind_by_name(const std::filesystem::path& file) {
    const std::wstring_view text = file.native();
    // \\.\ and \\?\ lead into the namespace where devices and pipes live.
    if (text.size() > 4 && separator(text[0]) && separator(text[1]) &&
        (text[2] == L'.' || text[2] == L'?') && separator(text[3])) {
        const std::wstring_view rest = text.substr(4);
        const std::size_t end = std::min(rest.find_first_of(L"\\/"), rest.size());
        const std::wstring_view first = rest.substr(0, end);
        if (same_name(first, L"PIPE")) {
            return FileKind::Fifo;
        }
        // A file by its long name: \\?\C:\dir\f, \\?\UNC\server\share\f,
        // \\?\Volume{...}\f. Anything else there is a device: \\.\COM12.
        const bool drive = first.size() == 2 && first[1] == L':';
        const bool volume = first.size() > 7 && same_name(first.substr(0, 7), L"VOLUME{");
        if (end + 1 >= rest.size() || !(drive || volume || same_name(first, L"UNC"))) {
            return FileKind::Device;
        }
        // Behind \\?\ Windows takes every name as it stands.
        if (text[2] == L'?') {
            return std::nullopt;
        }
    }
    if (device_name(file.filename().native())) {
        return FileKind::Device;
    }
    return std::nullopt;
}

std::optional<FileKind> kind_at(const std::filesystem::path& file) {
    if (const auto kind = kind_by_name(file)) {
        return kind;
    }
    struct _stat64 st {};
    if (_wstat64(file.c_str(), &st) != 0) {
        return std::nullopt;
    }
    return kind_of(st.st_mode);
}

int open_file(const std::filesystem::path& file, OpenFor mode, std::error_code& error) {
    // A file being written is shared for reading only: a second writer, such
    // as another panel recording to the same file, is refused instead of
    // cutting the first one's rows short. A reader shares everything, so a
    // recording still being made opens.
    DWORD access = GENERIC_WRITE;
    DWORD share = FILE_SHARE_READ;
    DWORD disposition = CREATE_ALWAYS;
    int flags = _O_WRONLY;
    switch (mode) {
        case OpenFor::Reading:
            access = GENERIC_READ;
            share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
            disposition = OPEN_EXISTING;
            flags = _O_RDONLY;
            break;
        case OpenFor::CreatingNew:
            disposition = CREATE_NEW;
            break;
        case OpenFor::Replacing:
            break;
    }
    // Not inheritable, so a program started meanwhile holds none of these.
    const HANDLE handle = CreateFileW(file.c_str(), access, share, nullptr, disposition,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = last_system_error();
        return -1;
    }
    // Without _O_TEXT the descriptor passes every byte as it is: a CR stays.
    const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(handle), flags);
    if (fd < 0) {
        error = std::error_code(errno, std::generic_category());
        CloseHandle(handle);
    }
    return fd;
}

std::optional<FileKind> kind_of_open(int fd, std::error_code& error) {
    struct _stat64 st {};
    if (_fstat64(fd, &st) != 0) {
        error = std::error_code(errno, std::generic_category());
        return FileKind::Other;
    }
    return kind_of(st.st_mode);
}

void close_file(int fd) {
    (void)_close(fd);
}

std::error_code make_blocking(int) {
    return {};
}
#else
constexpr const char* kPipe = "a FIFO (named pipe)";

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

// A name says nothing here about what it names.
std::optional<FileKind> kind_by_name(const std::filesystem::path&) {
    return std::nullopt;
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

int open_file(const std::filesystem::path& file, OpenFor mode, std::error_code& error) {
    const int fd = ::open(file.c_str(), open_flags(mode), 0666);
    if (fd < 0) {
        error = last_system_error();
    }
    return fd;
}

// What the descriptor itself is, not what the name pointed to a moment
// before: nothing can be swapped in between the look and the open.
std::optional<FileKind> kind_of_open(int fd, std::error_code& error) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = last_system_error();
        return FileKind::Other;
    }
    return kind_of(st.st_mode);
}

void close_file(int fd) {
    (void)::close(fd);
}

// A regular file's reads and writes then wait as any other's.
std::error_code make_blocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return last_system_error();
    }
    return {};
}
#endif

std::string described(FileKind kind) {
    switch (kind) {
        case FileKind::Directory:
            return "a directory";
        case FileKind::Fifo:
            return kPipe;
        case FileKind::Device:
            return "a device";
        case FileKind::Socket:
            return "a socket";
        case FileKind::Other:
            break;
    }
    return "not a regular file";
}

}  // namespace

std::string display_name(const std::filesystem::path& file) {
    const std::u8string text = file.u8string();
    return {text.begin(), text.end()};
}

std::filesystem::path path_from_utf8(std::string_view name) {
    std::u8string text(name.size(), u8'\0');
    std::transform(name.begin(), name.end(), text.begin(),
                   [](char c) { return static_cast<char8_t>(c); });
    return std::filesystem::path(text);
}

#ifdef _WIN32
std::error_code last_system_error() {
    return windows_error(GetLastError());
}

void replace_by_rename(const std::filesystem::path& from, const std::filesystem::path& to) {
    // Written through: the new name is on the disk when this returns.
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return;
    }
    std::error_code error = last_system_error();
    // A file another program holds cannot be replaced, which Windows calls
    // access denied; opening it for deletion tells the two apart.
    if (error == std::errc::permission_denied) {
        const HANDLE held =
            CreateFileW(to.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (held != INVALID_HANDLE_VALUE) {
            CloseHandle(held);
        } else if (GetLastError() == ERROR_SHARING_VIOLATION) {
            error = windows_error(ERROR_SHARING_VIOLATION);
        }
    }
    throw std::system_error(error);
}
#else
std::error_code last_system_error() {
    return {errno, std::generic_category()};
}

void replace_by_rename(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::filesystem::rename(from, to);
}
#endif

NotRegularFile::NotRegularFile(const std::filesystem::path& file, FileKind kind)
    : std::runtime_error(display_name(file) + " is " + described(kind)), kind_(kind) {}

int open_regular(const std::filesystem::path& file, OpenFor mode) {
    if (const auto kind = kind_by_name(file)) {
        throw NotRegularFile(file, *kind);
    }
    std::error_code error;
    const int fd = open_file(file, mode, error);
    if (fd < 0) {
        // The open fails on a FIFO with nobody at the other end, on a
        // directory, on a socket, and on an existing name for a new file:
        // what the name is then makes the better message.
        if (const auto kind = kind_at(file)) {
            throw NotRegularFile(file, *kind);
        }
        throw std::system_error(error);
    }
    if (const auto kind = kind_of_open(fd, error)) {
        close_file(fd);
        if (error) {
            throw std::system_error(error);
        }
        throw NotRegularFile(file, *kind);
    }
    if (const std::error_code failed = make_blocking(fd)) {
        close_file(fd);
        throw std::system_error(failed);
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
