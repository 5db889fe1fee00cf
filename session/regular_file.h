// Opening a file the operator named, whatever the name turns out to be. A
// FIFO would hold the open until someone came to its other end, and a
// device, a directory or a socket is no place for a preset, a recording or a
// log; so every open here returns at once, and only a regular file comes back
// open.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace openframe::session {

// The path as the operator reads it, in UTF-8 whatever the platform's encoding.
std::string display_name(const std::filesystem::path& file);

// The path a name in UTF-8 stands for: display_name the other way. A
// std::string made into a path as it is would be read in the ANSI code page on
// Windows, and a name beyond it would name another file. Throws
// std::filesystem::filesystem_error on Windows when name is not UTF-8.
std::filesystem::path path_from_utf8(std::string_view name);

// What a path names when it is not a regular file.
enum class FileKind { Directory, Fifo, Device, Socket, Other };

// The path names something other than a regular file. what() is the whole
// message, naming the path and what it is: "/tmp/x is a directory".
class NotRegularFile : public std::runtime_error {
  public:
    NotRegularFile(const std::filesystem::path& file, FileKind kind);
    FileKind kind() const { return kind_; }

  private:
    FileKind kind_;
};

enum class OpenFor {
    Reading,      // an existing file, read only
    CreatingNew,  // a new file to write; an existing one is refused
    Replacing,    // a file to write, created or else emptied
};

// Opens file and hands its descriptor, blocking as usual, to the caller, who
// closes it. Throws NotRegularFile when the path names anything but a
// regular file (also when the open failed on it), and std::system_error with
// the system's error otherwise: std::errc::file_exists when CreatingNew
// meets an existing regular file. On Windows a file opened to write is shared
// for reading only, and one another program holds open in a way that does not
// share it is refused with "another program has it open" as the reason.
int open_regular(const std::filesystem::path& file, OpenFor mode);

// Closes a descriptor open_regular gave, on any platform.
void close_descriptor(int fd) noexcept;

// For a file replaced by renaming another over it, which opens nothing: throws
// NotRegularFile when file exists and is not a regular file.
void refuse_non_regular(const std::filesystem::path& file);

// The error the last system call left, as the messages here word it: on
// Windows its code made the POSIX one where there is one, and a file another
// program holds said to be so.
std::error_code last_system_error();

// Renames from over to, replacing what to held. Throws std::system_error, with
// "another program has it open" as the reason on Windows when that is why.
void replace_by_rename(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace openframe::session
